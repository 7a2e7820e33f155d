/*
 * Starts and ends the program: Startup creates the App, gives it the MenuBar1 bar, attaches it to
 * the platform and then binds the menu commands, and Main runs the loop and tears down afterwards.
 * The App is owned by a function-local static here, while App::instance reaches it through the
 * framework's current application, so handlers can be bound only after NewAppInstance has attached
 * it.
 */
#include "app/Startup.h"

#include <iterator>
#include <memory>

#include "app/App.h"
#include "app/MenuBar1.h"

namespace {

std::unique_ptr<App>& theApp() {
    static std::unique_ptr<App> app;
    return app;
}

struct Binding {
    const char* itemName;
    bool (App::*handler)();
};

// Each item name must match a Name in MenuBar1's tables for its handler to be reached.
constexpr Binding kBindings[] = {
    {"EditPreferences", &App::EditPreferences_Action},
    {"FileShowSlumbrixWindow", &App::FileShowSlumbrixWindow_Action},
    {"EditAboutSlumbrix", &App::EditAboutSlumbrix_Action},
    {"HelpSlumbrixHelp", &App::HelpSlumbrixHelp_Action},
    {"EditFollwusonTwitter", &App::EditFollwusonTwitter_Action},
    {"EditVisitQuillmere", &App::EditVisitQuillmere_Action},
    {"SleepDisableSleep", &App::SleepDisableSleep_Action},
    {"SleepResumeSleep", &App::SleepResumeSleep_Action},
    {"SleepSuspendSleepfor30minutes", &App::SleepSuspendSleepfor30minutes_Action},
    {"SleepSuspendSleepfor1hour", &App::SleepSuspendSleepfor1hour_Action},
    {"SleepSuspendSleepfor2hours", &App::SleepSuspendSleepfor2hours_Action},
    {"SleepSuspendSleepfor6hours", &App::SleepSuspendSleepfor6hours_Action},
    {"SleepSleepNow", &App::SleepSleepNow_Action},
    {"SleepCustom", &App::SleepCustom_Action},
};

}  // namespace

int Main(Platform& platform, EventLoop& loop, ViewFactory* views) {
    Startup(platform, loop, views);
    App::instance()->run();
    EndAppInstance();
    return 0;
}

void Startup(Platform& platform, EventLoop& loop, ViewFactory* views) {
    InitFileTypes();
    NewAppInstance(platform, loop, views);
    ApplicationAddMenuHandlers();
}

void InitFileTypes() {}

App* NewAppInstance(Platform& platform, EventLoop& loop, ViewFactory* views) {
    theApp() = std::make_unique<App>();
    App* app = theApp().get();
    // The bar is set before attach, so the application already has its menus when it is attached.
    app->setMenuBar(MenuBar1::instance());
    app->attach(platform, loop, views);
    return app;
}

void ApplicationAddMenuHandlers() {
    App* app = App::instance();
    for (const Binding& binding : kBindings) {
        auto handler = binding.handler;
        // Each handler keeps the application pointer and the member pointer, calling the bound App
        // method on the object NewAppInstance made.
        app->AddMenuHandler(binding.itemName, [app, handler] { return (app->*handler)(); });
    }
}

void EndAppInstance() {
    // The application is released before the menu bar it was given.
    theApp().reset();
    MenuBar1::releaseInstance();
}
