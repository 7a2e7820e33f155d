#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The four-character codes and hidden flag a settings file keeps across rewrites.
struct FileCodes {
    std::string type;     // four characters, or empty when none is set
    std::string creator;  // four characters, or empty when none is set
    bool hidden = false;
    bool operator==(const FileCodes&) const = default;
};

// Files and folders, by absolute path.
//
// A file that is read whole and replaced whole is a regular file (or a
// symbolic link to one) of at most kLargestFile bytes: anything else at its
// path (a folder, FIFO, device node, socket, a larger file) is neither read
// nor replaced, so that nothing there can hang the program or be destroyed.
class FileService {
public:
    // Far above what the settings store ever writes.
    static constexpr std::size_t kLargestFile = 1024 * 1024;

    virtual ~FileService() = default;
    // The user's application-data folder.
    virtual std::string applicationDataFolder() const = 0;
    // The user's preferences folder.
    virtual std::string preferencesFolder() const = 0;
    // The application's name as the user sees it.
    virtual std::string displayName() const = 0;

    virtual bool exists(const std::string& path) const = 0;
    virtual bool isFolder(const std::string& path) const = 0;
    virtual bool createFolder(const std::string& path) = 0;
    // Creates an empty file carrying the given codes.
    virtual bool createEmptyFile(const std::string& path, const FileCodes& codes) = 0;
    // What keeps the file at `path` from being read whole, in a few words that
    // follow its path in a message ("is a FIFO", "is larger than 1 MiB");
    // empty when nothing does.
    virtual std::string unreadableBecause(const std::string& path) const = 0;
    // Whether the user has made the file at `path` read-only; replaceFile
    // leaves such a file as it is.
    virtual bool readOnly(const std::string& path) const = 0;
    // The whole content as bytes; none when it cannot be read.
    virtual std::optional<std::string> readAll(const std::string& path) const = 0;
    // Replaces the file's content in one step (the old content or the new,
    // never a mix), keeping the given codes. False when nothing was replaced.
    // Bytes and codes equal to those this service last put in the same file,
    // while that file is unchanged since, need no writing and write nothing.
    virtual bool replaceFile(const std::string& path, const std::string& bytes, const FileCodes& codes) = 0;
    // Removes what replaceFile of `path` may have left beside it when the
    // process was killed during it (its temporary files).
    virtual void removeLeftovers(const std::string& path) = 0;
    virtual FileCodes codes(const std::string& path) const = 0;
    virtual bool remove(const std::string& path) = 0;
};
