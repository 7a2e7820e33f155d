#pragma once

// When the X display goes (a logout under xinit, an X server that crashed),
// Qt says so on its message handler and then ends the process with exit(1),
// on the UI thread, at once. That word is heard here first (also where the
// logging rules keep Qt's warnings from being printed): the program
// quits as at the end of a session, so the main window saves, with the
// windows' views taken away beforehand (nothing can draw or tear down a view
// without the display), and the process ends at once with
// kDisplayLostStatus, running none of a teardown that needs the display. A
// quit already under way when the display goes finishes as it would have,
// only without the views. Make it once the QApplication exists; one at a time.
class DisplayLoss {
public:
    static constexpr int kDisplayLostStatus = 1;

    DisplayLoss();
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;
};
