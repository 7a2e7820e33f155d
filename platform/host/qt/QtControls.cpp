#include "platform/host/qt/QtControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>

#include "platform/framework/BevelButton.h"
#include "platform/framework/Canvas.h"
#include "platform/framework/CheckBox.h"
#include "platform/framework/GroupBox.h"
#include "platform/framework/Label.h"
#include "platform/framework/Listbox.h"
#include "platform/framework/PopupMenu.h"
#include "platform/framework/PushButton.h"
#include "platform/framework/RadioButton.h"
#include "platform/framework/TextField.h"
#include "platform/host/qt/QtServices.h"
#include "platform/host/qt/UserEvent.h"

QString controlObjectName(const Control& control) {
    QString name = QString::fromStdString(control.Name());
    if (control.Index() >= 0) name += QStringLiteral("(%1)").arg(control.Index());
    return name;
}

QString literalCaption(const std::string& text) {
    return QString::fromStdString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

namespace {

// The layouts are pixel layouts in which one point of text is one pixel, so
// text sizes are pixel sizes; 0 is the desktop's standard size. The size is
// always set on the widget itself, so a control never takes a group box's size.
QFont fontFor(const ControlWidget::FontKey& key) {
    QFont font = QApplication::font();
    if (key.family != "System" && !key.family.empty()) font.setFamily(QString::fromStdString(key.family));
    if (key.size > 0)
        font.setPixelSize(key.size);
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF());
    else
        font.setPixelSize(font.pixelSize());
    if (key.underline) font.setUnderline(true);
    if (key.bold) font.setBold(true);
    return font;
}

// Help tags wrap like the desktop's tooltips and keep their blanks as typed.
QString toolTipFor(const std::string& helpTag) {
    if (helpTag.empty()) return {};
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>")
        .arg(QString::fromStdString(helpTag).toHtmlEscaped());
}

// A widget of kind W showing a control of kind C.
template <class W, class C>
class Shown : public W, public ControlWidget {
public:
    Shown(C& control, QWidget* parent) : W(parent), ControlWidget(control) {}
    QWidget* widget() override { return this; }

protected:
    // The model control, or nullptr once the view has let it go.
    C* model() const { return static_cast<C*>(control_); }
    // Hands a user action to the control as one framework event.
    template <class F>
    void act(F&& action) {
        if (C* c = model()) userEvent([&] { action(*c); });
    }
};

// The colour a layout gives text that is drawn in the desktop's ordinary text colour.
constexpr unsigned kOrdinaryTextColor = 0x000000;

class LabelWidget : public Shown<QLabel, Label> {
public:
    LabelWidget(Label& control, QWidget* parent) : Shown(control, parent) { setTextFormat(Qt::PlainText); }

protected:
    FontKey fontKey() const override {
        FontKey key = ControlWidget::fontKey();
        key.underline = model()->Underline();
        key.bold = model()->Bold();
        return key;
    }
    void renderOwn() override {
        const Label& label = *model();
        const QString text = QString::fromStdString(label.Text());
        if (text != this->text()) setText(text);
        if (label.TextColor() != color_) {
            color_ = label.TextColor();
            // Black is the desktop's ordinary text colour: such a label sets
            // no colour of its own and draws in the palette's, dark or light,
            // following the palette when it changes. Any other colour was
            // chosen on purpose and stays whatever the palette.
            QPalette own;
            if (*color_ != kOrdinaryTextColor) own.setColor(QPalette::WindowText, QColor::fromRgb(*color_));
            setPalette(own);
        }
        Qt::Alignment horizontal = Qt::AlignLeft;
        if (label.TextAlign() == Label::Align::Center) horizontal = Qt::AlignHCenter;
        if (label.TextAlign() == Label::Align::Right) horizontal = Qt::AlignRight;
        setAlignment(horizontal | Qt::AlignVCenter);
    }
    void enterEvent(QEnterEvent* event) override {
        QLabel::enterEvent(event);
        act([](Label& l) { l.mouseEnter(); });
    }
    void leaveEvent(QEvent* event) override {
        QLabel::leaveEvent(event);
        act([](Label& l) { l.mouseExit(); });
    }

private:
    std::optional<unsigned> color_;
};

// Check boxes and radio buttons never change their own state: the model
// decides what a click does and the widget shows the outcome.
class CheckBoxWidget : public Shown<QCheckBox, CheckBox> {
public:
    CheckBoxWidget(CheckBox& control, QWidget* parent) : Shown(control, parent) {
        QObject::connect(this, &QAbstractButton::clicked, this, [this] { act([](CheckBox& c) { c.click(); }); });
    }

protected:
    void nextCheckState() override {}
    void renderOwn() override {
        setText(literalCaption(model()->Caption()));
        setChecked(model()->Value());
    }
};

class RadioWidget : public Shown<QRadioButton, RadioButton> {
public:
    RadioWidget(RadioButton& control, QWidget* parent) : Shown(control, parent) {
        setAutoExclusive(false);
        QObject::connect(this, &QAbstractButton::clicked, this, [this] {
            act([this](RadioButton& r) { r.click(pressedAt_.x(), pressedAt_.y()); });
            pressedAt_ = {};
        });
    }

protected:
    void nextCheckState() override {}
    void mousePressEvent(QMouseEvent* event) override {
        pressedAt_ = event->position().toPoint();
        QRadioButton::mousePressEvent(event);
    }
    void renderOwn() override {
        setText(literalCaption(model()->Caption()));
        setChecked(model()->Value());
    }

private:
    QPoint pressedAt_;
};

class GroupBoxWidget : public Shown<QGroupBox, GroupBox> {
public:
    using Shown::Shown;

protected:
    void renderOwn() override { setTitle(literalCaption(model()->Caption())); }
};

class CanvasWidget : public Shown<QWidget, Canvas> {
public:
    using Shown::Shown;

protected:
    void renderOwn() override {
        if (model()->Backdrop() == shownBackdrop_) return;
        shownBackdrop_ = model()->Backdrop();
        update();
    }
    void paintEvent(QPaintEvent*) override {
        const Canvas* canvas = model();
        if (!canvas || !canvas->Backdrop()) return;
        const Picture& picture = *canvas->Backdrop();
        QPainter painter(this);
        if (const auto* qtPicture = dynamic_cast<const QtPicture*>(&picture)) {
            painter.drawImage(0, 0, qtPicture->image());
            return;
        }
        const QString path = QString::fromStdString(picture.path());
        if (path != loadedPath_) {
            loaded_ = QImage(path);
            loadedPath_ = path;
        }
        painter.drawImage(0, 0, loaded_);
    }

private:
    std::shared_ptr<Picture> shownBackdrop_;
    QString loadedPath_;
    QImage loaded_;
};

// The rows and the selection are the model's: a click or an arrow key asks
// the list box to select a row, and the widget shows what it then holds.
class ListboxWidget : public Shown<QListWidget, Listbox> {
public:
    ListboxWidget(Listbox& control, QWidget* parent) : Shown(control, parent) {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setDragEnabled(false);
    }

protected:
    void renderOwn() override {
        const Listbox& list = *model();
        const QSignalBlocker blocker(this);
        bool same = count() == list.ListCount();
        for (int row = 0; same && row < count(); ++row)
            same = item(row)->text() == QString::fromStdString(list.List(row));
        if (!same) {
            clear();
            for (int row = 0; row < list.ListCount(); ++row) addItem(QString::fromStdString(list.List(row)));
        }
        for (int row = 0; row < count(); ++row) item(row)->setSelected(list.Selected(row));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const int row = indexAt(event->position().toPoint()).row();
        act([row](Listbox& l) { l.selectRow(row); });
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void keyPressEvent(QKeyEvent* event) override {
        const Listbox* list = model();
        const int step = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
        if (!list || step == 0 || list->ListCount() == 0) {
            event->ignore();
            return;
        }
        const int current = list->ListIndex();
        const int row = current < 0 ? (step > 0 ? 0 : list->ListCount() - 1)
                                    : std::clamp(current + step, 0, list->ListCount() - 1);
        act([row](Listbox& l) { l.selectRow(row); });
    }
};

// A bevel button behaves as a push button; one with a drop-down menu opens
// it at once, its rows read from the model as it opens. A click never gives
// it the keyboard focus; Tab does where the desktop asks for full keyboard
// access (Qt's Tab passes over a Qt::TabFocus widget unless the style hints
// say TabFocusAllControls), and then Space, Return or Enter press it.
class BevelWidget : public Shown<QToolButton, BevelButton> {
public:
    BevelWidget(BevelButton& control, QWidget* parent) : Shown(control, parent), menu_(new QMenu(this)) {
        setFocusPolicy(Qt::TabFocus);
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        QObject::connect(this, &QAbstractButton::clicked, this, [this] {
            if (model() && !model()->HasMenu()) act([](BevelButton& b) { b.click(); });
        });
        QObject::connect(menu_, &QMenu::aboutToShow, this, [this] { fillMenu(); });
    }

protected:
    void renderOwn() override {
        setText(literalCaption(model()->Caption()));
        const bool hasMenu = model()->HasMenu();
        setMenu(hasMenu ? menu_ : nullptr);
        setPopupMode(hasMenu ? QToolButton::InstantPopup : QToolButton::DelayedPopup);
    }
    // Drawn as the style draws a push button, whose part a bevel button plays:
    // some styles (Adwaita) mark the keyboard focus on a push button but not
    // on a tool button. Caption only, without the drop-down arrow.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        option.initFrom(this);
        option.text = text();
        option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        painter.drawControl(QStyle::CE_PushButton, option);
    }
    // Space is the button's own; Return and Enter press it as they press a focused push button.
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            QToolButton::keyPressEvent(event);
            return;
        }
        click();
    }

