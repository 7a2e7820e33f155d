/*
 * Runs the framework's application. It keeps each window in one list at a time: building_ while it
 * is built, windows_ once registered, and retired_ once closed. windows_ is ordered back to front,
 * so the last window is frontmost, and endOfEvent destroys retired_ when the outermost EventScope
 * ends. attach must come first, since run, Quit and the deferred calls use the platform and loop
 * it stores. CommandScope counts commands running to their end, then releases the actions queued
 * by afterCommand as separate scheduled calls. Each such call first checks serial_ and quitting.
 */
#include "platform/framework/Application.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "platform/framework/TextField.h"
#include "platform/framework/WakeNotifierMBS.h"

namespace {

// Set by attach and cleared only by the destructor of the application it names; current() throws
// while it is null.
Application* currentApplication = nullptr;

// The Edit items the framework serves itself, on the front window's focused text field.
struct EditCommand {
    const char* item;
    void (TextField::*act)();
};
constexpr EditCommand kEditCommands[] = {
    {"EditUndo", &TextField::undo},
    {"EditCut", &TextField::cut},
    {"EditCopy", &TextField::copy},
    {"EditPaste", &TextField::paste},
    {"EditClear", &TextField::deleteSelection},
    {"EditSelectAll", &TextField::selectAll},
};

const EditCommand* editCommand(const std::string& itemName) {
    for (const EditCommand& command : kEditCommands) {
        if (itemName == command.item) return &command;
    }
    return nullptr;
}

// Applies toupper byte by byte, so a shortcut typed as q matches an item whose shortcut is Q.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Searches depth first, checking the item before its children, and the first match wins; the
// shortcut passed in is already upper case.
MenuItem* findByShortcut(MenuItem& item, const std::string& shortcut) {
    if (!item.KeyboardShortcut().empty() && upper(item.KeyboardShortcut()) == shortcut) return &item;
    for (const auto& child : item.children()) {
        if (MenuItem* found = findByShortcut(*child, shortcut)) return found;
    }
    return nullptr;
}

template <class Pointer>
auto findOwned(std::vector<std::unique_ptr<Pointer>>& list, const Pointer* raw) {
    return std::find_if(list.begin(), list.end(), [raw](const auto& p) { return p.get() == raw; });
}

}  // namespace

// Each application gets a new serial, so a scheduled call that outlives its application finds a
// different serial on whatever is current and does nothing.
Application::Application() {
    static std::uint64_t lastSerial = 0;
    serial_ = ++lastSerial;
}

Application::~Application() {
    // Windows still open at the end go without events; they may still reach
    // the application while they are destroyed.
    retired_.clear();
    windows_.clear();
    building_.clear();
    active_ = nullptr;
    // Clears the platform's wake handler, which captures this, so the platform must still be alive
    // here.
    if (!wakeNotifiers_.empty()) platform_->wake.onWake({});
    if (currentApplication == this) currentApplication = nullptr;
}

void Application::attach(Platform& platform, EventLoop& loop, ViewFactory* views) {
    platform_ = &platform;
    loop_ = &loop;
    views_ = views;
    currentApplication = this;
    // A menu bar set before attach is reported to the view factory now.
    if (views_ != nullptr && menuBar_ != nullptr) views_->menuBarChanged(*this);
}

std::vector<std::unique_ptr<WindowView>> Application::takeViews() {
    // Nulled first, so windows registered from now on get no view.
    views_ = nullptr;
    std::vector<std::unique_ptr<WindowView>> taken;
    for (auto* windows : {&building_, &windows_, &retired_}) {
        for (const auto& window : *windows) {
            if (auto view = window->takeView()) taken.push_back(std::move(view));
        }
    }
    return taken;
}

Application& Application::current() {
    if (currentApplication == nullptr) throw std::logic_error("no application is attached");
    return *currentApplication;
}

bool Application::hasCurrent() { return currentApplication != nullptr; }

void Application::run() {
    // Starting the document is scheduled as the first call, so it runs once the loop does.
    loop_->schedule(0, [this] {
        EventScope scope;
        started_ = true;
        Event_NewDocument();
    });
    loop_->run();
}

void Application::start() {
    EventScope scope;
    started_ = true;
    Event_NewDocument();
}

void Application::Quit() {
    EventScope scope;
    quitting_ = true;
    // A copy, since closing moves windows out of windows_, reversed so that the frontmost closes
    // first. A window that refuses cancels the whole quit and leaves the loop running.
    std::vector<Window*> frontFirst = openWindows();
    std::reverse(frontFirst.begin(), frontFirst.end());
    for (Window* window : frontFirst) {
        if (!window->isOpen()) continue;  // closed by another window's handler
        if (!window->closeFor(true)) {
            quitting_ = false;
            return;
        }
    }
    loop_->quit();
}

