#pragma once

#include <QRect>
#include <QString>
#include <optional>
#include <string>

class Control;
class QWidget;

// The widget of one framework control. It shows the control's state and
// hands the user's actions to the control's entry points; it never changes
// the control itself.
class ControlWidget {
public:
    explicit ControlWidget(Control& control) : control_(&control) {}
    virtual ~ControlWidget() = default;
    ControlWidget(const ControlWidget&) = delete;
    ControlWidget& operator=(const ControlWidget&) = delete;

    virtual QWidget* widget() = 0;
    // Shows what every control has (place, size, state, help tag, font), then
    // what its kind has. Only what differs from what the widget already shows
    // is set: the status line changes twice a second while the window is up,
    // and a new text should cost a new text and one repaint of that label.
    void render();
    // The model is going away: from now on the widget hands nothing on.
    void detach() { control_ = nullptr; }

    // What a control's font is made of; labels add underline and bold.
    struct FontKey {
        std::string family;
        int size = 0;
        bool underline = false;
        bool bold = false;
        bool operator==(const FontKey&) const = default;
    };

protected:
    virtual void renderOwn() = 0;
    virtual FontKey fontKey() const;
    Control* control_;

private:
    // The model's values the widget shows now; empty before the first render.
    struct Applied {
        QRect geometry;
        bool enabled = true;
        bool visible = true;
        std::string helpTag;
        FontKey font;
        bool operator==(const Applied&) const = default;
    };
    std::optional<Applied> applied_;
};

// A widget for the control inside `parent` (the window's content or the
// widget of the group box holding it); nullptr for a control that has none
// (timers).
ControlWidget* makeControlWidget(Control& control, QWidget* parent);

// "Name" or "Name(index)", the objectName of a control's widget.
QString controlObjectName(const Control& control);
// Caption text for a Qt button or menu entry: "&" shown as itself.
QString literalCaption(const std::string& text);