private:
    void fillMenu() {
        menu_->clear();
        const BevelButton* button = model();
        if (!button) return;
        for (int row = 0; row < button->ListCount(); ++row) {
            QAction* action = menu_->addAction(literalCaption(button->List(row)));
            QObject::connect(action, &QAction::triggered, this,
                             [this, row] { act([row](BevelButton& b) { b.chooseMenuRow(row); }); });
        }
    }
    QMenu* menu_;
};

class PushWidget : public Shown<QPushButton, PushButton> {
public:
    PushWidget(PushButton& control, QWidget* parent) : Shown(control, parent) {
        setAutoDefault(false);
        QObject::connect(this, &QAbstractButton::clicked, this, [this] { act([](PushButton& b) { b.click(); }); });
    }

protected:
    void renderOwn() override {
        setText(literalCaption(model()->Caption()));
        setDefault(model()->Default());
    }
};

// The key a text field is offered: the framework's text for the keys that are
// not characters, the typed text for the others, empty for keys it never sees.
std::string keyText(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Return: return TextField::kReturn;
        case Qt::Key_Enter: return TextField::kEnter;
        case Qt::Key_Escape: return TextField::kEscape;
        case Qt::Key_Backspace: return TextField::kBackspace;
        case Qt::Key_Delete: return TextField::kForwardDelete;
        default: break;
    }
    const QString text = event.text();
    for (QChar c : text) {
        if (c.unicode() < 32 || c.unicode() == 127) return {};
    }
    return text.toStdString();
}

