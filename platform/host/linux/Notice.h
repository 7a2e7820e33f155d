#pragma once

#include <string>

// A service's word on standard error that something it needs is missing:
// printed the first time only, so a pass every 500 ms never floods the log.
class OnceNotice {
public:
    void say(const std::string& text);

private:
    bool said_ = false;
};
