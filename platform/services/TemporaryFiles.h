#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The names under which a rewrite keeps a file's new content beside it until
// it renames it in place: a dot, the file's name, ".slumbrix-tmp-", the
// writer's process id, "-" and six random letters or digits
// (".Slumbrix.slumbrix-tmp-4711-a1B2c3" for "Slumbrix"). The marker keeps the
// names apart from any a person gives; the process id tells the leftover of a
// writer that is gone from the file of one still at work.
namespace TemporaryFiles {

inline constexpr std::size_t kRandomLetters = 6;
// What the random part is drawn from (the letters mkostemp draws from too).
inline constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Above any process id a Linux kernel hands out (at most 2^22).
inline constexpr long kLargestProcessId = 2147483647L;

namespace detail {
inline constexpr std::string_view kMarker = ".slumbrix-tmp-";

inline std::string prefixFor(const std::string& fileName) { return "." + fileName + std::string(kMarker); }
}  // namespace detail

// The temporary name for a rewrite of the file named `fileName` by process
// `processId`, with `letters` as its random part.
inline std::string nameFor(const std::string& fileName, long processId, const std::string& letters) {
    return detail::prefixFor(fileName) + std::to_string(processId) + "-" + letters;
}

// The writer's process id when `name` is exactly a temporary name of the file
// named `fileName` (a process id above 0 without leading zeros, then
// kRandomLetters of kLetters); none for any other name.
inline std::optional<long> writerOf(const std::string& name, const std::string& fileName) {
    const std::string prefix = detail::prefixFor(fileName);
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 10 || rest[0] == '0')
        return std::nullopt;
    long processId = 0;
    for (const char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        processId = processId * 10 + (c - '0');
    }
    const std::string_view letters = rest.substr(dash + 1);
    if (processId > kLargestProcessId || letters.size() != kRandomLetters)
        return std::nullopt;
    for (const char c : letters)
        if (kLetters.find(c) == std::string_view::npos)
            return std::nullopt;
    return processId;
}

// The files beside which a rewrite of `path` may have left its temporaries:
// the file itself and, where it is a symbolic link, the file it leads to (a
// rewrite replaces the link's target and keeps the link).
inline std::vector<std::filesystem::path> rewrittenBeside(const std::string& path) {
    std::vector<std::filesystem::path> files{path};
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (!error && target != files.front())
        files.push_back(target);
    return files;
}

}  // namespace TemporaryFiles
