// Default options of the sanitizers' runtimes, which ask for these functions
// at start-up. ASAN_OPTIONS and UBSAN_OPTIONS in the environment still add to
// them and override them.

extern "C" {

// Undefined behaviour ends the process (the build already makes every check
// non-recoverable) and says where it happened.
const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

// Leaks are reported and fail the process at its end, host tests included:
// Qt, X and the D-Bus libraries keep what they allocate reachable until then.
const char* __asan_default_options() { return "detect_leaks=1"; }

}
