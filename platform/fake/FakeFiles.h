#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/services/Files.h"

// Files in a fresh temporary folder of the real file system, removed again when
// the fake goes. The application-data and preferences folders are subfolders of
// it; the four-character codes and hidden flag are kept in memory per path.
// A test breaks a folder by putting a plain file where it should be, and makes
// every replaceFile fail (old file left as it was) with failWrites(true). What
// is not a regular file of sane size (a FIFO, a larger file) is neither read
// nor replaced, and a file without write permission is not replaced, as on
// the real system. Every replaceFile writes: this fake counts the requests.
// As on the real system, replaceFile follows a symbolic link and writes the
// new content beside the file it leads to, under the temporary names of
// TemporaryFiles.h, carrying the process id the test gives the fake; and
// removeLeftovers removes only regular files of those names whose process the
// test has not marked as running (the fake's own process id excepted, as on
// the real system: its rewrites are never in flight during the sweep).
class FakeFiles : public FileService {
public:
    FakeFiles();
    ~FakeFiles() override;
    FakeFiles(const FakeFiles&) = delete;
    FakeFiles& operator=(const FakeFiles&) = delete;

    // The temporary folder everything lives in.
    const std::string& root() const { return root_; }
    // While on, replaceFile writes nothing and answers false.
    void failWrites(bool on) { failWrites_ = on; }
    // How many times replaceFile has replaced a file.
    int replaceCount() const { return replaceCount_; }
    // The process id of the process the fake files serve (1000 unless set).
    long processId() const { return processId_; }
    void setProcessId(long processId) { processId_ = processId; }
    // Whether another process of that id is running.
    void setRunning(long processId, bool running);
    // While on, replaceFile stops where a kill between writing and renaming
    // would: the new content stays beside the file under its temporary name,
    // the file stays as it was, and it answers false.
    void stopWritesBeforeRename(bool on) { stopBeforeRename_ = on; }
    // Sets a file's codes directly, as another program might have left them.
    void setCodes(const std::string& path, const FileCodes& codes) { codes_[path] = codes; }

    std::string applicationDataFolder() const override;
    std::string preferencesFolder() const override;
    std::string displayName() const override;

    bool exists(const std::string& path) const override;
    bool isFolder(const std::string& path) const override;
    bool createFolder(const std::string& path) override;
    bool createEmptyFile(const std::string& path, const FileCodes& codes) override;
    std::string unreadableBecause(const std::string& path) const override;
    bool readOnly(const std::string& path) const override;
    std::optional<std::string> readAll(const std::string& path) const override;
    bool replaceFile(const std::string& path, const std::string& bytes, const FileCodes& codes) override;
    void removeLeftovers(const std::string& path) override;
    FileCodes codes(const std::string& path) const override;
    bool remove(const std::string& path) override;

private:
    bool writerRuns(long processId) const;
    // removeLeftovers for the folder of `file`.
    void removeLeftoversBeside(const std::string& file);

    std::string root_;
    bool failWrites_ = false;
    bool stopBeforeRename_ = false;
    long processId_ = 1000;
    std::set<long> running_;
    int temporaryCount_ = 0;  // numbers the temporary names' random part
    int replaceCount_ = 0;
    std::map<std::string, FileCodes> codes_;
};
