#pragma once

// The texts of the main window's status line, LabelSleepTime. "CPU Sleep is
// inactive." is also read back as the sign that sleep is being held off.
namespace StatusText {
inline constexpr const char* kInitial = "CPU Sleep in 0 minutes";
inline constexpr const char* kDisabled = "CPU Sleep is disabled.";
inline constexpr const char* kInactive = "CPU Sleep is inactive.";
inline constexpr const char* kSleepIn = "CPU Sleep in ";
inline constexpr const char* kMinutes = " minutes.";
inline constexpr const char* kNever = "CPU Sleep is set to never occur.";
inline constexpr const char* kSleepingNow = "Sleeping now...";
}  // namespace StatusText