// Qt counts positions in UTF-16 units, the model in characters: the units of
// the character at `i`.
int unitsAt(const QString& text, int i) {
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}
int qtPosition(const QString& text, int characters) {
    int i = 0;
    for (int n = 0; n < characters && i < text.size(); ++n) i += unitsAt(text, i);
    return i;
}
int modelPosition(const QString& text, int units) {
    int n = 0;
    for (int i = 0; i < units && i < text.size(); ++n) i += unitsAt(text, i);
    return n;
}

// Keys that only move the caret or extend the selection: the line edit
// handles them and the model hears of the outcome.
bool isCaretKey(const QKeyEvent& event) {
    const int key = event.key();
    const bool caret = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End;
    return caret && (event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
}

// Every key that edits goes to the model's text field, whose key filter may
// refuse it; the widget shows the field's text, caret and selection. Caret
// moves and selections made with the mouse or Shift reach the model as
// selections. Shortcuts with Ctrl, Alt or Meta stay the menus' (the Edit
// items act through the model); Tab moves the focus.
class TextFieldWidget : public Shown<QLineEdit, TextField> {
public:
    TextFieldWidget(TextField& control, QWidget* parent) : Shown(control, parent) {
        setContextMenuPolicy(Qt::NoContextMenu);
        setAcceptDrops(false);
        setDragEnabled(false);
        // Nothing may edit the text behind the model's back; should anything
        // slip through, the model's text is put back.
        QObject::connect(this, &QLineEdit::textEdited, this, [this] {
            if (model()) renderOwn();
        });
        QObject::connect(this, &QLineEdit::selectionChanged, this, [this] { reportSelection(); });
        QObject::connect(this, &QLineEdit::cursorPositionChanged, this, [this] { reportSelection(); });
    }

protected:
    void renderOwn() override {
        const TextField& field = *model();
        const QSignalBlocker blocker(this);
        const QString text = QString::fromStdString(field.Text());
        if (this->text() != text) setText(text);
        // Left alone when it already matches, so a selection keeps the end the user extends.
        const auto [start, length] = shownSelection();
        if (start == field.SelStart() && length == field.SelLength()) return;
        const int from = qtPosition(text, field.SelStart());
        const int to = qtPosition(text, field.SelStart() + field.SelLength());
        if (to > from) {
            setSelection(from, to - from);
        } else {
            setCursorPosition(from);
        }
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            (static_cast<QKeyEvent*>(event)->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            event->ignore();
            return true;
        }
        return QLineEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (isCaretKey(*event)) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        const std::string key = keyText(*event);
        if (key.empty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            event->ignore();
            return;
        }
        act([&key](TextField& f) { f.typeKey(key); });
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        const QString committed = event->commitString();
        for (int i = 0; i < committed.size(); i += unitsAt(committed, i)) {
            const std::string key = committed.mid(i, unitsAt(committed, i)).toStdString();
            act([&key](TextField& f) { f.typeKey(key); });
        }
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::MiddleButton) return;  // no pasting of the X selection
        QLineEdit::mouseReleaseEvent(event);
    }

private:
    // The widget's selection (or caret) in model positions: start and length.
    std::pair<int, int> shownSelection() const {
        const QString shown = text();
        const int from = hasSelectedText() ? selectionStart() : cursorPosition();
        const int to = hasSelectedText() ? from + static_cast<int>(selectedText().size()) : from;
        const int start = modelPosition(shown, from);
        return {start, modelPosition(shown, to) - start};
    }
    void reportSelection() {
        const TextField* field = model();
        const auto [start, length] = shownSelection();
        if (!field || (start == field->SelStart() && length == field->SelLength())) return;
        act([start = start, length = length](TextField& f) { f.select(start, length); });
    }
};

