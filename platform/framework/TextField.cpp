/*
 * Edits a UTF-8 line with a selection counted in characters. Each user entry point opens an event
 * scope and takes the current state first. It then edits through enterKey and replace, which end
 * in show, the one place that stores text and selection and notifies. rememberForUndo then keeps
 * the earlier state when the text changed. byteOffset turns character positions into byte offsets
 * on each access.
 */
#include "platform/framework/TextField.h"

#include <algorithm>

#include "platform/framework/Application.h"
#include "platform/framework/PushButton.h"
#include "platform/framework/Window.h"

namespace {

// The window's usable push button marked as default (or cancel), if any.
PushButton* markedButton(const Window& window, bool wantDefault) {
    for (const auto& control : window.controls()) {
        auto* button = dynamic_cast<PushButton*>(control.get());
        // Takes the first visible match in the window's control order; the button's own click then
        // checks whether it is usable.
        if (button != nullptr && button->Visible() && (wantDefault ? button->Default() : button->Cancel())) return button;
    }
    return nullptr;
}

bool continuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Texts are UTF-8; positions count characters.
int characterCount(const std::string& text) {
    // Counts the bytes that are not 10xxxxxx continuations, so "é", two bytes, counts as one.
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char b) { return !continuationByte(b); }));
}

// The byte offset of the character at `position` (the text's size past its end).
std::size_t byteOffset(const std::string& text, int position) {
    std::size_t offset = 0;
    // In "aéb", position 2 gives byte 3; positions past the end stop at the size.
    for (int i = 0; i < position && offset < text.size(); ++i) {
        ++offset;
        while (offset < text.size() && continuationByte(text[offset])) ++offset;
    }
    return offset;
}

bool isControlKey(const std::string& key) {
    const auto first = static_cast<unsigned char>(key[0]);
    // A multi-byte text never counts as a control key.
    return key.size() == 1 && (first < 0x20 || first == 0x7F);
}

}  // namespace

void TextField::setText(const std::string& v) {
    undo_.reset();
    show({v, characterCount(v), 0});
}

std::string TextField::SelText() const {
    const std::size_t from = byteOffset(text_, selStart_);
    return text_.substr(from, byteOffset(text_, selStart_ + selLength_) - from);
}

void TextField::show(State next) {
    if (next.text == text_ && next.selStart == selStart_ && next.selLength == selLength_) return;
    text_ = std::move(next.text);
    selStart_ = next.selStart;
    selLength_ = next.selLength;
    changed();
}

void TextField::replace(int start, int length, const std::string& inserted) {
    const std::size_t from = byteOffset(text_, start);
    const std::size_t to = byteOffset(text_, start + length);
    // With "abc", start 1, length 1 and "XY", the text becomes "aXYc" with the caret at 3.
    show({text_.substr(0, from) + inserted + text_.substr(to), start + characterCount(inserted), 0});
}

void TextField::rememberForUndo(State before) {
    // Selection-only changes and refused keys keep the earlier undo state.
    if (before.text != text_) undo_ = std::move(before);
}

void TextField::typeKey(const std::string& key) {
    if (!usable() || key.empty()) return;
    Application::EventScope scope;
    State before = state();
    enterKey(key);
    rememberForUndo(std::move(before));
}

void TextField::enterKey(const std::string& key) {
    if (onKeyDown && onKeyDown(key)) return;
    if (key == kReturn || key == kEnter || key == kEscape) {
        // key != kEscape picks the default button for Return and Enter, and the cancel button for
        // Escape.
        if (PushButton* button = markedButton(owner(), key != kEscape)) button->click();
        return;
    }
    if (key == kBackspace) {
        if (selLength_ > 0) {
            replace(selStart_, selLength_, "");
        } else if (selStart_ > 0) {
            replace(selStart_ - 1, 1, "");
        }
        return;
    }
    // Tab, Forward delete and other single control bytes stop here.
    if (isControlKey(key)) return;
    replace(selStart_, selLength_, key);
}

void TextField::focus() {
    if (!usable()) return;
    owner().focus_ = this;
}

void TextField::select(int start, int length) {
    if (!usable()) return;
    Application::EventScope scope;
    const int count = characterCount(text_);
    // With 5 characters, select(3, 10) gives start 3 and length 2, and select(-2, 1) gives 0 and
    // 1.
    start = std::clamp(start, 0, count);
    show({text_, start, std::clamp(length, 0, count - start)});
}

void TextField::copy() {
    if (!usable() || selLength_ == 0) return;
    Application::current().platform().desktop.setClipboardText(SelText());
}

void TextField::cut() {
    if (!usable() || selLength_ == 0) return;
    copy();
    deleteSelection();
}

void TextField::deleteSelection() {
    if (!usable()) return;
    Application::EventScope scope;
    State before = state();
    replace(selStart_, selLength_, "");
    rememberForUndo(std::move(before));
}

void TextField::paste() {
    if (!usable()) return;
    Application::EventScope scope;
    const std::string clip = Application::current().platform().desktop.clipboardText();
    State before = state();
    // Each UTF-8 character is entered on its own, so KeyDown sees one at a time and each accepted
    // one notifies. The state is taken once, so one Undo removes the whole paste.
    for (std::size_t from = 0; from < clip.size();) {
        std::size_t to = from + 1;
        while (to < clip.size() && continuationByte(clip[to])) ++to;
        const std::string character = clip.substr(from, to - from);
        if (!isControlKey(character)) enterKey(character);
        from = to;
    }
    rememberForUndo(std::move(before));
}

void TextField::selectAll() { select(0, characterCount(text_)); }

void TextField::undo() {
    if (!usable() || !undo_) return;
    Application::EventScope scope;
    // Moved out and cleared, so undo is one level: the restore is not remembered, and a second
    // Undo does nothing.
    State restored = std::move(*undo_);
    undo_.reset();
    show(std::move(restored));
}
