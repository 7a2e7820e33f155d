/*
 * Answers version selectors from a fixed table of four entries.
 */
#include "platform/host/linux/LinuxVersion.h"

#include <array>
#include <utility>

bool LinuxVersion::Gestalt(const std::string& selector, std::int32_t& answer) const
{
    static constexpr std::array<std::pair<const char*, std::int32_t>, 4> kAnswers{{
        {"sysv", 0x1068},
        {"sys1", 10},
        {"sys2", 6},
        {"sys3", 8},
    }};
    // An unknown selector returns false and leaves `answer` untouched.
    for (const auto& [name, value] : kAnswers) {
        if (selector == name) {
            answer = value;
            return true;
        }
    }
    return false;
}
