#pragma once

#include <QByteArray>
#include <vector>

// The options the program gives Qt's X11 platform, which Qt reads from the
// environment while the QApplication is made. They are set for as long as
// this object lives: make it just before the QApplication and let it go right
// after, so that the commands the program runs do not inherit them. An option
// the user has set already is left as it is.
class XcbEnvironment {
public:
    XcbEnvironment();
    ~XcbEnvironment();
    XcbEnvironment(const XcbEnvironment&) = delete;
    XcbEnvironment& operator=(const XcbEnvironment&) = delete;

private:
    std::vector<QByteArray> set_;  // the names this object set
};
