/*
 * Tests the Linux host file service: folders from the XDG variables or the home folder, folder
 * creation, byte-exact reads, rewrites that swap in a whole new file while keeping permissions and
 * the type, creator and hidden codes, the sweep of temporary files left by ended writers, and the
 * refusal of non-regular, oversized or read-only settings files. Each test works in a fresh folder
 * that SetUp makes and TearDown removes, and ScopedEnv puts back any environment variable a test
 * changes. Several tests fork children, some under a seccomp filter that refuses chosen system
 * calls, so that a rewrite can be stopped mid-way or pushed onto its named-temporary path. Some
 * tests also drive the preferences store from end to end and count what it prints on standard
 * error.
 */
#include "platform/host/linux/LinuxFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "platform/services/TemporaryFiles.h"
#include "settings/PreferencesItem.h"

namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
public:
    // Keeps the old value, or nullopt when the variable was unset, before setting the new one, so
    // the destructor can put the environment back exactly as it was.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = getenv(name))
            old_ = old;
        set(value);
    }
    // An unset variable is unset again, and a set one gets its old text back.
    ~ScopedEnv() { set(old_); }
    // Copies are deleted because each copy would restore the variable in its own destructor.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // A nullopt value unsets the variable; any string, even an empty one, is set with overwrite
    // on.
    void set(const std::optional<std::string>& value) {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    // Only the pointer is held, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

class LinuxFilesTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place, so it needs the string's writable buffer. The ASSERT
    // stops the test when no folder can be made. file_ lies directly in root_, not in a subfolder.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "slumbrix-host-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        file_ = (root_ / "Slumbrix").string();
    }
    // remove_all also clears whatever leftovers child processes wrote.
    void TearDown() override { fs::remove_all(root_); }

    // Binary mode writes bytes such as NUL and CR unchanged. The temporary stream flushes and
    // closes at the end of the statement, so the file is complete when the next line runs.
    static void writeFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Files in the folder, the given one excepted (temporary leftovers).
    std::vector<std::string> othersIn(const fs::path& folder, const std::string& except) const {
        // Only file names are returned, in directory order. The tests compare the result with an
        // empty list or with an earlier result from the same folder, where the order does not
        // matter.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().string() != except)
                names.push_back(entry.path().filename().string());
        return names;
    }
    // Whether this file system takes user attributes; the reason when not.
    std::optional<std::string> attributesMissing() const {
        // A throwaway file is probed so that the attribute never lands on a file that a test uses,
        // and it is removed whether or not the attribute was taken.
        const std::string probe = (root_ / "probe").string();
        writeFile(probe, "");
        const bool ok = setxattr(probe.c_str(), "user.slumbrix.probe", "1", 1, 0) == 0;
        fs::remove(probe);
        if (ok)
            return std::nullopt;
        return "the file system of " + root_.string() + " holds no user extended attributes";
    }
    // Opens the settings store on the data folder in root_ (`opened` looks at
    // it then), changes a setting and saves twice; what it said on standard error.
    std::string openChangeAndSaveTwice(const std::function<void(PreferencesItem&)>& opened) {
        // XDG_DATA_HOME points at root_ only inside this call. The tests that use it put the
        // settings file at root_/Slumbrix/Slumbrix.
        ScopedEnv data("XDG_DATA_HOME", root_.string());
        LinuxFiles files;
        PreferencesItem store(files);
        ::testing::internal::CaptureStderr();
        // Capture starts before the file is opened, so messages from opening and from both saves
        // are all counted. Two saves let a test check that a problem is reported once, not once
        // per save.
        store.initApplicationSupportPrefFile("Slumbrix");
        opened(store);
        // Changing a setting gives the saves something to write.
        store.SetPrefNumber("SleepSpot", 1);
        store.WritePrefFile();
        store.WritePrefFile();
        return ::testing::internal::GetCapturedStderr();
    }

    fs::path root_;
    std::string file_;
    // files_ is built with the fixture, before any ScopedEnv in a test body, so tests that change
    // the environment build their own LinuxFiles afterwards.
    LinuxFiles files_;
};

struct FolderCase {
    const char* name;
    std::optional<std::string> xdgValue;  // "@" stands for the test's root folder
    bool fromXdg;                         // else from the home folder
};

// Runs the fixture once per FolderCase.
class LinuxFilesFolderTest : public LinuxFilesTest, public ::testing::WithParamInterface<FolderCase> {};