class PopupWidget : public Shown<QComboBox, PopupMenu> {
public:
    PopupWidget(PopupMenu& control, QWidget* parent) : Shown(control, parent) {
        QObject::connect(this, &QComboBox::activated, this, [this](int row) {
            act([row](PopupMenu& p) { p.chooseRow(row); });
            if (model()) renderOwn();
        });
    }

protected:
    void renderOwn() override {
        const PopupMenu& popup = *model();
        const QSignalBlocker blocker(this);
        clear();
        for (int row = 0; row < popup.ListCount(); ++row) addItem(QString::fromStdString(popup.List(row)));
        setCurrentIndex(popup.ListIndex());
    }
};

template <class W, class C>
ControlWidget* make(Control& control, QWidget* parent) {
    if (auto* c = dynamic_cast<C*>(&control)) return new W(*c, parent);
    return nullptr;
}

}  // namespace

ControlWidget::FontKey ControlWidget::fontKey() const { return {control_->TextFont(), control_->TextSize()}; }

void ControlWidget::render() {
    if (!control_) return;
    const Control& c = *control_;
    QWidget* w = widget();
    const Control* container = c.Parent();
    const Applied now{QRect(c.Left() - (container ? container->Left() : 0), c.Top() - (container ? container->Top() : 0),
                            c.Width(), c.Height()),
                      c.Enabled(), c.Visible(), c.HelpTag(), fontKey()};
    const bool first = !applied_;
    if (first) w->setObjectName(controlObjectName(c));
    if (first || now.geometry != applied_->geometry) {
        // A fixed size: the layout places every control itself, so a widget
        // whose content changes asks its parent for no new layout.
        w->move(now.geometry.topLeft());
        w->setFixedSize(now.geometry.size());
    }
    if (first || now.enabled != applied_->enabled) w->setEnabled(now.enabled);
    if (first || now.helpTag != applied_->helpTag) w->setToolTip(toolTipFor(now.helpTag));
    if (first || now.font != applied_->font) w->setFont(fontFor(now.font));
    renderOwn();
    if (first || now.visible != applied_->visible) w->setVisible(now.visible);
    applied_ = now;
}

ControlWidget* makeControlWidget(Control& control, QWidget* parent) {
    using Maker = ControlWidget* (*)(Control&, QWidget*);
    static constexpr Maker kMakers[] = {
        make<LabelWidget, Label>,         make<CheckBoxWidget, CheckBox>, make<RadioWidget, RadioButton>,
        make<GroupBoxWidget, GroupBox>,   make<CanvasWidget, Canvas>,     make<ListboxWidget, Listbox>,
        make<BevelWidget, BevelButton>,   make<PushWidget, PushButton>,   make<TextFieldWidget, TextField>,
        make<PopupWidget, PopupMenu>,
    };
    for (Maker maker : kMakers) {
        if (ControlWidget* made = maker(control, parent)) return made;
    }
    return nullptr;
}
