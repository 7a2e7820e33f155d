#include "platform/host/linux/LinuxFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr const char* kTypeAttribute = "user.slumbrix.type";
constexpr const char* kCreatorAttribute = "user.slumbrix.creator";
constexpr const char* kHiddenAttribute = "user.slumbrix.hidden";

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

// An XDG base folder: the variable when it holds an absolute path (relative
// ones are to be ignored), else the fallback under the home folder.
std::string xdgFolder(const char* variable, const char* underHome) {
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return value;
    return (std::filesystem::path(homeFolder()) / underHome).string();
}

// (EOPNOTSUPP is the same value on Linux.)
bool attributesUnsupported(int error) { return error == ENOTSUP; }

// The codes are on the file, or its file system cannot hold them (then they are kept in memory).
bool codesKept(int error) { return error == 0 || attributesUnsupported(error); }

// Sets one attribute, or removes it for an empty value. Answers 0 or errno.
int putAttribute(int fd, const char* name, const std::string& value) {
    if (!value.empty())
        return fsetxattr(fd, name, value.data(), value.size(), 0) == 0 ? 0 : errno;
    if (fremovexattr(fd, name) == 0 || errno == ENODATA)
        return 0;
    return errno;
}

std::string getAttribute(const std::string& path, const char* name) {
    char buffer[64];
    const ssize_t size = getxattr(path.c_str(), name, buffer, sizeof buffer);
    return size > 0 ? std::string(buffer, static_cast<std::size_t>(size)) : std::string();
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Makes a finished rename durable: the folder's entry is flushed too.
void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

}  // namespace

LinuxFiles::LinuxFiles()
    : dataFolder_(xdgFolder("XDG_DATA_HOME", ".local/share")), configFolder_(xdgFolder("XDG_CONFIG_HOME", ".config")) {}

bool LinuxFiles::exists(const std::string& path) const {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool LinuxFiles::isFolder(const std::string& path) const {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LinuxFiles::createFolder(const std::string& path) {
    if (isFolder(path))
        return true;
    const std::string parent = std::filesystem::path(path).parent_path().string();
    if (!parent.empty() && parent != path && !isFolder(parent) && !createFolder(parent))
        return false;
    return mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && isFolder(path));
}

bool LinuxFiles::createEmptyFile(const std::string& path, const FileCodes& codes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const int error = setCodes(fd, codes);
    if (close(fd) != 0 || !codesKept(error))
        return false;
    keepCodes(path, codes, error);
    return true;
}

std::optional<std::string> LinuxFiles::readAll(const std::string& path) const {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    std::optional<std::string> content;
    if (fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode)) {
        content.emplace();
        char buffer[8192];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                content.reset();
            if (got <= 0)
                break;
            content->append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    return content;
}

bool LinuxFiles::replaceFile(const std::string& path, const std::string& bytes, const FileCodes& codes) {
    std::string target = path;
    struct stat info;
    const bool hadFile = stat(path.c_str(), &info) == 0;
    if (hadFile && S_ISDIR(info.st_mode))
        return false;
    if (hadFile) {
        std::error_code error;
        const auto resolved = std::filesystem::canonical(path, error);
        if (!error)
            target = resolved.string();
    }
    const std::filesystem::path targetPath(target);
    const std::string folder = targetPath.has_parent_path() ? targetPath.parent_path().string() : ".";
    std::string temporary = (targetPath.parent_path() / ("." + targetPath.filename().string() + ".XXXXXX")).string();

    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes);
    ok = ok && fchmod(fd, hadFile ? (info.st_mode & 07777) : 0600) == 0;
    const int error = ok ? setCodes(fd, codes) : 0;
    ok = ok && codesKept(error);
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    keepCodes(path, codes, error);
    return true;
}

int LinuxFiles::setCodes(int fd, const FileCodes& codes) {
    int error = putAttribute(fd, kTypeAttribute, codes.type);
    if (!error)
        error = putAttribute(fd, kCreatorAttribute, codes.creator);
    if (!error)
        error = putAttribute(fd, kHiddenAttribute, codes.hidden ? "1" : "");
    return error;
}

void LinuxFiles::keepCodes(const std::string& path, const FileCodes& codes, int error) {
    if (attributesUnsupported(error))
        unattributed_[path] = codes;
    else
        unattributed_.erase(path);
}

FileCodes LinuxFiles::codes(const std::string& path) const {
    if (!exists(path))
        return {};
    if (auto kept = unattributed_.find(path); kept != unattributed_.end())
        return kept->second;
    return FileCodes{getAttribute(path, kTypeAttribute), getAttribute(path, kCreatorAttribute),
                     getAttribute(path, kHiddenAttribute) == "1"};
}

bool LinuxFiles::remove(const std::string& path) {
    if (std::remove(path.c_str()) != 0)
        return false;
    unattributed_.erase(path);
    return true;
}
