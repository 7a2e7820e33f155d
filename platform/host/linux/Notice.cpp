/*
 * Prints a prefixed line to standard error, once per notice.
 */
#include "platform/host/linux/Notice.h"

#include <cstdio>

void OnceNotice::say(const std::string& text)
{
    if (said_)
        return;
    said_ = true;
    std::fprintf(stderr, "slumbrix: %s\n", text.c_str());
    std::fflush(stderr);
}