// HOME is root_, and both XDG variables get the same value. Only the absolute value is taken. For
// "Relative", "relative/dir" is ignored and the folders are root_/.local/share and root_/.config,
// as for unset and empty.
TEST_P(LinuxFilesFolderTest, FoldersComeFromXdgElseHome) {
    const FolderCase& c = GetParam();
    std::optional<std::string> value = c.xdgValue;
    if (value && *value == "@")
        value = (root_ / "xdg").string();
    ScopedEnv home("HOME", root_.string());
    ScopedEnv data("XDG_DATA_HOME", value);
    ScopedEnv config("XDG_CONFIG_HOME", value);
    // Built after the variables are set, so it sees the test's environment whether it reads the
    // variables at construction or later.
    LinuxFiles files;
    EXPECT_EQ(files.applicationDataFolder(), (root_ / (c.fromXdg ? "xdg" : ".local/share")).string());
    EXPECT_EQ(files.preferencesFolder(), (root_ / (c.fromXdg ? "xdg" : ".config")).string());
    EXPECT_EQ(files.displayName(), "Slumbrix");
}

// The last argument names each instance after its case, for example
// Env/LinuxFilesFolderTest.FoldersComeFromXdgElseHome/Relative.
INSTANTIATE_TEST_SUITE_P(Env, LinuxFilesFolderTest,
                         ::testing::Values(FolderCase{"AbsoluteXdg", "@", true},
                                           FolderCase{"Unset", std::nullopt, false},
                                           FolderCase{"Empty", "", false},
                                           FolderCase{"Relative", "relative/dir", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// createFolder makes both missing parents and answers true for a folder that is already there. It
// answers false for a plain file and for a path below one, and the plain file is left alone.
TEST_F(LinuxFilesTest, CreateFolderMakesMissingParentsAndRefusesAPlainFile) {
    const fs::path deep = root_ / "a" / "b" / "Slumbrix";
    EXPECT_TRUE(files_.createFolder(deep.string()));
    EXPECT_TRUE(files_.isFolder(deep.string()));
    EXPECT_TRUE(files_.createFolder(deep.string()));  // already there

    writeFile((root_ / "plain").string(), "x");
    EXPECT_FALSE(files_.createFolder((root_ / "plain").string()));
    EXPECT_FALSE(files_.createFolder((root_ / "plain" / "below").string()));
    EXPECT_FALSE(files_.isFolder((root_ / "plain").string()));
    EXPECT_TRUE(files_.exists((root_ / "plain").string()));
}

// The five bytes hold NUL, CR and 0xff, so the length form of the constructor is needed; a C
// string would stop at the NUL. A missing path and a folder both read as nullopt.
TEST_F(LinuxFilesTest, ReadAllGivesBytesOrNothing) {
    const std::string bytes("a\0b\r\xff", 5);
    writeFile(file_, bytes);
    EXPECT_EQ(files_.readAll(file_), bytes);
    EXPECT_EQ(files_.readAll((root_ / "missing").string()), std::nullopt);
    EXPECT_EQ(files_.readAll(root_.string()), std::nullopt);
}

// The 0640 set before the rewrite must come back on the replaced file, so the new file takes the
// old one's mode, not a default. Replacing a folder fails and the folder stays.
TEST_F(LinuxFilesTest, ReplaceFileWritesInOneStepAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(files_.createEmptyFile(file_, FileCodes{"pref", "", false}));
    ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
    ASSERT_TRUE(files_.replaceFile(file_, "new content", FileCodes{"pref", "", false}));
    EXPECT_EQ(files_.readAll(file_), "new content");
    EXPECT_EQ(othersIn(root_, file_), std::vector<std::string>{});
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(files_.replaceFile(root_.string(), "x", FileCodes{}));
    EXPECT_TRUE(fs::is_directory(root_));
}

// With umask 0, the process default would let anyone read and write new files. The 0600 expected
// for both the new empty file and a first rewrite shows the service sets owner-only itself. The
// umask is put back before any ASSERT, which would otherwise return and leave it at 0.
TEST_F(LinuxFilesTest, ANewFileIsTheUsersAloneWhateverTheUmask) {
    const mode_t oldMask = umask(0);
    const std::string rewritten = (root_ / "rewritten").string();
    const bool created = files_.createEmptyFile(file_, FileCodes{});
    const bool replaced = files_.replaceFile(rewritten, "x", FileCodes{});
    umask(oldMask);
    ASSERT_TRUE(created);
    ASSERT_TRUE(replaced);
    const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all, owner);
    EXPECT_EQ(fs::status(rewritten).permissions() & fs::perms::all, owner);
}

// A fresh LinuxFiles can only learn the codes from the file's extended attributes, so the test is
// skipped where the file system has none.
TEST_F(LinuxFilesTest, CodesAndHiddenFlagSurviveARewriteAndANewProcess) {
    if (auto reason = attributesMissing())
        GTEST_SKIP() << *reason;
    const FileCodes codes{"pref", "SLUM", true};
    ASSERT_TRUE(files_.createEmptyFile(file_, FileCodes{"pref", "", false}));
    EXPECT_EQ(files_.codes(file_).type, "pref");
    EXPECT_EQ(files_.codes(file_).creator, "");
    EXPECT_FALSE(files_.codes(file_).hidden);

    ASSERT_TRUE(files_.replaceFile(file_, "one", codes));
    ASSERT_TRUE(files_.replaceFile(file_, "two", codes));
    const FileCodes read = LinuxFiles().codes(file_);  // a fresh service reads the file itself
    EXPECT_EQ(read.type, "pref");
    EXPECT_EQ(read.creator, "SLUM");
    EXPECT_TRUE(read.hidden);

    // A rewrite with an empty creator and hidden false clears the old creator and flag; it does
    // not merge with them.
    ASSERT_TRUE(files_.replaceFile(file_, "three", FileCodes{"TEXT", "", false}));
    const FileCodes cleared = LinuxFiles().codes(file_);
    EXPECT_EQ(cleared.type, "TEXT");
    EXPECT_EQ(cleared.creator, "");
    EXPECT_FALSE(cleared.hidden);
}

// Runs with or without attributes: the same service object must report the codes it wrote last.
// After removal the type reads back empty.
TEST_F(LinuxFilesTest, CodesReadBackInTheSameProcessWithOrWithoutAttributes) {
    const FileCodes codes{"pref", "SLUM", true};
    ASSERT_TRUE(files_.createEmptyFile(file_, codes));
    ASSERT_TRUE(files_.replaceFile(file_, "x", codes));
    EXPECT_EQ(files_.codes(file_).type, "pref");
    EXPECT_EQ(files_.codes(file_).creator, "SLUM");
    EXPECT_TRUE(files_.codes(file_).hidden);
    EXPECT_TRUE(files_.remove(file_));
    EXPECT_FALSE(files_.exists(file_));
    EXPECT_EQ(files_.codes(file_).type, "");
}

// A write that hits the file-size limit fails as on a full disk.
TEST_F(LinuxFilesTest, AFailedRewriteLeavesTheOldFileWhole) {
    const std::string old(100, 'o');
    const FileCodes codes{"pref", "SLUM", true};
    ASSERT_TRUE(files_.createEmptyFile(file_, codes));
    ASSERT_TRUE(files_.replaceFile(file_, old, codes));

    // The soft RLIMIT_FSIZE is set to 1000 bytes, so the 100-byte old file fits and the 5000-byte
    // rewrite does not. SIGXFSZ is ignored so that the write fails with an error instead of the
    // signal ending the process. The limit and handler are restored right after the call, before
    // the reads that check the result.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool replaced = files_.replaceFile(file_, std::string(5000, 'n'), FileCodes{"XXXX", "", false});
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(replaced);
    EXPECT_EQ(files_.readAll(file_), old);
    // The old codes stay as well: "pref", not the "XXXX" of the failed rewrite.
    EXPECT_EQ(files_.codes(file_).type, "pref");
    EXPECT_EQ(othersIn(root_, file_), std::vector<std::string>{});
}

// The rewrite writes through the link: the link stays a link and its target gets the new bytes.
TEST_F(LinuxFilesTest, ASymbolicLinkIsFollowedNotReplaced) {
    const fs::path real = root_ / "real";
    writeFile(real.string(), "old");
    fs::create_symlink(real, file_);
    ASSERT_TRUE(files_.replaceFile(file_, "new", FileCodes{"pref", "", false}));
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(files_.readAll(real.string()), "new");
}

// --- no temporary file outlives the next start ---

// The id of a process that has ended: a child that exits at once, reaped.
pid_t anEndedProcess() {
    // The child ends at once, and waitpid reaps it, so when its id is returned no process with
    // that id is left.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// A child process that runs until the object goes.
class RunningChild {
public:
    // The child branch never returns. It waits in pause until killed, so it never runs test code.
    // When fork fails, pid_ is -1 and the destructor does nothing.
    RunningChild() : pid_(fork()) {
        if (pid_ == 0) {
            for (;;)
                pause();
        }
    }
    ~RunningChild() {
        if (pid_ <= 0)
            return;
        // SIGKILL cannot be caught, and waitpid reaps the child, so its id belongs to an ended
        // process and no zombie is left.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

// The sweep must remove only the three leftovers. Every other entry tests one rule: another
// owner's name, a writer still running (a sibling, or the parent), a name off the pattern, a kind
// other than a regular file, or a file in a subfolder.
TEST_F(LinuxFilesTest, RemoveLeftoversTakesOnlyRegularFilesOfItsOwnNamesWhoseWriterHasEnded) {
    writeFile(file_, "settings");
    const RunningChild running;
    ASSERT_GT(running.pid(), 0);
    const long ended = anEndedProcess();
    // By default the random part has six letters. The near misses use five, seven or a dash.
    const auto temporary = [](long pid, const std::string& letters = "a1B2c3") {
        return TemporaryFiles::nameFor("Slumbrix", pid, letters);
    };
    // Killed rewrites of ended processes, and of an earlier process that had this one's id.
    const std::vector<std::string> leftovers = {temporary(ended), temporary(ended, "ZZZZZZ"), temporary(getpid())};
    for (const auto& name : leftovers)
        writeFile((root_ / name).string(), "half");
    // The decimal id of the ended child, used to build names that differ from the pattern only in
    // how the id is written: a leading zero, a minus sign, a trailing letter, an id too long, or
    // another base name.
    const std::string endedText = std::to_string(ended);
    const std::vector<std::string> others = {
        // The user's own, among them one of the temporary names of earlier versions.
        ".Slumbrix.backup", ".Slumbrix.2024v1", ".Slumbrix.a1B2c3", ".Slumbrix.abc12", "Slumbrix.abc123",
        // Rewrites in flight: in another process of this program, and in the parent.
        temporary(running.pid()), temporary(getppid()),
        // Near the pattern but not of it.
        temporary(ended, "abc12"), temporary(ended, "abc1234"), temporary(ended, "ab-c12"), temporary(ended) + "~",
        ".Slumbrix.slumbrix-tmp-0" + endedText + "-a1B2c3", ".Slumbrix.slumbrix-tmp-0-a1B2c3",
        ".Slumbrix.slumbrix-tmp--" + endedText + "-a1B2c3", ".Slumbrix.slumbrix-tmp-" + endedText + "x-a1B2c3",
        ".Slumbrix.slumbrix-tmp-99999999999-a1B2c3", ".Other.slumbrix-tmp-" + endedText + "-a1B2c3"};
    for (const auto& name : others)
        writeFile((root_ / name).string(), "someone else's");
    // A folder, a symbolic link and a FIFO carry valid leftover names, and each must stay. So must
    // the link's target and a matching file in a subfolder, since the sweep looks only at the
    // settings file's own folder.
    fs::create_directory(root_ / temporary(ended, "dir123"));
    writeFile((root_ / "target").string(), "target");
    fs::create_symlink(root_ / "target", root_ / temporary(ended, "lnk123"));
    ASSERT_EQ(mkfifo((root_ / temporary(ended, "fif123")).c_str(), 0600), 0);
    fs::create_directory(root_ / "below");
    writeFile((root_ / "below" / temporary(ended)).string(), "another folder's");

    files_.removeLeftovers(file_);

    for (const auto& name : leftovers)
        EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / name))) << name;
    for (const auto& name : others)
        EXPECT_EQ(files_.readAll((root_ / name).string()), "someone else's") << name;
    EXPECT_TRUE(fs::is_directory(root_ / temporary(ended, "dir123")));
    EXPECT_TRUE(fs::is_symlink(root_ / temporary(ended, "lnk123")));
    EXPECT_EQ(files_.readAll((root_ / "target").string()), "target");
    EXPECT_TRUE(fs::is_fifo(root_ / temporary(ended, "fif123")));
    EXPECT_TRUE(fs::exists(root_ / "below" / temporary(ended)));
    // The settings file the sweep was given stays as well.
    EXPECT_EQ(files_.readAll(file_), "settings");
}

TEST_F(LinuxFilesTest, RemoveLeftoversLeavesAnotherUsersFile) {
    // Only root can chown the file to another owner, so the test is skipped otherwise.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const std::string leftover = (root_ / TemporaryFiles::nameFor("Slumbrix", anEndedProcess(), "a1B2c3")).string();
    writeFile(leftover, "theirs");
    // The file is given to ids other than the process's own. The sweep must leave it even though
    // its writer has ended.
    ASSERT_EQ(chown(leftover.c_str(), 65534, 65534), 0);
    files_.removeLeftovers(file_);
    EXPECT_EQ(files_.readAll(leftover), "theirs");
}

// Where the settings file is a symbolic link, the rewrite writes beside the
// file it leads to, so its leftovers are looked for there too.
TEST_F(LinuxFilesTest, RemoveLeftoversLooksBesideTheFileALinkLeadsTo) {
    fs::create_directory(root_ / "elsewhere");
    const fs::path real = root_ / "elsewhere" / "settings";
    writeFile(real.string(), "settings");
    fs::create_symlink(real, file_);
    // The temporary name comes from the target's name, "settings", not from the link's name, and
    // lies in the target's folder.
    const fs::path leftover = root_ / "elsewhere" / TemporaryFiles::nameFor("settings", anEndedProcess(), "a1B2c3");
    writeFile(leftover.string(), "half");
    const fs::path users = root_ / "elsewhere" / ".settings.backup";
    writeFile(users.string(), "the user's");

    files_.removeLeftovers(file_);

    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(files_.readAll(users.string()), "the user's");
    EXPECT_EQ(files_.readAll(file_), "settings");
}

// In a child process, system calls answer an error as set, so that a rewrite
// can be stopped where it stands; EOPNOTSUPP for open(O_TMPFILE) stands in for
// a file system without unnamed files. False when the filter could not be set.
bool refuseInThisProcess(const std::vector<std::pair<int, int>>& callsAndErrors, bool unnamedFiles) {
    // The program first loads the system call number. For each pair, a match falls through to a
    // return of that errno, and any other number skips one instruction to the next test. Setting
    // the filter is not undone and passes to children, so it is used only in forked children.
    std::vector<sock_filter> filter = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (const auto& [call, error] : callsAndErrors) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error)));
    }
    if (!unnamedFiles) {
        // For a call other than openat, jump over the next three instructions to ALLOW. This block
        // reloads the accumulator with the flags argument, so it must come after every number
        // test.
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3));
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])));
        // O_TMPFILE contains the O_DIRECTORY bit, so that bit is masked out; otherwise every open
        // of a folder with O_DIRECTORY would also be refused.
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // PR_SET_NO_NEW_PRIVS must be set first for a process without privileges to install a filter.
    // Both calls must succeed for the function to answer true.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A rewrite that a second process, running beside this one, has in flight:
