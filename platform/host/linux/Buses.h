#pragma once

#include "platform/host/linux/Bus.h"

// The user's two buses, each connecting from when this is made. Make it
// after the QApplication and keep it while anything uses a bus.
struct Buses {
    Bus system{Bus::Kind::System};
    Bus session{Bus::Kind::Session};
};
