#pragma once

#include <optional>

#include "platform/framework/Control.h"

// A one-line text field with a key filter (KeyDown answering true refuses the
// key), a selection and a one-level undo. Positions and lengths count
// characters; with SelLength 0, SelStart is the caret's place.
class TextField : public Control {
public:
    using Control::Control;
    const char* kind() const override { return "TextField"; }

    const std::string& Text() const { return text_; }
    // Text set from code: the caret goes to its end and the undo is forgotten.
    void setText(const std::string& v);
    int SelStart() const { return selStart_; }
    int SelLength() const { return selLength_; }
    std::string SelText() const;

    // Key texts of the keys that are not characters.
    static constexpr const char* kReturn = "\r";
    static constexpr const char* kEnter = "\x03";
    static constexpr const char* kEscape = "\x1b";
    static constexpr const char* kBackspace = "\b";
    static constexpr const char* kTab = "\t";
    static constexpr const char* kForwardDelete = "\x7f";

    // --- user entry points (each only while usable) ---
    // Offers the key to KeyDown; a key that is not refused is handled as
    // usual: Return/Enter click the window's default button, Escape its cancel
    // button, Backspace deletes the selection or else the character before the
    // caret, Forward delete and other control keys do nothing here, any other
    // text replaces the selection and leaves the caret after it.
    void typeKey(const std::string& key);
    std::function<bool(const std::string& key)> onKeyDown;
    // The field takes its window's keyboard focus.
    void focus();
    // The user selected `length` characters from `start` (kept within the text).
    void select(int start, int length);

    // --- the Edit menu's commands on this field ---
    // Copy puts the selected text on the clipboard (nothing for an empty
    // selection); Cut copies, then deletes the selection; Paste types the
    // clipboard's characters as keys, so KeyDown filters them (control
    // characters are left out: a pasted line break never presses a button);
    // Delete removes the selection; Select All selects the whole text; Undo
    // restores the text and selection from before the last change that
    // typing, Cut, Paste or Delete made.
    void cut();
    void copy();
    void paste();
    void deleteSelection();
    void selectAll();
    void undo();
    bool canUndo() const { return undo_.has_value(); }

private:
    struct State {
        std::string text;
        int selStart = 0;
        int selLength = 0;
    };
    State state() const { return {text_, selStart_, selLength_}; }
    // Sets text and selection with one notification.
    void show(State next);
    // A key through KeyDown and the usual handling, without touching the undo.
    void enterKey(const std::string& key);
    // Replaces `length` characters from `start` with `inserted`, the caret after it.
    void replace(int start, int length, const std::string& inserted);
    // After an edit: `before` is what Undo restores, if the text changed.
    void rememberForUndo(State before);

    std::string text_;
    int selStart_ = 0;
    int selLength_ = 0;
    std::optional<State> undo_;
};