// its temporary file stays through the sweep while that process runs, and goes
// at the first sweep after it has ended; the same for the file written unnamed
// and linked when complete, and for the one written under its name.
class LinuxFilesInFlightTest : public LinuxFilesTest, public ::testing::WithParamInterface<bool> {};

// Named (false) refuses unnamed temporary files and forces the rewrite through a named one;
// Unnamed (true) leaves them allowed.
TEST_P(LinuxFilesInFlightTest, AnotherProcesssTemporaryFileStaysUntilThatProcessHasEnded) {
    const bool unnamedFiles = GetParam();
    writeFile(file_, "old");
    // The child reports its result through the pipe, so the parent waits until the rewrite has
    // stopped part way.
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Neither the rename nor the removal of the temporary file happens.
        const std::vector<std::pair<int, int>> stopped = {
            {__NR_rename, EACCES}, {__NR_renameat, EACCES}, {__NR_renameat2, EACCES},
            {__NR_unlink, EACCES}, {__NR_unlinkat, EACCES}};
        // Exit code 3 means the filter could not be set, and 2 means it did not act as required.
        // Either way the child writes no byte, so the parent reads end of file.
        if (!refuseInThisProcess(stopped, unnamedFiles))
            _exit(3);
        if (!unnamedFiles && (open(root_.c_str(), O_TMPFILE | O_WRONLY, 0600) >= 0 || errno != EOPNOTSUPP))
            _exit(2);  // the filter does not stand in for a file system without unnamed files
        LinuxFiles files;
        // Without rename or unlink, the rewrite can neither put its file in place nor remove it,
        // so 'n' is expected and one temporary file holding "new" remains.
        const char replaced = files.replaceFile(file_, "new", FileCodes{"pref", "", false}) ? 'y' : 'n';
        if (write(done[1], &replaced, 1) != 1)
            _exit(2);
        // The child stays alive, so its temporary file belongs to a writer that is still running.
        for (;;)
            pause();
    }
    // With the parent's write end closed, read returns 0 once the child exits without writing.
    close(done[1]);
    char replaced = 0;
    const ssize_t got = read(done[0], &replaced, 1);
    close(done[0]);
    const auto reap = [&] {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    };
    // The child is reaped before FAIL, which returns from the test and would otherwise leave the
    // child running.
    if (got != 1) {
        reap();
        FAIL() << "the child process could not stop its rewrite";
    }
    EXPECT_EQ(replaced, 'n');
    const std::vector<std::string> temporaries = othersIn(root_, file_);
    ASSERT_EQ(temporaries.size(), 1u);
    // writerOf reads the writer's id back from the temporary file's name, and it must be the
    // child's.
    EXPECT_EQ(TemporaryFiles::writerOf(temporaries[0], "Slumbrix"), std::optional<long>(child)) << temporaries[0];
    EXPECT_EQ(files_.readAll((root_ / temporaries[0]).string()), "new");

    // The first sweep runs while the child lives and must keep the file. The second runs after the
    // reap and must remove it, and the settings file still holds "old".
    files_.removeLeftovers(file_);
    EXPECT_EQ(othersIn(root_, file_), temporaries);

    reap();
    files_.removeLeftovers(file_);
    EXPECT_EQ(othersIn(root_, file_), std::vector<std::string>{});
    EXPECT_EQ(files_.readAll(file_), "old");
}

