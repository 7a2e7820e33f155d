#pragma once

#include "platform/host/linux/Bus.h"

// The user's two buses, each connecting from when this is made, and the one
// owner of the rule that nothing, the program's own code or Qt's, touches a
// bus before it has answered: every user of a bus comes in through these.
// Make it before the QApplication and keep it while anything uses a bus.
struct Buses {
    Bus system{Bus::Kind::System};
    Bus session{Bus::Kind::Session};

    // Settles, before the QApplication is made, the session connection Qt's
    // own users take (the desktop-portal theme asks for it in QApplication's
    // constructor; the accessibility bridge at the first widget shown; the
    // X tray icon when it is made): the bus itself where it has answered
    // within Bus::kStartWait, else one that stands for none for the rest of
    // the run (Bus::answerAtStart). The program's own users, the tray's
    // StatusNotifier item among them, come in whenever the bus answers.
    void settleForQt() { session.answerAtStart(); }
};
