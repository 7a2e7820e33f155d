#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <map>
#include <optional>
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
    std::string unreadableBecause(const std::string& path) const override;
    // No write permission bit, or no write access for this process.
    bool readOnly(const std::string& path) const override;
    // Never opens what is not a regular file, so neither a FIFO nor a device
    // node is opened at all.
    std::optional<std::string> readAll(const std::string& path) const override;
    // Writes the new content beside the target, flushes it to disk with its
    // codes and mode, and renames it over the target; on any failure the old
    // file stays as it was. The new file is written unnamed (O_TMPFILE) and
    // linked under a temporary name only once complete, where the file system
    // allows; elsewhere it is written under that name (TemporaryFiles.h says
    // what it is made of). A symbolic link to a regular file is followed: its target
    // is replaced and the link stays. A read-only file is left alone.
    // Skipped when the file is, by device, inode, size and modification time,
    // still the one this service last wrote with the same bytes and codes.
    bool replaceFile(const std::string& path, const std::string& bytes, const FileCodes& codes) override;
    // Removes replaceFile's temporary files beside `path` and, where `path`
    // is a symbolic link, beside the file it leads to: only regular files of
    // this user under a temporary name whose writing process has ended
    // (kill(pid, 0) answers ESRCH), so another process's rewrite in flight
    // keeps its file.
    void removeLeftovers(const std::string& path) override;
    FileCodes codes(const std::string& path) const override;
    bool remove(const std::string& path) override;

private:
    // What tells one version of a file from another.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        time_t modifiedSeconds = 0;
        long modifiedNanoseconds = 0;
        static Identity of(const struct stat& info) {
            return {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
        }
        bool operator==(const Identity&) const = default;
    };
    // The last content this service put in a file, and that file as it left it.
    struct LastWrite {
        std::string target;
        std::string bytes;
        FileCodes codes;
        Identity identity;
    };

    // Whether the file, as it is `now`, holds these bytes and codes from the
    // last write already, untouched since.
    bool alreadyWritten(const std::string& target, const std::string& bytes, const FileCodes& codes,
                        const struct stat& now) const;
    // A complete new file beside `target` under a temporary name: the bytes,
    // mode and codes, flushed to disk. `codesError` as from setCodes.
    std::optional<std::string> writeTemporary(const std::string& target, const std::string& bytes, mode_t mode,
                                              const FileCodes& codes, int& codesError, Identity& written);
    // Puts the codes in the open file's attributes; 0 or the errno of the failure.
    static int setCodes(int fd, const FileCodes& codes);
    // After a file got its codes: remembers them in memory when its file
    // system could not take them (`error` from setCodes).
    void keepCodes(const std::string& path, const FileCodes& codes, int error);

    std::string dataFolder_;
    std::string configFolder_;
    std::map<std::string, FileCodes> unattributed_;  // codes of files whose file system has no user attributes
    std::optional<LastWrite> lastWrite_;
};
