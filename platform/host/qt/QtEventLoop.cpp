#include "platform/host/qt/QtEventLoop.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <utility>

#include "platform/framework/Application.h"
#include "platform/framework/Window.h"
#include "platform/host/qt/QtWindowView.h"

QtEventLoop::QtEventLoop() {
    // Hiding the main window must not end the program: it keeps running from
    // its timer and its tray icon until the application quits.
    QApplication::setQuitOnLastWindowClosed(false);
}

QtEventLoop::~QtEventLoop() {
    for (auto& [id, scheduled] : timers_) delete scheduled.timer;
}

EventLoop::TimerId QtEventLoop::schedule(int milliseconds, std::function<void()> fire) {
    const TimerId id = nextId_++;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id] { this->fire(id); });
    timers_.emplace(id, Scheduled{timer, std::move(fire)});
    timer->start(milliseconds < 0 ? 0 : milliseconds);
    return id;
}

void QtEventLoop::cancel(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second.timer->stop();
    it->second.timer->deleteLater();
    timers_.erase(it);
}

void QtEventLoop::fire(TimerId id) {
    if (held_ > 0) {
        deferred_.push_back(id);
        return;
    }
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    std::function<void()> call = std::move(it->second.fire);
    it->second.timer->deleteLater();
    timers_.erase(it);
    Application::EventScope scope;
    call();
}

void QtEventLoop::hold() { ++held_; }

void QtEventLoop::release() {
    if (held_ == 0 || --held_ > 0) return;
    for (TimerId id : std::exchange(deferred_, {})) {
        auto it = timers_.find(id);
        if (it != timers_.end()) it->second.timer->start(0);  // cancelled meanwhile: nothing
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
    if (!view || quitting_ || !view->showing()) return;
    QEventLoop loop;
    loops_.push_back(&loop);
    view->addModalLoop(&loop);
    loop.exec();
    loops_.pop_back();
}
