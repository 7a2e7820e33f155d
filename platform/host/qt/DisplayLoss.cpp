#include "platform/host/qt/DisplayLoss.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include <QGuiApplication>
#include <QLoggingCategory>

#include "platform/framework/Application.h"
#include "platform/host/linux/ExitDeadline.h"

namespace {

QtMessageHandler previousHandler = nullptr;
QLoggingCategory::CategoryFilter previousFilter = nullptr;
std::thread::id uiThread;
bool lost = false;
// Whether the user's logging rules let Qt's plain warnings through.
std::atomic<bool> warningsShown{true};

bool isDefault(const char* category) { return category != nullptr && std::strcmp(category, "default") == 0; }

// Qt's word that the display has gone is a plain warning: it must reach the
// handler even where the user's rules switch such warnings off, and is then
// heard here without being printed.
void filterCategory(QLoggingCategory* category) {
    if (previousFilter != nullptr) previousFilter(category);
    if (!isDefault(category->categoryName())) return;
    warningsShown = category->isWarningEnabled();
    category->setEnabled(QtWarningMsg, true);
}

// Qt's own connection to the display has failed, for good: xcb knows no way back.
bool displayGone() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection != nullptr && xcb_connection_has_error(connection) != 0;
}

void endWithoutDisplay() {
    lost = true;
    Application* app = Application::hasCurrent() ? &Application::current() : nullptr;
    if (app != nullptr) {
        // Kept, never drawn nor destroyed: both would need the display.
        for (auto& view : app->takeViews()) (void)view.release();
        if (app->quitting()) {
            // The quit under way saves and ends the process as it would have;
            // should Qt end it now, its teardown still has the deadline.
            armExitDeadline(DisplayLoss::kDisplayLostStatus);
            return;
        }
    }
    std::fputs("slumbrix: the X display has gone: Slumbrix quits\n", stderr);
    // The process ends inside this event, so what the quit closes is never
    // torn down: nothing of the teardown can work without the display, and
    // Qt ends the process this moment anyway. Ended here, inside no exit().
    Application::EventScope scope;
    if (app != nullptr && app->started()) app->Quit();
    std::fflush(nullptr);
    _exit(DisplayLoss::kDisplayLostStatus);
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool silenced = type == QtWarningMsg && isDefault(context.category) && !warningsShown;
    if (previousHandler != nullptr && !silenced) previousHandler(type, context, message);
    if (!lost && std::this_thread::get_id() == uiThread && displayGone()) endWithoutDisplay();
}

}  // namespace

DisplayLoss::DisplayLoss() {
    uiThread = std::this_thread::get_id();
    previousHandler = qInstallMessageHandler(onMessage);
    previousFilter = QLoggingCategory::installFilter(filterCategory);
}

DisplayLoss::~DisplayLoss() {
    QLoggingCategory::installFilter(previousFilter);
    qInstallMessageHandler(previousHandler);
}
