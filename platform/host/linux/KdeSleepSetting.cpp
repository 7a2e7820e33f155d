/*
 * Reads KDE Plasma's idle-sleep delay from two KConfig files and follows changes to them. The
 * constructor hands both paths to a ConfigFileWatch, which calls the caller's `changed` callback.
 * Each minutes() call parses whichever file applies and caches nothing. parse() turns the text
 * into group/key/value maps, and number() pulls one strict integer from them. plasma5Minutes or
 * plasma6Minutes then turns the action and timeout into minutes, where 0 means no sleep.
 */
#include "platform/host/linux/KdeSleepSetting.h"

#include <charconv>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "platform/host/linux/ConfigFileWatch.h"
#include "platform/host/linux/LinuxFiles.h"

namespace {
// Indexes into the path list given to ConfigFileWatch in the constructor, so the two orders must
// match.
enum File : std::size_t { kPlasma6, kPlasma5 };

// A KConfig file's entries by group ("AC][SuspendAndShutdown", as between the
// outer brackets of its header) and key.
using Entries = std::map<std::string, std::map<std::string, std::string>>;

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    // Strips spaces, tabs and carriage returns at both ends, so "  key = 5\r" becomes "key = 5".
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

Entries parse(const std::string& text)
{
    Entries entries;
    std::istringstream lines(text);
    std::string group;
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[') {
            // "[AC][SuspendAndShutdown]" gives the group "AC][SuspendAndShutdown". A header
            // without a closing bracket empties the group, so its keys are skipped until the next
            // good header.
            group = line.back() == ']' ? line.substr(1, line.size() - 2) : std::string();
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos || group.empty())
            continue;
        // A key may carry options ("Key[$i]", locked); they do not change its value.
        std::string key = trimmed(line.substr(0, equals));
        key = key.substr(0, key.find('['));
        // A repeated key keeps its last value.
        entries[group][key] = trimmed(line.substr(equals + 1));
    }
    return entries;
}

std::optional<long long> number(const Entries& entries, const std::string& group, const std::string& key)
{
    const auto inGroup = entries.find(group);
    if (inGroup == entries.end())
        return std::nullopt;
    const auto entry = inGroup->second.find(key);
    if (entry == inGroup->second.end())
        return std::nullopt;
    long long value = 0;
    const std::string& text = entry->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text fails, so "600s" reads as missing. A negative number parses and is left to the
    // callers' <= 0 checks.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int plasma6Minutes(const Entries& entries, bool onBattery)
{
    const std::string group = std::string(onBattery ? "Battery" : "AC") + "][SuspendAndShutdown";
    constexpr long long kSleep = 1, kHibernate = 2;
    const long long action = number(entries, group, "AutoSuspendAction").value_or(kSleep);
    const long long seconds = number(entries, group, "AutoSuspendIdleTimeoutSec").value_or(onBattery ? 600 : 900);
    // For example, action 0 (nothing) or a timeout of 0 gives 0, meaning no sleep.
    if ((action != kSleep && action != kHibernate) || seconds <= 0)
        return 0;
    return minutesRoundedUp(static_cast<unsigned long long>(seconds));
}

int plasma5Minutes(const Entries& entries, bool onBattery)
{
    const std::string group = std::string(onBattery ? "Battery" : "AC") + "][SuspendSession";
    const std::optional<long long> type = number(entries, group, "suspendType");
    const std::optional<long long> milliseconds = number(entries, group, "idleTime");
    constexpr long long kSuspend = 1, kHibernate = 2, kHybrid = 4;
    if (!type || !milliseconds || (*type != kSuspend && *type != kHibernate && *type != kHybrid) ||
        *milliseconds <= 0)
        return 0;
    // Milliseconds round up to whole seconds first: 1500 ms gives (1500 + 999) / 1000 = 2 s.
    return minutesRoundedUp((static_cast<unsigned long long>(*milliseconds) + 999) / 1000);
}
}  // namespace

KdeSleepSetting::KdeSleepSetting(std::function<void()> changed)
{
    const std::string folder = LinuxFiles().preferencesFolder();
    files_ = std::make_unique<ConfigFileWatch>(
        std::vector<std::string>{folder + "/powerdevilrc", folder + "/powermanagementprofilesrc"}, std::move(changed));
}

KdeSleepSetting::~KdeSleepSetting() = default;

int KdeSleepSetting::minutes(bool onBattery) const
{
    if (const auto& old = files_->content(kPlasma5); old) {
        const Entries entries = parse(*old);
        const auto migration = entries.find("Migration");
        // Only the presence of the mark counts, not its value.
        if (migration == entries.end() || !migration->second.count("MigratedProfilesToPlasma6"))
            return plasma5Minutes(entries, onBattery);
    }
    // A missing powerdevilrc parses as empty, so the defaults apply: sleep after 900 s on AC and
    // 600 s on battery.
    return plasma6Minutes(parse(files_->content(kPlasma6).value_or("")), onBattery);
}
