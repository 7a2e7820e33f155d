#pragma once

#include <functional>
#include <vector>

#include "platform/fake/FakeEventLoop.h"
#include "platform/services/Desktop.h"

// Records addresses opened, message boxes shown and requests to come to the
// front; the clipboard is a text the test may set and read. A message box
// stays up in a nested loop of the fake loop, running the test's script (see
// FakeEventLoop::whileModal), until the script closes it or the loop quits.
class FakeDesktop : public DesktopService {
public:
    explicit FakeDesktop(FakeEventLoop& loop) : loop_(loop) {}
    void ShowURL(const std::string& address) override { urls_.push_back(address); }
    void MsgBox(const std::string& text) override {
        messages_.push_back(text);
        const int mine = ++messagesUp_;
        loop_.runNested([this, mine] { return messagesUp_ < mine; }, "the message box \"" + text + "\"");
        messagesUp_ = mine - 1;  // a quit takes the box down with its loop
    }
    // Message boxes up now.
    int messagesUp() const { return messagesUp_; }
    // The user dismisses the front message box (OK, Return, Escape or its close box).
    void closeMessage() {
        if (messagesUp_ > 0) --messagesUp_;
    }
    void bringToFront() override {
        ++bringToFrontCount_;
        if (onBringToFront) onBringToFront();
    }
    std::string clipboardText() const override { return clipboard_; }
    void setClipboardText(const std::string& text) override { clipboard_ = text; }
    const std::vector<std::string>& urls() const { return urls_; }
    const std::vector<std::string>& messages() const { return messages_; }
    int bringToFrontCount() const { return bringToFrontCount_; }
    // Runs at each request to come to the front, so a test can see what was
    // on the screen at that moment.
    std::function<void()> onBringToFront;

private:
    FakeEventLoop& loop_;
    int messagesUp_ = 0;
    std::vector<std::string> urls_;
    std::vector<std::string> messages_;
    int bringToFrontCount_ = 0;
    std::string clipboard_;
};