INSTANTIATE_TEST_SUITE_P(Host, LinuxFilesInFlightTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// Rewrites in a child process killed at random moments: the file is always
// one whole content, and once the leftovers are removed nothing else is there.
TEST_F(LinuxFilesTest, AKillDuringRewritesLeavesOneWholeContentAndNothingBeyondTheLeftovers) {
    // The two contents differ in length, 3000 and 5000 bytes, so a mixed or partial file shows in
    // the printed size. The fixed seed makes the 0 to 3000 µs delays the same on every run.
    const std::string a(3000, 'a');
    const std::string b(5000, 'b');
    writeFile(file_, a);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    for (int round = 0; round < 200; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            LinuxFiles files;
            // The child loops until killed, writing b first, then a, then b again, so each kill
            // lands at a different point in some rewrite.
            for (int i = 0;; ++i)
                files.replaceFile(file_, i % 2 ? a : b, FileCodes{"pref", "", false});
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const auto content = files_.readAll(file_);
        ASSERT_TRUE(content == a || content == b) << "round " << round << ": " << content.value_or("<none>").size();
    }
    // Every killed child has ended by now, so one sweep must clear all 200 rounds' leftovers.
    files_.removeLeftovers(file_);
    EXPECT_EQ(othersIn(root_, file_), std::vector<std::string>{});
}

// On a file system without unnamed files the rewrite goes through a named
// temporary file, and leaves none. (A seccomp filter makes open(O_TMPFILE)
// answer EOPNOTSUPP in a child process, as such a file system does.)
TEST_F(LinuxFilesTest, WithoutUnnamedFilesTheRewriteGoesThroughANamedTemporaryFile) {
    writeFile(file_, "old");
    // The 0640 mode must carry over through the named path too.
    ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes: 3 means the filter was not set, 2 means open(O_TMPFILE) was not refused as
        // required, 1 means the rewrite failed and 0 means it succeeded. The parent accepts only
        // 0.
        if (!refuseInThisProcess({}, false))
            _exit(3);
        if (open(root_.c_str(), O_TMPFILE | O_WRONLY, 0600) >= 0 || errno != EOPNOTSUPP)
            _exit(2);  // the filter does not stand in for such a file system
        LinuxFiles files;
        _exit(files.replaceFile(file_, "new", FileCodes{"pref", "", false}) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(files_.readAll(file_), "new");
    EXPECT_EQ(othersIn(root_, file_), std::vector<std::string>{});
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// --- only a regular file of sane size ---

// What stands at the settings path, made in the test's own folder.
struct NotARegularFileCase {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& file)> make;
    const char* why;  // what the message says is wrong
};

void makeDevice(const fs::path& path, unsigned major, unsigned minor) {
    // Making a device node needs privilege. The error text is thrown so the case fails with a
    // reason instead of carrying on without the node.
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) != 0)
        throw std::runtime_error("mknod " + path.string() + ": " + std::strerror(errno));
}