// --- commands run to their end ---

void Application::afterCommand(std::function<void()> action) {
    if (quitting_ || !action) return;
    // While a command runs to its end, the action waits for the last CommandScope to end;
    // otherwise it runs now as an event of its own.
    if (commandRunning()) {
        afterCommand_.push_back(std::move(action));
        return;
    }
    EventScope scope;
    action();
}

void Application::afterDueCalls(std::function<void()> action) {
    if (quitting_ || !action) return;
    // Calls fall due in order, so one scheduled now comes after all that are due.
    loop_->schedule(0, [serial = serial_, action = std::move(action)] {
        if (!hasCurrent() || current().serial() != serial || current().quitting()) return;
        EventScope scope;
        action();
    });
}

Application::CommandScope::CommandScope() : application_(currentApplication) {
    if (application_ != nullptr) ++application_->commandsRunning_;
}

Application::CommandScope::~CommandScope() {
    // Only the outermost scope's end releases actions. std::exchange empties the queue before
    // scheduling, so actions queued later start a new list.
    if (application_ == nullptr || --application_->commandsRunning_ > 0) return;
    // Each waiting action as an event of its own, after the one that ran the
    // command; one that finds the application gone or quitting does nothing.
    for (std::function<void()>& action : std::exchange(application_->afterCommand_, {})) {
        application_->loop_->schedule(0, [serial = application_->serial_, action = std::move(action)] {
            if (!hasCurrent() || current().serial() != serial || current().quitting()) return;
            EventScope scope;
            action();
        });
    }
}

// --- menus ---

void Application::setMenuBar(MenuBar* bar) {
    menuBar_ = bar;
    if (views_ != nullptr) views_->menuBarChanged(*this);
}

void Application::AddMenuHandler(const std::string& itemName, std::function<bool()> handler) {
    menuHandlers_[itemName] = std::move(handler);
}

bool Application::isBound(const std::string& itemName) const {
    Window* front = frontWindow();
    if (front != nullptr && front->menuHandler(itemName) != nullptr) return true;
    auto found = menuHandlers_.find(itemName);
    // A handler registered as an empty function leaves the item unbound.
    return found != menuHandlers_.end() && found->second;
}

TextField* Application::editedField() const {
    Window* front = frontWindow();
    TextField* field = front == nullptr ? nullptr : front->focusedTextField();
    // A hidden or unusable focused field counts as no field, which turns the Edit items off.
    return field != nullptr && field->Visible() && field->usable() ? field : nullptr;
}

bool Application::servedByFramework(const MenuItem& item) const {
    if (item.kind() == MenuItem::Kind::Quit) return true;
    const EditCommand* command = editCommand(item.Name());
    TextField* field = command == nullptr ? nullptr : editedField();
    // Quit is always served. An Edit item is served only with an edited field, and Undo only when
    // that field can undo.
    return field != nullptr && (command->act != &TextField::undo || field->canUndo());
}

void Application::enableItems(MenuItem& item) {
    // Parents are always enabled and walked. Separators and items without AutoEnable are turned
    // off, which the Event_EnableMenuItems calls that follow may still change.
    if (!item.children().empty()) {
        item.setEnabled(true);
        for (const auto& child : item.children()) enableItems(*child);
    } else if (item.isSeparator() || !item.AutoEnable()) {
        item.setEnabled(false);
    } else {
        item.setEnabled(isBound(item.Name()) || servedByFramework(item));
    }
}

void Application::prepareMenus() {
    if (menuBar_ == nullptr) return;
    EventScope scope;
    enableItems(*menuBar_);
    Event_EnableMenuItems();
    // The front window's handler runs after the application's, so it has the last word.
    if (Window* front = frontWindow()) front->Event_EnableMenuItems();
}

bool Application::chooseMenuItem(const std::string& itemName) {
    EventScope scope;
    prepareMenus();
    return actOn(menuBar_ == nullptr ? nullptr : menuBar_->find(itemName));
}

bool Application::pressShortcut(const std::string& shortcut) {
    EventScope scope;
    prepareMenus();
    return actOn(menuBar_ == nullptr ? nullptr : findByShortcut(*menuBar_, upper(shortcut)));
}

bool Application::actOn(MenuItem* item) {
    // Dispatch order is the front window's handler, then the application's, then Quit, then an
    // Edit command on the edited field; the first that applies answers.
    if (item == nullptr || !item->Enabled() || !item->children().empty() || item->isSeparator()) return false;
    // Copies: a handler may rebind or close its window.
    if (Window* front = frontWindow()) {
        if (const std::function<bool()>* handler = front->menuHandler(item->Name())) {
            std::function<bool()> call = *handler;
            return call();
        }
    }
    auto found = menuHandlers_.find(item->Name());
    if (found != menuHandlers_.end() && found->second) {
        std::function<bool()> call = found->second;
        return call();
    }
    if (item->kind() == MenuItem::Kind::Quit) {
        Quit();
        return true;
    }
    const EditCommand* command = editCommand(item->Name());
    if (TextField* field = command == nullptr ? nullptr : editedField()) {
        (field->*command->act)();
        return true;
    }
    return false;
}

