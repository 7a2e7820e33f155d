#include "platform/host/qt/QtEventLoop.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <utility>

#include "platform/framework/Application.h"
#include "platform/framework/Window.h"
#include "platform/host/qt/QtWindowView.h"
#include "platform/host/qt/UserEvent.h"

QtEventLoop::QtEventLoop() {
    // Hiding the main window must not end the program: it keeps running from
    // its timer and its tray icon until the application quits.
    QApplication::setQuitOnLastWindowClosed(false);
}

QtEventLoop::~QtEventLoop() = default;

EventLoop::TimerId QtEventLoop::schedule(int milliseconds, std::function<void()> fire) {
    Slot* slot = find(0);
    if (!slot) {
        slots_.push_back(std::make_unique<Slot>());
        slot = slots_.back().get();
        slot->timer.setSingleShot(true);
        slot->timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&slot->timer, &QTimer::timeout, &slot->timer, [this, slot] { this->fire(*slot); });
    }
    slot->id = nextId_++;
    slot->fire = std::move(fire);
    slot->timer.start(milliseconds < 0 ? 0 : milliseconds);
    return slot->id;
}

void QtEventLoop::cancel(TimerId id) {
    Slot* slot = id == 0 ? nullptr : find(id);
    if (!slot) return;
    slot->timer.stop();
    slot->id = 0;
    slot->fire = nullptr;
}

std::size_t QtEventLoop::pending() const {
    std::size_t count = 0;
    for (const auto& slot : slots_) count += slot->id != 0;
    return count;
}

QtEventLoop::Slot* QtEventLoop::find(TimerId id) const {
    for (const auto& slot : slots_) {
        if (slot->id == id) return slot.get();
    }
    return nullptr;
}

void QtEventLoop::fire(Slot& slot) {
    if (slot.id == 0) return;
    if (held_ > 0) {
        deferred_.push_back(slot.id);
        return;
    }
    // Free the timer first: the call may schedule again (a repeating timer
    // re-arms before its Action) and so reuse it.
    std::function<void()> call = std::move(slot.fire);
    slot.fire = nullptr;
    slot.id = 0;
    ProgramEvent event;
    Application::EventScope scope;
    call();
}

void QtEventLoop::hold() { ++held_; }

void QtEventLoop::release() {
    if (held_ == 0 || --held_ > 0) return;
    // After a quit the program's calls stay held: it has ended.
    if (quitting_) return;
    for (TimerId id : std::exchange(deferred_, {})) {
        if (Slot* slot = find(id)) slot->timer.start(0);  // cancelled meanwhile: nothing
    }
}

void QtEventLoop::run() {
    if (quitting_) return;
    QEventLoop loop;
    loops_.push_back(&loop);
    loop.exec();
    loops_.pop_back();
}

void QtEventLoop::quit() {
    quitting_ = true;
    for (auto& loop : loops_) {
        if (loop) loop->quit();
    }
}

void QtEventLoop::runModal(Window& window) {
    auto* view = dynamic_cast<QtWindowView*>(window.view());
    // Without a view of ours there is nothing on the screen to wait for.
    if (!view || !view->showing()) return;
    runNested([view](QEventLoop& loop) { view->addModalLoop(&loop); });
}

void QtEventLoop::runDialog(QDialog& dialog) {
    // Not QDialog::exec: its own loop would not end when the program quits.
    runNested([&dialog](QEventLoop& loop) {
        QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
    });
}

void QtEventLoop::runCommandWait(const std::function<void(QEventLoop&)>& arrange) {
    hold();
    runNested(arrange);
    release();
}

void QtEventLoop::runNested(const std::function<void(QEventLoop&)>& arrange, QEventLoop::ProcessEventsFlags flags) {
    if (quitting_) return;
    QEventLoop loop;
    arrange(loop);
    loops_.push_back(&loop);
    loop.exec(flags);
    loops_.pop_back();
}
