#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/EventLoop.h"
#include "platform/framework/MenuItem.h"
#include "platform/framework/View.h"
#include "platform/framework/Window.h"
#include "platform/services/Platform.h"

class WakeNotifierMBS;

// The registered application object of the framework model. The program's App
// derives from it. It holds the platform and the event loop, the menu bar and
// its handlers, and the registry of open windows.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Registers this object as the application and attaches it to a platform
    // and loop; from here on current() returns it. The views are optional.
    // The platform, loop and views must outlive the application: windows still
    // open when it is destroyed go then, without events, and their timers
    // cancel their calls.
    void attach(Platform& platform, EventLoop& loop, ViewFactory* views = nullptr);
    static Application& current();
    static bool hasCurrent();
    // A number no other application object of this process has; state kept
    // for "the rest of the run" belongs to the application with this serial.
    std::uint64_t serial() const { return serial_; }
    Platform& platform() const { return *platform_; }
    EventLoop& loop() const { return *loop_; }
    ViewFactory* views() const { return views_; }
    // The screen the views draw on has gone: takes every window's view, so
    // that from here on the model tells them nothing and its windows close
    // and go without them, and makes no view from now on. What becomes of
    // the views is the caller's: drawing or destroying one may need that screen.
    std::vector<std::unique_ptr<WindowView>> takeViews();

    // Raises NewDocument as the loop's first event (scheduled at 0 ms), then runs
    // the loop until Quit.
    void run();
    // Raises NewDocument as one event, without running the loop (tests drive the loop).
    void start();
    // Whether NewDocument has been raised: what start-up opens is open.
    bool started() const { return started_; }
    // Each open window, front first, gets CancelClose(true), then Close, and is
    // destroyed (when the current event ends); then the loop ends. A window
    // that answers CancelClose(true) with true stops the quit.
    void Quit();
    bool quitting() const { return quitting_; }

    // --- commands run to their end ---
    // While a shell command runs to its end the loop may turn (the host's
    // windows keep working while a lock waits for the screen locker): the
    // user's keys, clicks and menu choices act meanwhile, and a quit ends
    // the command; the program's scheduled calls wait for its end. Actions
    // from outside the windows may arrive too: the icon menu's commands are
    // dropped meanwhile (CarbonApplicationEventsMBS), and other requests
    // wait for its end through afterCommand.
    bool commandRunning() const { return commandsRunning_ > 0; }
    // Runs `action` now as an event; while a command runs to its end, as an
    // event of its own once it has ended. Never once the application quits.
    void afterCommand(std::function<void()> action);
    // Runs `action` as an event of its own after every call that is due by
    // now, those a command's wait held among them; never once the
    // application quits.
    void afterDueCalls(std::function<void()> action);
    // Brackets a command run to its end (Shell::Execute).
    class CommandScope {
    public:
        CommandScope();
        ~CommandScope();
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        Application* application_;
    };

    // --- menus ---
    MenuBar* menuBar() const { return menuBar_; }
    void setMenuBar(MenuBar* bar);
    void AddMenuHandler(const std::string& itemName, std::function<bool()> handler);
    // Runs an EnableMenuItems round: menus (items with children) are enabled;
    // AutoEnable-false items and separators start disabled; AutoEnable-true
    // items are enabled when a handler is bound for them on the application or
    // the front window, or the framework serves them (the quit item; EditCut,
    // EditCopy, EditPaste, EditClear and EditSelectAll while the front window's
    // focused text field is visible and usable, and EditUndo while that field
    // has a change to undo); then the application's and the front window's
    // EnableMenuItems events run. Views call it before a menu opens.
    void prepareMenus();
    // User entry points: a menu item chosen by Name, or a shortcut pressed
    // ("Cmd+W", letters in either case). Both prepare the menus first and act
    // only on an enabled item: the front window's handler for its Name, else
    // the application's, else the quit item quits and the Edit items act on
    // the focused text field; true when a handler answered true (or the
    // framework served the item).
    bool chooseMenuItem(const std::string& itemName);
    bool pressShortcut(const std::string& shortcut);

    // --- windows ---
    Window* findWindow(const std::string& classFullName) const;
    // Takes a new window, builds it (Window::construct) and returns it.
    Window* openWindow(std::unique_ptr<Window> window);
    // The window in front (the active one, else the last shown visible one); nullptr for none.
    // Hidden windows are never in front.
    Window* frontWindow() const;
    Window* activeWindow() const { return active_; }
    std::vector<Window*> openWindows() const;

    // The application becomes frontmost (FrontmostMBS = true).
    void setFrontmost(bool front);

    // Every user or system event is handled inside one scope; windows closed
    // during it are destroyed when the outermost scope ends. The entry points
    // open their own scope, so a call from outside any event is one by itself.
    // Without a current application a scope does nothing.
    class EventScope {
    public:
        EventScope();
        ~EventScope();
        EventScope(const EventScope&) = delete;
        EventScope& operator=(const EventScope&) = delete;

    private:
        Application* application_;
    };

    // --- events for the program ---
    virtual void Event_NewDocument() {}
    virtual void Event_EnableMenuItems() {}

private:
    friend class Window;
    friend class WakeNotifierMBS;
    // The platform has one wake handler; it raises WakeUp on every notifier
    // alive, so making or dropping one notifier leaves the others' wakes alone.
    void addWakeNotifier(WakeNotifierMBS* notifier);
    void removeWakeNotifier(WakeNotifierMBS* notifier);
    void raiseWakeUp();
    void registerWindow(Window* window);
    // Takes an open window out of the registry; it is destroyed after the event.
    void retire(Window* window);
    void bringToFront(Window* window);
    // After the active window went away: the front-most visible window becomes active.
    void activateFront();
    void endOfEvent();
    bool isBound(const std::string& itemName) const;
    // The front window's focused text field while it is visible and usable.
    TextField* editedField() const;
    bool servedByFramework(const MenuItem& item) const;
    void enableItems(MenuItem& item);
    bool actOn(MenuItem* item);

    std::uint64_t serial_;
    Platform* platform_ = nullptr;
    EventLoop* loop_ = nullptr;
    ViewFactory* views_ = nullptr;
    MenuBar* menuBar_ = nullptr;
    std::map<std::string, std::function<bool()>> menuHandlers_;
    std::vector<std::unique_ptr<Window>> building_;  // being built, not yet registered
    std::vector<std::unique_ptr<Window>> windows_;   // open; the last shown is last
    std::vector<std::unique_ptr<Window>> retired_;   // closed, destroyed after the event
    Window* active_ = nullptr;
    std::vector<WakeNotifierMBS*> wakeNotifiers_;
    int eventDepth_ = 0;
    bool quitting_ = false;
    int commandsRunning_ = 0;
    std::vector<std::function<void()>> afterCommand_;  // waiting for the command's end
    bool started_ = false;
};