// --- windows ---

Window* Application::findWindow(const std::string& classFullName) const {
    for (const auto& window : windows_) {
        if (window->classFullName() == classFullName) return window.get();
    }
    return nullptr;
}

Window* Application::openWindow(std::unique_ptr<Window> window) {
    EventScope scope;
    Window* raw = window.get();
    building_.push_back(std::move(window));
    raw->construct();
    return raw;
}

void Application::registerWindow(Window* window) {
    // Only a window still in building_ can register. It then joins windows_ at the end, the front,
    // and gets a view if a factory is attached.
    auto found = findOwned(building_, window);
    if (found == building_.end()) throw std::logic_error("a window is built through Application::openWindow");
    windows_.push_back(std::move(*found));
    building_.erase(found);
    window->open_ = true;
    if (views_ != nullptr) window->setView(views_->createView(*window));
}

void Application::retire(Window* window) {
    auto found = findOwned(windows_, window);
    if (found == windows_.end()) return;
    // The window is not destroyed yet: it waits in retired_ until the outermost event ends, so a
    // window closing during its own event is not destroyed under it. An active window hands
    // activation on to the frontmost visible one.
    retired_.push_back(std::move(*found));
    windows_.erase(found);
    if (active_ == window) {
        active_ = nullptr;
        activateFront();
    }
}

void Application::bringToFront(Window* window) {
    auto found = findOwned(windows_, window);
    if (found == windows_.end()) return;
    // Moves the window to the end, the front: in [A, B, C], bringing A forward gives [B, C, A].
    std::rotate(found, found + 1, windows_.end());
}

void Application::activateFront() {
    // Does nothing while quitting or while some window is active.
    if (quitting_ || active_ != nullptr) return;
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if ((*it)->Visible()) {
            (*it)->activate();
            return;
        }
    }
}

Window* Application::frontWindow() const {
    // Returns the active window if any, else the frontmost visible one; null when no window is
    // visible.
    if (active_ != nullptr) return active_;
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if ((*it)->Visible()) return it->get();
    }
    return nullptr;
}

std::vector<Window*> Application::openWindows() const {
    std::vector<Window*> open;
    for (const auto& window : windows_) open.push_back(window.get());
    return open;
}

void Application::setFrontmost(bool front) {
    // Only bringing forward is passed on; false does nothing.
    if (front) platform_->desktop.bringToFront();
}

// --- wake notifiers ---

void Application::addWakeNotifier(WakeNotifierMBS* notifier) {
    // The platform handler is installed with the first notifier and cleared with the last.
    if (wakeNotifiers_.empty()) platform_->wake.onWake([this] { raiseWakeUp(); });
    wakeNotifiers_.push_back(notifier);
}

void Application::removeWakeNotifier(WakeNotifierMBS* notifier) {
    if (std::erase(wakeNotifiers_, notifier) != 0 && wakeNotifiers_.empty()) platform_->wake.onWake({});
}

void Application::raiseWakeUp() {
    EventScope scope;
    // A handler may make or drop notifiers; those dropped meanwhile get no call.
    const std::vector<WakeNotifierMBS*> notifiers = wakeNotifiers_;
    for (WakeNotifierMBS* notifier : notifiers) {
        const bool alive = std::find(wakeNotifiers_.begin(), wakeNotifiers_.end(), notifier) != wakeNotifiers_.end();
        if (alive && notifier->CallEvents()) notifier->Event_WakeUp();
    }
}

// --- events ---

Application::EventScope::EventScope() : application_(currentApplication) {
    // Binds to whichever application is current when opened, so its end reaches that one; with
    // none attached, the scope does nothing.
    if (application_ != nullptr) ++application_->eventDepth_;
}

Application::EventScope::~EventScope() {
    if (application_ == nullptr) return;
    // Only the outermost scope's end destroys retired windows.
    if (--application_->eventDepth_ == 0) application_->endOfEvent();
}

void Application::endOfEvent() {
    // Destroying a window may close others; keep going until none is left.
    // The depth guards against scopes opened by the destructors themselves.
    ++eventDepth_;
    while (!retired_.empty()) {
        // The list is moved out before destroying, so windows retired by those destructors land in
        // a fresh retired_ and are caught by the next pass.
        std::vector<std::unique_ptr<Window>> batch = std::move(retired_);
        retired_.clear();
        batch.clear();
    }
    --eventDepth_;
}
