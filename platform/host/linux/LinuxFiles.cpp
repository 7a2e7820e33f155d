#include "platform/host/linux/LinuxFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/services/TemporaryFiles.h"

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

// Why a file of this status cannot be read or replaced whole: empty for a
// regular file of sane size.
std::string problemOf(const struct stat& info, bool throughLink) {
    std::string thing;
    if (S_ISDIR(info.st_mode))
        thing = "a folder";
    else if (S_ISFIFO(info.st_mode))
        thing = "a FIFO";
    else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        thing = "a device node";
    else if (S_ISSOCK(info.st_mode))
        thing = "a socket";
    else if (!S_ISREG(info.st_mode))
        thing = "not a regular file";
    else if (static_cast<std::size_t>(info.st_size) > FileService::kLargestFile)
        thing = "a file larger than 1 MiB";
    else
        return {};
    return throughLink ? "is a symbolic link to " + thing : "is " + thing;
}

bool usable(const struct stat& info) { return problemOf(info, false).empty(); }

bool isLink(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Root may write a file of mode 0444, yet its owner has made it read-only.
bool readOnlyFile(const std::string& path, const struct stat& info) {
    return (info.st_mode & 0222) == 0 || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

std::string randomLetters() {
    static std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, TemporaryFiles::kLetters.size() - 1);
    std::string letters(TemporaryFiles::kRandomLetters, ' ');
    for (char& c : letters)
        c = TemporaryFiles::kLetters[pick(engine)];
    return letters;
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// Makes a file beside `target` under a free temporary name of this process:
// `make` makes it under the name it is given and answers 0 or errno; a name
// already taken is passed over.
template <typename Make>
std::optional<std::string> underFreeTemporaryName(const std::filesystem::path& target, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            (folderOf(target) / TemporaryFiles::nameFor(target.filename().string(), getpid(), randomLetters())).string();
        const int error = make(name);
        if (error == 0)
            return name;
        if (error != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// Whether the process that wrote a temporary file may still be at work on it.
// This process never is while the sweep runs (each rewrite ends before it
// returns), so a name with its id was left by an earlier process of that id.
// A process of another user answers EPERM: it runs.
bool writerRuns(long processId) {
    if (processId == getpid())
        return false;
    return kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
}

// Removes the temporary files of `file`'s rewrites in its folder that are
// surely leftovers: regular files of this user, of exactly the temporary name
// pattern, whose writer is gone.
void removeLeftoversBeside(const std::filesystem::path& file) {
    const std::string fileName = file.filename().string();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folderOf(file), error)) {
        const auto writer = TemporaryFiles::writerOf(entry.path().filename().string(), fileName);
        if (!writer || writerRuns(*writer))
            continue;
        struct stat info;
        if (lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid())
            unlink(entry.path().c_str());
    }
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

std::string LinuxFiles::unreadableBecause(const std::string& path) const {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return std::string("cannot be read (") + std::strerror(errno) + ")";
    return problemOf(info, isLink(path));
}

bool LinuxFiles::readOnly(const std::string& path) const {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && readOnlyFile(path, info);
}

std::optional<std::string> LinuxFiles::readAll(const std::string& path) const {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !usable(info))
        return std::nullopt;
    // Non-blocking, in case a FIFO took the file's place since.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> content;
    if (fstat(fd, &info) == 0 && usable(info)) {
        content.emplace();
        char buffer[8192];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 || content->size() + static_cast<std::size_t>(got) > kLargestFile)
                content.reset();  // unreadable, or grown past the bound since
            if (got <= 0 || !content)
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
    if (hadFile && (!usable(info) || readOnlyFile(path, info)))
        return false;
    if (hadFile) {
        std::error_code error;
        const auto resolved = std::filesystem::canonical(path, error);
        if (!error)
            target = resolved.string();
    }
    if (hadFile && alreadyWritten(target, bytes, codes, info))
        return true;  // the file holds exactly this already

    int error = 0;
    Identity written;
    const auto temporary = writeTemporary(target, bytes, hadFile ? (info.st_mode & 07777) : 0600, codes, error, written);
    if (!temporary)
        return false;
    if (rename(temporary->c_str(), target.c_str()) != 0) {
        unlink(temporary->c_str());
        return false;
    }
    const std::filesystem::path targetPath(target);
    syncFolder(targetPath.has_parent_path() ? targetPath.parent_path().string() : ".");
    keepCodes(path, codes, error);
    lastWrite_ = LastWrite{target, bytes, codes, written};
    return true;
}

bool LinuxFiles::alreadyWritten(const std::string& target, const std::string& bytes, const FileCodes& codes,
                                const struct stat& now) const {
    if (!lastWrite_)
        return false;
    const LastWrite& last = *lastWrite_;
    return last.target == target && last.bytes == bytes && last.codes == codes && last.identity == Identity::of(now);
}

std::optional<std::string> LinuxFiles::writeTemporary(const std::string& target, const std::string& bytes, mode_t mode,
                                                      const FileCodes& codes, int& codesError, Identity& written) {
    const std::filesystem::path targetPath(target);
    const std::string folder = folderOf(targetPath).string();
    const auto fill = [&](int fd) {
        bool ok = writeAll(fd, bytes);
        ok = ok && fchmod(fd, mode) == 0;
        codesError = ok ? setCodes(fd, codes) : 0;
        ok = ok && codesKept(codesError);
        ok = ok && fsync(fd) == 0;
        struct stat info;
        ok = ok && fstat(fd, &info) == 0;
        if (ok)
            written = Identity::of(info);
        return ok;
    };

    // Unnamed until complete: a kill while writing leaves nothing.
    const int anonymous = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (anonymous >= 0) {
        const bool filled = fill(anonymous);
        const std::string self = "/proc/self/fd/" + std::to_string(anonymous);
        std::optional<std::string> name;
        if (filled)
            name = underFreeTemporaryName(targetPath, [&](const std::string& candidate) {
                return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
            });
        if (close(anonymous) != 0 && name) {
            unlink(name->c_str());
            name.reset();
        }
        if (name || !filled)
            return name;
        // Not linkable here (no /proc): write it again under a name.
    }

    // Where the file system has no unnamed files (or they cannot be linked).
    int fd = -1;
    const auto named = underFreeTemporaryName(targetPath, [&](const std::string& candidate) {
        fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd >= 0 ? 0 : errno;
    });
    if (!named)
        return std::nullopt;
    const std::string& temporary = *named;
    bool ok = fill(fd);
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(temporary.c_str());
        return std::nullopt;
    }
    return temporary;
}

void LinuxFiles::removeLeftovers(const std::string& path) {
    for (const std::filesystem::path& file : TemporaryFiles::rewrittenBeside(path))
        removeLeftoversBeside(file);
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
