#include "app/LibraryModule.h"

#include "platform/framework/System.h"
#include "platform/framework/Text.h"

namespace LibraryModule {

std::int32_t GetSystemVersion() {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    System::Gestalt("sysv", a);
    // The packed answer's hexadecimal digits are the version's decimal digits
    // (0x1038 is 10.3.8). A nonsense answer such as 0x9E9 reads as 9E9, a
    // number with an exponent, which is held to the 32-bit range.
    b = Int32Of(Val(Hex(a)));
    if (b < 1039) return b;
    System::Gestalt("sys1", a);
    System::Gestalt("sys2", b);
    System::Gestalt("sys3", c);
    // 32-bit arithmetic that wraps instead of overflowing on nonsense answers.
    return static_cast<std::int32_t>(std::int64_t{a} * 1000 + std::int64_t{b} * 100 + c);
}

}  // namespace LibraryModule
