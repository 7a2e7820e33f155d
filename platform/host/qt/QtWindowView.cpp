#include "platform/host/qt/QtWindowView.h"

#include <algorithm>
#include <functional>
#include <map>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/framework/Application.h"
#include "platform/framework/GroupBox.h"
#include "platform/framework/PushButton.h"
#include "platform/framework/TextField.h"
#include "platform/framework/Window.h"
#include "platform/host/qt/QtControls.h"
#include "platform/host/qt/QtMenus.h"
#include "platform/host/qt/UserEvent.h"
#include "platform/host/qt/X11Frame.h"
#include "platform/host/qt/X11Title.h"

namespace {

// The window's content area: controls are placed in its coordinates, and a
// click that no control takes is the window's MouseDown.
class ContentWidget : public QWidget {
public:
    ContentWidget(QWidget* parent, Window*& window) : QWidget(parent), window_(window) {
        setObjectName(QStringLiteral("content"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (!window_) return;
        const QPoint at = event->position().toPoint();
        Window* window = window_;
        userEvent([&] { window->mouseDown(at.x(), at.y()); });
    }

private:
    Window*& window_;
};

// The frame's buttons and functions: the window's own. A modal dialog keeps
// its size and cannot be minimised, which would hide the one window the user
// may use while it is up.
FrameButtons buttonsFor(const Window& window) {
    const bool modal = window.FrameKind() == Window::Frame::MovableModal ||
                       window.FrameKind() == Window::Frame::ModalDialog;
    const bool resize = window.Resizeable() && !modal;
    return {window.CloseButton(), window.MinimizeButton() && !modal, window.MaximizeButton() && resize, resize};
}

Qt::WindowFlags flagsFor(const Window& window) {
    Qt::WindowFlags flags;
    switch (window.FrameKind()) {
        case Window::Frame::Document: flags = Qt::Window; break;
        case Window::Frame::MovableModal:
        case Window::Frame::ModalDialog: flags = Qt::Dialog; break;
        case Window::Frame::Floating: flags = Qt::Tool; break;
        case Window::Frame::Plain: return Qt::Window | Qt::FramelessWindowHint;
    }
    const FrameButtons buttons = buttonsFor(window);
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (buttons.close) flags |= Qt::WindowCloseButtonHint;
    if (buttons.minimize) flags |= Qt::WindowMinimizeButtonHint;
    if (buttons.maximize) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

}  // namespace

// The top-level widget of a framework window: an optional menu bar over the
// content area. It hands activation, the close box, the pointer's movement
// and clicks in the background to the window's entry points.
class WindowWidget : public QWidget {
public:
    explicit WindowWidget(Window& window) : window_(&window) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        content_ = new ContentWidget(this, window_);
        layout->addWidget(content_);
        setObjectName(QString::fromStdString(window.classFullName()));
        for (const auto& control : window.controls()) widgetFor(*control);
        renderAll();
        setTabOrder();
        rebuildMenus();
        focusWatch_ = QObject::connect(qApp, &QApplication::focusChanged, this,
                                       [this](QWidget*, QWidget* now) { focusMoved(now); });
    }
    // The base class deletes the controls after this, and the focus leaves a
    // deleted control then: by that time this widget is only a QWidget, so the
    // watch goes first (QObject would drop it only after the children).
    ~WindowWidget() override { QObject::disconnect(focusWatch_); }

    // The model window is going away: nothing is handed on from now on.
    void detach() {
        window_ = nullptr;
        for (auto& [control, shown] : shown_) shown->detach();
        shown_.clear();
    }

    void renderWindow() {
        const Window& w = *window_;
        showTitle();
        const Qt::WindowFlags flags = flagsFor(w);
        if (flags != windowFlags()) whileHidden([&] { setWindowFlags(flags); });
        const Qt::WindowModality modality = w.isModal() ? Qt::ApplicationModal : Qt::NonModal;
        if (modality != windowModality()) whileHidden([&] { setWindowModality(modality); });
        if (buttonsFor(w).resize) {
            content_->setMinimumSize(w.MinWidth(), w.MinHeight());
            content_->setMaximumSize(w.MaxWidth(), w.MaxHeight());
            layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
            if (w.Width() != lastSize_.width() || w.Height() != lastSize_.height())
                resize(w.Width(), w.Height() + menuBarHeight());
        } else {
            content_->setFixedSize(w.Width(), w.Height());
            layout()->setSizeConstraint(QLayout::SetFixedSize);
            // The fixed size is the window's before it is mapped, so the
            // window manager sees minimum = maximum from the start.
            ensurePolished();
            layout()->activate();
        }
        lastSize_ = QSize(w.Width(), w.Height());
        const QPoint place(w.Left(), w.Top());
        if (place != lastPlace_) {
            lastPlace_ = place;
            if (!place.isNull()) move(place);
        }
    }

    void renderControl(Control& control) {
        auto it = shown_.find(&control);
        if (it != shown_.end()) it->second->render();
    }

    void rebuildMenus() {
        if (window_ && window_->FrameKind() == Window::Frame::Document) {
            if (!menuBar_) {
                menuBar_ = new QMenuBar(this);
                static_cast<QVBoxLayout*>(layout())->setMenuBar(menuBar_);
            }
            renderMenuBar(*menuBar_);
        }
        installMenuShortcuts(*this);
    }

    // Places a window that has no place of its own in the middle of the primary screen.
    void placeFirstTime() {
        if (placed_) return;
        placed_ = true;
        if (!lastPlace_.isNull()) return;
        layout()->activate();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }

protected:
    bool event(QEvent* event) override {
        if (window_ && (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)) {
            Window* window = window_;
            const bool active = event->type() == QEvent::WindowActivate;
            userEvent([&] { active ? window->activate() : window->deactivate(); });
        }
        return QWidget::event(event);
    }

    void closeEvent(QCloseEvent* event) override {
        // The window decides: it may hide itself, close, or stay.
        event->ignore();
        if (!window_) return;
        Window* window = window_;
        userEvent([&] { window->closeBox(); });
    }

    // Return and Escape that no control took press the default and cancel
    // buttons. In a window without a cancel button whose controls take no
    // keyboard input at all (only labels and pictures, as an About window),
    // the window is there only to be read, and Escape dismisses it as the
    // close box does. A window with controls to work (the main window) is not
    // sent away by Escape: there it is a key meant for a control or a stray.
    void keyPressEvent(QKeyEvent* event) override {
        const bool isDefault = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const bool isCancel = event->key() == Qt::Key_Escape;
        if (!window_ || !(isDefault || isCancel) || event->modifiers() != Qt::NoModifier) {
            QWidget::keyPressEvent(event);
            return;
        }
        for (const auto& control : window_->controls()) {
            auto* button = dynamic_cast<PushButton*>(control.get());
            if (button && (isDefault ? button->Default() : button->Cancel())) {
                userEvent([&] { button->click(); });
                return;
            }
        }
        if (isCancel && onlyToBeRead()) {
            Window* window = window_;
            userEvent([&] { window->closeBox(); });
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // The native window may be new; it is not mapped yet.
        if (window_) {
            showTitle();
            if (window_->FrameKind() != Window::Frame::Plain) showFrameButtons(*this, buttonsFor(*window_));
        }
        // The pointer's movement is taken from the window itself, once per
        // movement, whichever widget is under the pointer.
        if (QWindow* handle = windowHandle(); handle && !watching_) {
            handle->installEventFilter(this);
            watching_ = true;
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (window_ && watched == windowHandle() && event->type() == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            const QPoint at = content_->mapFrom(this, move->position().toPoint());
            if (move->buttons() == Qt::NoButton && content_->rect().contains(at)) {
                Window* window = window_;
                userEvent([&] { window->moveMouse(at.x(), at.y()); });
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // The model's keyboard focus follows the focus among the window's
    // controls. Focus leaving the window (another window, a menu) leaves the
    // window's focused text field as it is.
    void focusMoved(QWidget* now) {
        if (!window_ || !now || !content_->isAncestorOf(now)) return;
        TextField* field = nullptr;
        for (const auto& [control, shown] : shown_) {
            if (shown->widget() == now) field = dynamic_cast<TextField*>(control);
        }
        Window* window = window_;
        userEvent([&] { field ? field->focus() : window->clearFocus(); });
    }

    // No control of the window can take the keyboard focus.
    bool onlyToBeRead() const {
        return std::none_of(shown_.begin(), shown_.end(), [](const auto& shown) {
            return shown.second->widget()->focusPolicy() != Qt::NoFocus;
        });
    }

    void showTitle() {
        setWindowTitle(QString::fromStdString(window_->Title()));
        if (window_->Title().empty()) showEmptyTitle(*this);
    }

    // Qt takes a window's flags and modality when it is shown.
    void whileHidden(const std::function<void()>& change) {
        const bool wasVisible = isVisible();
        if (wasVisible) hide();
        change();
        if (wasVisible) show();
    }
    int menuBarHeight() const { return menuBar_ ? menuBar_->sizeHint().height() : 0; }

    // The widget of a control, made inside its group box's widget (made first).
    QWidget* widgetFor(Control& control) {
        if (auto it = shown_.find(&control); it != shown_.end()) return it->second->widget();
        QWidget* parent = content_;
        if (Control* container = control.Parent()) {
            if (QWidget* containerWidget = widgetFor(*container)) parent = containerWidget;
        }
        ControlWidget* shown = makeControlWidget(control, parent);
        if (!shown) return nullptr;
        shown_.emplace(&control, shown);
        return shown->widget();
    }

    void renderAll() {
        renderWindow();
        for (const auto& control : window_->controls()) renderControl(*control);
    }

    // Keyboard focus follows the tab index within each container, a group
    // box's controls right after the group box.
    void setTabOrder() {
        std::vector<QWidget*> order;
        appendTabOrder(nullptr, order);
        for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    }
    void appendTabOrder(const Control* container, std::vector<QWidget*>& order) {
        std::vector<Control*> children;
        for (const auto& control : window_->controls()) {
            if (control->Parent() == container && shown_.count(control.get())) children.push_back(control.get());
        }
        std::stable_sort(children.begin(), children.end(),
                         [](const Control* a, const Control* b) { return a->TabIndex() < b->TabIndex(); });
        for (Control* child : children) {
            QWidget* w = shown_.at(child)->widget();
            if (w->focusPolicy() != Qt::NoFocus) order.push_back(w);
            if (dynamic_cast<GroupBox*>(child)) appendTabOrder(child, order);
        }
    }

    Window* window_;
    ContentWidget* content_;
    QMenuBar* menuBar_ = nullptr;
    std::map<Control*, ControlWidget*> shown_;
    QSize lastSize_;
    QPoint lastPlace_;
    bool placed_ = false;
    bool watching_ = false;
    QMetaObject::Connection focusWatch_;
};

QtWindowView::QtWindowView(Window& window) : window_(window) {}

QtWindowView::~QtWindowView() {
    endModalLoops();
    if (widget_) {
        widget_->detach();
        widget_->hide();
        widget_->deleteLater();
    }
}

QWidget* QtWindowView::widget() const { return widget_; }

bool QtWindowView::showing() const { return window_.isOpen() && window_.Visible(); }

void QtWindowView::addModalLoop(QEventLoop* loop) { modalLoops_.emplace_back(loop); }

void QtWindowView::endModalLoops() {
    for (auto& loop : modalLoops_) {
        if (loop) loop->quit();
    }
    modalLoops_.clear();
}

void QtWindowView::windowChanged() {
    if (!showing()) {
        if (widget_) {
            // A closed window hears nothing more, not even the deactivation
            // that hiding its widget makes Qt send.
            if (!window_.isOpen()) widget_->detach();
            widget_->hide();
        }
        endModalLoops();
        return;
    }
    if (widget_ && widget_->isVisible()) {
        widget_->renderWindow();
        return;
    }
    // Going on screen waits for the end of the current event, so the widget
    // appears once, with the flags and modality that event left: a dialog
    // built visible and then shown modally is not mapped, unmapped and mapped
    // again, which can make the window manager lose it.
    if (!showSoon_) showSoon_ = std::make_unique<QObject>();
    QTimer::singleShot(0, showSoon_.get(), [this] { showNow(); });
}

void QtWindowView::showNow() {
    if (!showing() || (widget_ && widget_->isVisible())) return;
    if (!widget_) {
        widget_ = new WindowWidget(window_);
    } else {
        widget_->renderWindow();
    }
    widget_->placeFirstTime();
    widget_->show();
    if (window_.isActive()) activated();
}

void QtWindowView::controlChanged(Control& control) {
    if (widget_) widget_->renderControl(control);
}

void QtWindowView::activated() {
    if (!widget_ || !widget_->isVisible()) return;
    widget_->raise();
    widget_->activateWindow();
}

std::unique_ptr<WindowView> QtViewFactory::createView(Window& window) {
    return std::make_unique<QtWindowView>(window);
}

void QtViewFactory::menuBarChanged(Application&) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* w = dynamic_cast<WindowWidget*>(top)) w->rebuildMenus();
    }
}