void makeSocket(const fs::path& path) {
    // Binding to a path creates a socket file that stays after close. snprintf cuts a path longer
    // than sun_path.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("bind " + path.string());
    close(fd);
}

void makeLargeFile(const fs::path& path) {
    // The file is one byte over FileService::kLargestFile.
    std::ofstream(path) << "x";
    fs::resize_file(path, FileService::kLargestFile + 1);
}

// Each link case pairs with its direct case, so the expected reason names both the link and the
// kind of thing it leads to.
const NotARegularFileCase kNotRegularFiles[] = {
    {"Fifo", [](const fs::path&, const fs::path& file) { mkfifo(file.c_str(), 0600); }, "is a FIFO"},
    {"LinkToAFifo",
     [](const fs::path& folder, const fs::path& file) {
         mkfifo((folder / "fifo").c_str(), 0600);
         fs::create_symlink(folder / "fifo", file);
     },
     "is a symbolic link to a FIFO"},
    {"DeviceNode", [](const fs::path&, const fs::path& file) { makeDevice(file, 1, 3); }, "is a device node"},
    {"LinkToAZeroDevice",
     [](const fs::path& folder, const fs::path& file) {
         makeDevice(folder / "zero", 1, 5);
         fs::create_symlink(folder / "zero", file);
     },
     "is a symbolic link to a device node"},
    {"LinkToANullDevice",
     [](const fs::path& folder, const fs::path& file) {
         makeDevice(folder / "null", 1, 3);
         fs::create_symlink(folder / "null", file);
     },
     "is a symbolic link to a device node"},
    {"Folder", [](const fs::path&, const fs::path& file) { fs::create_directory(file); }, "is a folder"},
    {"LinkToAFolder",
     [](const fs::path& folder, const fs::path& file) {
         fs::create_directory(folder / "dir");
         fs::create_symlink(folder / "dir", file);
     },
     "is a symbolic link to a folder"},
    {"Socket", [](const fs::path&, const fs::path& file) { makeSocket(file); }, "is a socket"},
    {"TooLarge", [](const fs::path&, const fs::path& file) { makeLargeFile(file); }, "is a file larger than 1 MiB"},
    {"LinkToATooLargeFile",
     [](const fs::path& folder, const fs::path& file) {
         makeLargeFile(folder / "large");
         fs::create_symlink(folder / "large", file);
     },
     "is a symbolic link to a file larger than 1 MiB"},
};

