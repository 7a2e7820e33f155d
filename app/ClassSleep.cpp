/*
 * Locks the desktop after any wake that App.doSleep did not cause, then clears AppCalledSleep for
 * the next sleep.
 */
#include "app/ClassSleep.h"

#include "app/App.h"

void ClassSleep::Event_WakeUp() {
    App& app = *App::instance();
    if (app.AppCalledSleep == 0) app.doLockDesktop();
    app.AppCalledSleep = 0;
}
