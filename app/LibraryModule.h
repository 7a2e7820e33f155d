#pragma once

#include <cstdint>

// The system-version query.
namespace LibraryModule {
// The running system's version number: from 10.3.9 on major * 1000 +
// minor * 100 + third number (10.6.8 is 10608); before that the packed
// version digits read as a decimal number (10.3.8 is 1038); 0 when the
// system answers nothing.
std::int32_t GetSystemVersion();
}  // namespace LibraryModule
