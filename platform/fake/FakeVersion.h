#pragma once

#include <map>

#include "platform/services/VersionQuery.h"

// Version answers per selector; by default those of 10.6.8.
class FakeVersion : public VersionService {
public:
    FakeVersion() : answers_{{"sysv", 0x1068}, {"sys1", 10}, {"sys2", 6}, {"sys3", 8}} {}
    void setAnswer(const std::string& selector, std::int32_t answer) { answers_[selector] = answer; }
    // The query for that selector fails from now on.
    void fail(const std::string& selector) { answers_.erase(selector); }
    bool Gestalt(const std::string& selector, std::int32_t& answer) const override {
        auto found = answers_.find(selector);
        answer = found == answers_.end() ? 0 : found->second;
        return found != answers_.end();
    }

private:
    std::map<std::string, std::int32_t> answers_;
};
