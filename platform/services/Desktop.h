#pragma once

#include <string>

// The desktop's shared services: addresses, message boxes, the front
// application, the clipboard.
class DesktopService {
public:
    virtual ~DesktopService() = default;
    // Opens a web or mail address in the system's default handler.
    virtual void ShowURL(const std::string& address) = 0;
    // Shows a message box with one text and an OK button.
    virtual void MsgBox(const std::string& text) = 0;
    // Makes this application the frontmost one.
    virtual void bringToFront() = 0;
    // The clipboard's text; empty when it holds none.
    virtual std::string clipboardText() const = 0;
    virtual void setClipboardText(const std::string& text) = 0;
};
