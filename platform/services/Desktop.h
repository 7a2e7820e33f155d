#pragma once

#include <string>

// The desktop's shared services: addresses, message boxes, the front application.
class DesktopService {
public:
    virtual ~DesktopService() = default;
    // Opens a web or mail address in the system's default handler.
    virtual void ShowURL(const std::string& address) = 0;
    // Shows a message box with one text and an OK button.
    virtual void MsgBox(const std::string& text) = 0;
    // Makes this application the frontmost one.
    virtual void bringToFront() = 0;
};
