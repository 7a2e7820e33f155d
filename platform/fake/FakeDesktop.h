#pragma once

#include <vector>

#include "platform/services/Desktop.h"

// Records addresses opened, message boxes shown and requests to come to the
// front; the clipboard is a text the test may set and read.
class FakeDesktop : public DesktopService {
public:
    void ShowURL(const std::string& address) override { urls_.push_back(address); }
    void MsgBox(const std::string& text) override { messages_.push_back(text); }
    void bringToFront() override { ++bringToFrontCount_; }
    std::string clipboardText() const override { return clipboard_; }
    void setClipboardText(const std::string& text) override { clipboard_ = text; }
    const std::vector<std::string>& urls() const { return urls_; }
    const std::vector<std::string>& messages() const { return messages_; }
    int bringToFrontCount() const { return bringToFrontCount_; }

private:
    std::vector<std::string> urls_;
    std::vector<std::string> messages_;
    int bringToFrontCount_ = 0;
    std::string clipboard_;
};
