#pragma once

#include <map>
#include <string>

#include "platform/services/Files.h"

// Files on Linux. The application-data folder is $XDG_DATA_HOME (else
// ~/.local/share), the preferences folder $XDG_CONFIG_HOME (else ~/.config).
// A file's type code, creator code and hidden flag live in the extended
// attributes user.slumbrix.type, user.slumbrix.creator and user.slumbrix.hidden;
// on a file system without user attributes they are kept in memory for the
// life of the process, which is as long as the settings store needs them.
class LinuxFiles : public FileService {
public:
    // Reads the folders from the environment as it is now.
    LinuxFiles();

    std::string applicationDataFolder() const override { return dataFolder_; }
    std::string preferencesFolder() const override { return configFolder_; }
    std::string displayName() const override { return "Slumbrix"; }

    bool exists(const std::string& path) const override;
    bool isFolder(const std::string& path) const override;
    // Creates missing parent folders too (mode 0700, as for the XDG folders).
    bool createFolder(const std::string& path) override;
    // A new file, here or by replaceFile, is readable by the user alone (0600).
    bool createEmptyFile(const std::string& path, const FileCodes& codes) override;
    std::optional<std::string> readAll(const std::string& path) const override;
    // Writes a hidden temporary file beside the target, flushes it to disk with
    // its codes and mode, and renames it over the target; on any failure the
    // old file stays as it was. A symbolic link is followed, not replaced.
    bool replaceFile(const std::string& path, const std::string& bytes, const FileCodes& codes) override;
    FileCodes codes(const std::string& path) const override;
    bool remove(const std::string& path) override;

private:
    // Puts the codes in the open file's attributes; 0 or the errno of the failure.
    static int setCodes(int fd, const FileCodes& codes);
    // After a file got its codes: remembers them in memory when its file
    // system could not take them (`error` from setCodes).
    void keepCodes(const std::string& path, const FileCodes& codes, int error);

    std::string dataFolder_;
    std::string configFolder_;
    std::map<std::string, FileCodes> unattributed_;  // codes of files whose file system has no user attributes
};
