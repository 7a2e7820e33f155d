#pragma once

#include <map>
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
    // Where replaceFile writes the new content before moving it in place.
    static std::string temporaryOf(const std::string& path) { return path + ".slumbrix-new"; }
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
    std::string root_;
    bool failWrites_ = false;
    int replaceCount_ = 0;
    std::map<std::string, FileCodes> codes_;
};
