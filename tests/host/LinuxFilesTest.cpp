#include "platform/host/linux/LinuxFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = getenv(name))
            old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

class LinuxFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "slumbrix-host-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        file_ = (root_ / "Slumbrix").string();
    }
    void TearDown() override { fs::remove_all(root_); }

    static void writeFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Files in the folder, the given one excepted (temporary leftovers).
    std::vector<std::string> othersIn(const fs::path& folder, const std::string& except) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().string() != except)
                names.push_back(entry.path().filename().string());
        return names;
    }
    // Whether this file system takes user attributes; the reason when not.
    std::optional<std::string> attributesMissing() const {
        const std::string probe = (root_ / "probe").string();
        writeFile(probe, "");
        const bool ok = setxattr(probe.c_str(), "user.slumbrix.probe", "1", 1, 0) == 0;
        fs::remove(probe);
        if (ok)
            return std::nullopt;
        return "the file system of " + root_.string() + " holds no user extended attributes";
    }

    fs::path root_;
    std::string file_;
    LinuxFiles files_;
};

struct FolderCase {
    const char* name;
    std::optional<std::string> xdgValue;  // "@" stands for the test's root folder
    bool fromXdg;                         // else from the home folder
};

class LinuxFilesFolderTest : public LinuxFilesTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(LinuxFilesFolderTest, FoldersComeFromXdgElseHome) {
    const FolderCase& c = GetParam();
    std::optional<std::string> value = c.xdgValue;
    if (value && *value == "@")
        value = (root_ / "xdg").string();
    ScopedEnv home("HOME", root_.string());
    ScopedEnv data("XDG_DATA_HOME", value);
    ScopedEnv config("XDG_CONFIG_HOME", value);
    LinuxFiles files;
    EXPECT_EQ(files.applicationDataFolder(), (root_ / (c.fromXdg ? "xdg" : ".local/share")).string());
    EXPECT_EQ(files.preferencesFolder(), (root_ / (c.fromXdg ? "xdg" : ".config")).string());
    EXPECT_EQ(files.displayName(), "Slumbrix");
}

INSTANTIATE_TEST_SUITE_P(Env, LinuxFilesFolderTest,
                         ::testing::Values(FolderCase{"AbsoluteXdg", "@", true},
                                           FolderCase{"Unset", std::nullopt, false},
                                           FolderCase{"Empty", "", false},
                                           FolderCase{"Relative", "relative/dir", false}),
                         [](const auto& info) { return std::string(info.param.name); });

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

TEST_F(LinuxFilesTest, ReadAllGivesBytesOrNothing) {
    const std::string bytes("a\0b\r\xff", 5);
    writeFile(file_, bytes);
    EXPECT_EQ(files_.readAll(file_), bytes);
    EXPECT_EQ(files_.readAll((root_ / "missing").string()), std::nullopt);
    EXPECT_EQ(files_.readAll(root_.string()), std::nullopt);
}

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

    ASSERT_TRUE(files_.replaceFile(file_, "three", FileCodes{"TEXT", "", false}));
    const FileCodes cleared = LinuxFiles().codes(file_);
    EXPECT_EQ(cleared.type, "TEXT");
    EXPECT_EQ(cleared.creator, "");
    EXPECT_FALSE(cleared.hidden);
}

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
    EXPECT_EQ(files_.codes(file_).type, "pref");
    EXPECT_EQ(othersIn(root_, file_), std::vector<std::string>{});
}

TEST_F(LinuxFilesTest, ASymbolicLinkIsFollowedNotReplaced) {
    const fs::path real = root_ / "real";
    writeFile(real.string(), "old");
    fs::create_symlink(real, file_);
    ASSERT_TRUE(files_.replaceFile(file_, "new", FileCodes{"pref", "", false}));
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(files_.readAll(real.string()), "new");
}

}  // namespace
