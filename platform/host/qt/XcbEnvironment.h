#pragma once

// Tells Qt's X11 platform, which reads it from the environment while the
// QApplication is made, to draw without MIT-SHM. It is set for as long as this
// object lives: make it just before the QApplication and let it go right
// after, so that the commands the program runs do not inherit it. A value the
// user has set already is left as it is.
class XcbEnvironment {
public:
    XcbEnvironment();
    ~XcbEnvironment();
    XcbEnvironment(const XcbEnvironment&) = delete;
    XcbEnvironment& operator=(const XcbEnvironment&) = delete;

private:
    bool set_ = false;  // this object set it, and takes it back
};