// What identifies a thing in the folder: its kind, inode, device and size.
std::vector<std::string> describeFolder(const fs::path& folder) {
    std::vector<std::string> things;
    // lstat describes links themselves, without following them. The nanoseconds of the
    // modification time catch a rewrite in place that keeps the inode and size. Sorting removes
    // the iteration order, so equal lists mean nothing was created, removed, replaced or touched.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info;
        lstat(entry.path().c_str(), &info);
        things.push_back(entry.path().string() + " " + std::to_string(info.st_mode) + " " +
                         std::to_string(info.st_ino) + " " + std::to_string(info.st_rdev) + " " +
                         std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_nsec));
    }
    std::sort(things.begin(), things.end());
    return things;
}

class LinuxFilesNotRegularTest : public LinuxFilesTest, public ::testing::WithParamInterface<NotARegularFileCase> {};

// The thing is made at root_/Slumbrix/Slumbrix, where the store looks. The service must give the
// case's reason, read nothing and replace nothing. The store must then run on defaults, 3 for an
// unknown key, and print exactly one line naming the path and the reason over two saves, with the
// folder left as it was.
TEST_P(LinuxFilesNotRegularTest, IsNeitherReadNorReplacedAndTheStoreRunsOnWithDefaults) {
    const NotARegularFileCase& c = GetParam();
    const fs::path folder = root_ / "Slumbrix";
    const fs::path path = folder / "Slumbrix";
    fs::create_directory(folder);
    c.make(folder, path);
    const std::vector<std::string> before = describeFolder(root_);

    EXPECT_EQ(files_.unreadableBecause(path.string()), c.why);
    EXPECT_EQ(files_.readAll(path.string()), std::nullopt);
    EXPECT_FALSE(files_.replaceFile(path.string(), "x", FileCodes{"pref", "", false}));
    EXPECT_EQ(describeFolder(root_), before);

    const std::string said = openChangeAndSaveTwice([](PreferencesItem& store) {
        EXPECT_EQ(store.prefFile, std::nullopt);
        EXPECT_EQ(store.GetPrefNumber("NeverSleepSpot", 3), 3);
    });
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(path.string() + " " + c.why), std::string::npos) << said;
    EXPECT_EQ(describeFolder(root_), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinuxFilesNotRegularTest, ::testing::ValuesIn(kNotRegularFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinuxFilesTest, ALinkToARegularFileIsReadAndItsTargetReplaced) {
    fs::create_directory(root_ / "elsewhere");
    const fs::path real = root_ / "elsewhere" / "real";
    writeFile(real.string(), "old");
    fs::create_symlink(real, file_);
    // An empty reason means readable. The rewrite writes beside the target, and the check of
    // elsewhere shows no temporary file stays there.
    EXPECT_EQ(files_.unreadableBecause(file_), "");
    EXPECT_EQ(files_.readAll(file_), "old");
    ASSERT_TRUE(files_.replaceFile(file_, "new", FileCodes{"pref", "", false}));
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(files_.readAll(real.string()), "new");
    EXPECT_EQ(othersIn(root_ / "elsewhere", real.string()), std::vector<std::string>{});
}

// --- a read-only file stays as the user set it ---

class LinuxFilesReadOnlyTest : public LinuxFilesTest, public ::testing::WithParamInterface<mode_t> {};

// Every mode lacks the owner's write bit. The file holds one encoded pair, key then value, each
// ended by CR, so the store must read 4 rather than the default 2. Both saves must fail quietly
// after a single "is read-only" line, and the mode must not change.
TEST_P(LinuxFilesReadOnlyTest, IsReadButNeverReplacedAndTheStoreSaysSoOnce) {
    const fs::path folder = root_ / "Slumbrix";
    const fs::path path = folder / "Slumbrix";
    fs::create_directory(folder);
    writeFile(path.string(), PreferencesItem::encode("SleepSpot") + '\r' + PreferencesItem::encode("4") + '\r');
    ASSERT_EQ(chmod(path.c_str(), GetParam()), 0);
    const std::vector<std::string> before = describeFolder(root_);

    EXPECT_TRUE(files_.readOnly(path.string()));
    EXPECT_FALSE(files_.replaceFile(path.string(), "x", FileCodes{}));
    EXPECT_EQ(describeFolder(root_), before);

    const std::string said = openChangeAndSaveTwice(
        [](PreferencesItem& store) { EXPECT_EQ(store.GetPrefNumber("SleepSpot", 2), 4); });
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(path.string() + " is read-only"), std::string::npos) << said;
    EXPECT_EQ(describeFolder(root_), before);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, static_cast<fs::perms>(GetParam()));
}

