/*
 * Backs the file service with a fresh folder under the system temporary directory, which the
 * constructor makes and the destructor removes with everything in it. Queries go straight to
 * std::filesystem. The codes of each file live in codes_, keyed by the path string exactly as the
 * caller gave it, and are answered only while that path still exists. replaceFile writes the bytes
 * to a temporary name beside the target and renames it over the target. removeLeftovers later
 * deletes temporaries whose writer is the fake's own process id or one not marked running through
 * setRunning.
 */
#include "platform/fake/FakeFiles.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/services/TemporaryFiles.h"

namespace fs = std::filesystem;

namespace {

// Loops until create_directory makes a new folder. A name that already exists returns false
// without an error and is retried with the next counter value, while a real error throws. The
// static atomic counter keeps names apart even when random_device repeats a value.
fs::path makeUniqueFolder() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path candidate = base / ("slumbrix-fake-" + std::to_string(random()) + "-" + std::to_string(counter++));
        std::error_code error;
        if (fs::create_directory(candidate, error))
            return candidate;
        if (error)
            throw fs::filesystem_error("cannot make a temporary folder", candidate, error);
    }
}

bool writeWhole(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

FakeFiles::FakeFiles() : root_(makeUniqueFolder().string()) {
    fs::create_directory(applicationDataFolder());
    fs::create_directory(preferencesFolder());
}

FakeFiles::~FakeFiles() {
    std::error_code ignored;
    // Owner permissions are added back to the root before removal, and every error is swallowed,
    // so a test that took permissions away or already deleted files cannot make the destructor
    // throw.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}

std::string FakeFiles::applicationDataFolder() const { return (fs::path(root_) / "Application Support").string(); }

std::string FakeFiles::preferencesFolder() const { return (fs::path(root_) / "Preferences").string(); }

std::string FakeFiles::displayName() const { return "Slumbrix"; }

bool FakeFiles::exists(const std::string& path) const {
    std::error_code error;
    return fs::exists(path, error);
}

bool FakeFiles::isFolder(const std::string& path) const {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Answers true whenever a folder stands at the path afterwards, also when it was already there; a
// plain file in the way gives false through is_directory.
bool FakeFiles::createFolder(const std::string& path) {
    std::error_code error;
    fs::create_directory(path, error);
    return !error && fs::is_directory(path, error);
}

bool FakeFiles::createEmptyFile(const std::string& path, const FileCodes& codes) {
    if (isFolder(path) || !writeWhole(path, std::string()))
        return false;
    codes_[path] = codes;
    return true;
}

// An empty answer means readable. fs::status follows links, so a link is judged by what it leads
// to. A failed size query yields the all-ones value and so reads as too large.
std::string FakeFiles::unreadableBecause(const std::string& path) const {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error)
        return "cannot be read (" + error.message() + ")";
    if (status.type() != fs::file_type::regular)
        return "is not a regular file";
    if (fs::file_size(path, error) > kLargestFile)
        return "is a file larger than 1 MiB";
    return {};
}

bool FakeFiles::readOnly(const std::string& path) const {
    std::error_code error;
    const fs::perms permissions = fs::status(path, error).permissions();
    return !error && exists(path) &&
           (permissions & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) == fs::perms::none;
}

std::optional<std::string> FakeFiles::readAll(const std::string& path) const {
    if (!unreadableBecause(path).empty())
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void FakeFiles::setRunning(long processId, bool running) {
    if (running)
        running_.insert(processId);
    else
        running_.erase(processId);
}

// Refuses without touching the disk when writes fail on purpose, or when an existing file is not a
// readable regular file or has no write bit; a path that does not exist yet is written fresh.
bool FakeFiles::replaceFile(const std::string& path, const std::string& bytes, const FileCodes& codes) {
    if (failWrites_ || (exists(path) && (!unreadableBecause(path).empty() || readOnly(path))))
        return false;
    // A link is followed: the file it leads to is replaced, beside which the new content is written.
    std::error_code error;
    fs::path target = fs::canonical(path, error);
    if (error)
        target = path;
    // Written beside under a temporary name and moved over, as the real service does.
    std::string letters(TemporaryFiles::kRandomLetters, '0');
    // Spells temporaryCount_ in base 62 with the last letter least significant, so each call gets
    // different letters. With four letters, count 63 gives the indices 0, 0, 1, 1.
    for (int n = temporaryCount_++, i = static_cast<int>(letters.size()) - 1; i >= 0; --i, n /= 62)
        letters[static_cast<std::size_t>(i)] = TemporaryFiles::kLetters[static_cast<std::size_t>(n % 62)];
    const fs::path temporary = target.parent_path() /
                               TemporaryFiles::nameFor(target.filename().string(), processId_, letters);
    if (!writeWhole(temporary, bytes)) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    // Here the temporary stays behind for removeLeftovers to find, and replaceCount_ does not
    // move.
    if (stopBeforeRename_)
        return false;
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    codes_[path] = codes;
    ++replaceCount_;
    return true;
}

bool FakeFiles::writerRuns(long processId) const { return processId != processId_ && running_.count(processId) > 0; }

void FakeFiles::removeLeftovers(const std::string& path) {
    for (const fs::path& file : TemporaryFiles::rewrittenBeside(path))
        removeLeftoversBeside(file.string());
}

// A missing folder leaves the iterator at its end, so nothing happens. writerOf recognises names
// written beside this file. symlink_status keeps a link with such a name from being followed, so
// only regular files are removed.
void FakeFiles::removeLeftoversBeside(const std::string& file) {
    const fs::path path(file);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path.parent_path(), error)) {
        const auto writer = TemporaryFiles::writerOf(entry.path().filename().string(), path.filename().string());
        std::error_code ignored;
        if (writer && !writerRuns(*writer) && fs::is_regular_file(fs::symlink_status(entry.path(), ignored)))
            fs::remove(entry.path(), ignored);
    }
}

FileCodes FakeFiles::codes(const std::string& path) const {
    auto found = codes_.find(path);
    if (found == codes_.end() || !exists(path))
        return {};
    return found->second;
}

// Codes are forgotten only when a file was really removed; a missing path answers false and keeps
// them.
bool FakeFiles::remove(const std::string& path) {
    std::error_code error;
    const bool removed = fs::remove(path, error);
    if (removed)
        codes_.erase(path);
    return removed && !error;
}
