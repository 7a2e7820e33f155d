#pragma once

#include <cstdint>
#include <string>

// The system's version query by four-character selector ("sysv", "sys1", ...).
class VersionService {
public:
    virtual ~VersionService() = default;
    // Writes the answer into `answer` and tells whether the query succeeded.
    virtual bool Gestalt(const std::string& selector, std::int32_t& answer) const = 0;
};
