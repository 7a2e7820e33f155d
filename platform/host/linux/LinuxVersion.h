#pragma once

#include "platform/services/VersionQuery.h"

// Answers the version query as a system that offers every feature the
// program asks about: "sysv" 0x1068, "sys1" 10, "sys2" 6, "sys3" 8.
class LinuxVersion : public VersionService {
public:
    bool Gestalt(const std::string& selector, std::int32_t& answer) const override;
};