// Names spell the mode in octal: 0444 is 292, and 292/64 = 4, 292/8%8 = 4 and 292%8 = 4 give
// "Mode0444".
INSTANTIATE_TEST_SUITE_P(Modes, LinuxFilesReadOnlyTest, ::testing::Values(0444, 0400, 0555),
                         [](const auto& info) { return "Mode0" + std::to_string(info.param / 64) +
                                                       std::to_string(info.param / 8 % 8) +
                                                       std::to_string(info.param % 8); });

// --- no disk writes without a change ---

struct UnchangedCase {
    const char* name;
    std::function<void(const std::string& file)> meanwhile;  // what happens to the file after the first write
    const char* bytes;
    FileCodes codes;
    // Whether the second replaceFile must put a new file in place.
    bool written;
};

const FileCodes kCodes{"pref", "SLUM", false};

// Only the first case, the same bytes and codes with the file untouched since, may skip the write.
// A same-bytes file put in by another program has a new inode, Touched sets the modification time
// to 12345 seconds and leaves the access time, Truncated keeps 2 bytes, and Removed leaves
// nothing, so each must be written.
const UnchangedCase kUnchanged[] = {
    {"SameBytesAndCodes", [](const std::string&) {}, "same", kCodes, false},
    {"OtherBytes", [](const std::string&) {}, "other", kCodes, true},
    {"OtherCodes", [](const std::string&) {}, "same", FileCodes{"pref", "SLUM", true}, true},
    {"ReplacedByAnotherProgramWithTheSameBytes",
     [](const std::string& file) {
         std::ofstream(file + ".other") << "same";
         fs::rename(file + ".other", file);
     },
     "same", kCodes, true},
    {"Touched",
     [](const std::string& file) {
         const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
         utimensat(AT_FDCWD, file.c_str(), times, 0);
     },
     "same", kCodes, true},
    {"Truncated", [](const std::string& file) { fs::resize_file(file, 2); }, "same", kCodes, true},
    {"Removed", [](const std::string& file) { fs::remove(file); }, "same", kCodes, true},
};

class LinuxFilesUnchangedTest : public LinuxFilesTest, public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(LinuxFilesUnchangedTest, ARewriteOfWhatIsThereAlreadyWritesNothing) {
    const UnchangedCase& c = GetParam();
    ASSERT_TRUE(files_.replaceFile(file_, "same", kCodes));
    c.meanwhile(file_);
    struct stat before {};
    // The result is not checked: for Removed, before stays zeroed, so any new inode counts as
    // written.
    stat(file_.c_str(), &before);

    ASSERT_TRUE(files_.replaceFile(file_, c.bytes, c.codes));
    struct stat after {};
    ASSERT_EQ(stat(file_.c_str(), &after), 0);
    // Every write puts a new file in place: a new inode.
    EXPECT_EQ(after.st_ino != before.st_ino, c.written);
    EXPECT_EQ(files_.readAll(file_), c.bytes);
    EXPECT_EQ(files_.codes(file_).hidden, c.codes.hidden);
    if (!c.written) {
        // Without a write, even the nanoseconds of the modification time stay the same.
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    EXPECT_EQ(othersIn(root_, file_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, LinuxFilesUnchangedTest, ::testing::ValuesIn(kUnchanged),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
