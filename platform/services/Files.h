#pragma once

#include <optional>
#include <string>

// The four-character codes and hidden flag a settings file keeps across rewrites.
struct FileCodes {
    std::string type;     // four characters, or empty when none is set
    std::string creator;  // four characters, or empty when none is set
    bool hidden = false;
};

// Files and folders, by absolute path.
class FileService {
public:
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
    // The whole content as bytes; none when it cannot be read.
    virtual std::optional<std::string> readAll(const std::string& path) const = 0;
    // Replaces the file's content in one step (the old content or the new,
    // never a mix), keeping the given codes. False when nothing was replaced.
    virtual bool replaceFile(const std::string& path, const std::string& bytes, const FileCodes& codes) = 0;
    virtual FileCodes codes(const std::string& path) const = 0;
    virtual bool remove(const std::string& path) = 0;
};
