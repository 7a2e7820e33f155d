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
QFont fontFor(const Control& control) {
    QFont font = QApplication::font();
    if (control.TextFont() != "System" && !control.TextFont().empty())
        font.setFamily(QString::fromStdString(control.TextFont()));
    if (control.TextSize() > 0)
        font.setPixelSize(control.TextSize());
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF());
    else
        font.setPixelSize(font.pixelSize());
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

class LabelWidget : public Shown<QLabel, Label> {
public:
    using Shown::Shown;

protected:
    void renderOwn() override {
        const Label& label = *model();
        setTextFormat(Qt::PlainText);
        setText(QString::fromStdString(label.Text()));
        QFont f = font();
        f.setUnderline(label.Underline());
        f.setBold(label.Bold());
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, QColor::fromRgb(label.TextColor()));
        setPalette(p);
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
    void renderOwn() override { update(); }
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
// it at once, its rows read from the model as it opens.
class BevelWidget : public Shown<QToolButton, BevelButton> {
public:
    BevelWidget(BevelButton& control, QWidget* parent) : Shown(control, parent), menu_(new QMenu(this)) {
        setFocusPolicy(Qt::NoFocus);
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

// Every key goes to the model's text field, whose key filter may refuse it;
// the widget only shows the field's text. Shortcuts with Ctrl, Alt or Meta
// stay the menus'; Tab moves the focus.
class TextFieldWidget : public Shown<QLineEdit, TextField> {
public:
    TextFieldWidget(TextField& control, QWidget* parent) : Shown(control, parent) {
        setContextMenuPolicy(Qt::NoContextMenu);
        setAcceptDrops(false);
        setDragEnabled(false);
        // Nothing may edit the text behind the model's back; should anything
        // slip through, the model's text is put back.
        QObject::connect(this, &QLineEdit::textEdited, this, [this] {
            if (model()) setText(QString::fromStdString(model()->Text()));
        });
    }

protected:
    void renderOwn() override {
        const QString text = QString::fromStdString(model()->Text());
        if (this->text() != text) setText(text);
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
        const std::string key = keyText(*event);
        if (key.empty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            event->ignore();
            return;
        }
        act([&key](TextField& f) { f.typeKey(key); });
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        const QString committed = event->commitString();
        for (int i = 0; i < committed.size(); ++i) {
            const std::string key = QString(committed[i]).toStdString();
            act([&key](TextField& f) { f.typeKey(key); });
        }
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::MiddleButton) return;  // no pasting of the X selection
        QLineEdit::mouseReleaseEvent(event);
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

void ControlWidget::render() {
    if (!control_) return;
    const Control& c = *control_;
    QWidget* w = widget();
    const Control* container = c.Parent();
    const int left = c.Left() - (container ? container->Left() : 0);
    const int top = c.Top() - (container ? container->Top() : 0);
    w->setObjectName(controlObjectName(c));
    w->setGeometry(left, top, c.Width(), c.Height());
    w->setEnabled(c.Enabled());
    w->setToolTip(toolTipFor(c.HelpTag()));
    w->setFont(fontFor(c));
    renderOwn();
    w->setVisible(c.Visible());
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
