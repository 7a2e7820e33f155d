#pragma once

#include <QString>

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
    // what its kind has.
    void render();
    // The model is going away: from now on the widget hands nothing on.
    void detach() { control_ = nullptr; }

protected:
    virtual void renderOwn() = 0;
    Control* control_;
};

// A widget for the control inside `parent` (the window's content or the
// widget of the group box holding it); nullptr for a control that has none
// (timers).
ControlWidget* makeControlWidget(Control& control, QWidget* parent);

// "Name" or "Name(index)", the objectName of a control's widget.
QString controlObjectName(const Control& control);
// Caption text for a Qt button or menu entry: "&" shown as itself.
QString literalCaption(const std::string& text);
