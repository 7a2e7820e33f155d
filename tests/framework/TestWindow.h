/*
 * Declares the windows, application and fixture that the framework tests share. TestWindow builds
 * one control of each kind. TestWindow, OtherWindow and TestApp each append the events they
 * receive to an EventLog as prefixed strings, so a test can compare the exact order of events. The
 * window classes hold their log pointers as statics, so FrameworkTest must set them before any
 * window is built and clear them before its own log goes away. Tests read and empty the log with
 * take(), and reach the single TestWindow instance through testWindow().
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/fake/FakePlatform.h"
#include "platform/framework/Application.h"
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
#include "platform/framework/Timer.h"
#include "platform/framework/WindowInstance.h"

// What the test windows and the application saw, in order.
using EventLog = std::vector<std::string>;

// A window with one control of every kind, recording its events. Layout shows
// it unless `showWhenBuilt` says otherwise at construction.
class TestWindow : public Window {
public:
    static constexpr const char* kClassFullName = "TestWindow.TestWindow";
    // Shared by every TestWindow; while it is null, record() drops each event.
    static inline EventLog* log = nullptr;
    // Raised in the constructor and lowered in the destructor, so a test can tell a window that is
    // really destroyed from one that has only left the registry.
    static inline int alive = 0;
    // Static, so a value set by one test would outlive it; the fixture sets it back to true for
    // each test.
    static inline bool showWhenBuilt = true;
    // Answers of the window's events, set by tests.
    bool cancelClose = false;

    TestWindow() { ++alive; }
    ~TestWindow() override { --alive; }
    std::string classFullName() const override { return kClassFullName; }

    void Layout() override {
        record("Layout");
        setTitle("Test");
        setVisible(showWhenBuilt);
    }
    void CreateControls() override {
        record("CreateControls");
        group = addControl<GroupBox>("Group");
        for (int i = 0; i < 4; ++i) {
            // The four corners share the name "Corner" and differ only by the indexes 0 to 3,
            // which corner(i) uses to find them again.
            RadioButton* corner = addControl<RadioButton>("Corner", i);
            corner->setParent(group);
            // The corner toggle: a click on the corner that is on turns it off.
            corner->onMouseDown = [this, corner](int, int) {
                record("Corner" + std::to_string(corner->Index()) + ".MouseDown");
                // A corner that is off is left alone here, and false is returned whether or not
                // the value changed.
                if (corner->Value()) corner->setValue(false);
                return false;
            };
            corner->onAction = [this, corner] { record("Corner" + std::to_string(corner->Index()) + ".Action"); };
        }
        on = addControl<RadioButton>("On");
        off = addControl<RadioButton>("Off");
        on->onAction = [this] { record("On.Action"); };
        off->onAction = [this] { record("Off.Action"); };
        label = addControl<Label>("Status");
        label->onOpen = [this] { record("Status.Open"); };
        label->onMouseEnter = [this] { record("Status.MouseEnter"); };
        check = addControl<CheckBox>("Check");
        check->onOpen = [this] { record("Check.Open"); };
        check->onAction = [this] { record("Check.Action"); };
        canvas = addControl<Canvas>("Picture");
        canvas->setParent(group);
        list = addControl<Listbox>("List");
        // The change is logged with the selected index, so choosing row 0 logs "List.Change 0".
        list->onChange = [this] { record("List.Change " + std::to_string(list->ListIndex())); };
        bevel = addControl<BevelButton>("Add");
        bevel->setHasMenu(true);
        bevel->AddRow("Finder");
        bevel->AddRow("Mail");
        // MenuValue() is logged so a test can see which of the two rows, Finder or Mail, was
        // chosen.
        bevel->onAction = [this] { record("Add.Action " + std::to_string(bevel->MenuValue())); };
        okButton = addControl<PushButton>("OK");
        okButton->setDefault(true);
        okButton->onAction = [this] { record("OK.Action"); };
        cancelButton = addControl<PushButton>("Cancel");
        cancelButton->setCancel(true);
        cancelButton->onAction = [this] { record("Cancel.Action"); };
        field = addControl<TextField>("Hours");
        // Only digits and editing keys.
        field->onKeyDown = [this](const std::string& key) {
            record("Hours.KeyDown");
            // True only for a single printable character that is neither a digit nor DEL: "a"
            // gives true, "5" gives false, and any key name longer than one character gives false.
            return key.size() == 1 && key[0] >= ' ' && (key[0] < '0' || key[0] > '9') && key[0] != 0x7F;
        };
        choice = addControl<PopupMenu>("Choice");
        choice->AddRow("Suspend");
        choice->AddRow("Shut Down");
        choice->onChange = [this] { record("Choice.Change " + std::to_string(choice->ListIndex())); };
        timer = addControl<Timer>("Tick");
        // Mode() is read inside the action, so a fire-once timer logs "mode 0": it is already off
        // when its action runs.
        timer->onAction = [this] { record("Tick.Action mode " + std::to_string(timer->Mode())); };
    }
    void AddMenuHandlers() override {
        record("AddMenuHandlers");
        AddMenuHandler("FileClose", [this] {
            record("FileClose");
            Close();
            return true;
        });
    }
    void Event_Open() override { record("Open"); }
    void Event_Activate() override { record("Activate"); }
    void Event_Deactivate() override { record("Deactivate"); }
    // Logs whether the close comes from an application quit, then answers with cancelClose; true
    // keeps the window open.
    bool Event_CancelClose(bool appQuitting) override {
        record(std::string("CancelClose ") + (appQuitting ? "true" : "false"));
        return cancelClose;
    }
    void Event_Close() override { record("Close"); }
    void Event_MouseMove(int x, int y) override { record("MouseMove " + std::to_string(x) + "," + std::to_string(y)); }
    void Event_EnableMenuItems() override { record("EnableMenuItems"); }
    bool Event_MouseDown(int x, int y) override {
        record("MouseDown " + std::to_string(x) + "," + std::to_string(y));
        return false;
    }

    // Finds the corner by name and index on each call instead of keeping the pointers.
    RadioButton* corner(int i) const { return findControl<RadioButton>("Corner", i); }

    // These pointers are set in CreateControls and stay null until it runs.
    GroupBox* group = nullptr;
    RadioButton* on = nullptr;
    RadioButton* off = nullptr;
    Label* label = nullptr;
    CheckBox* check = nullptr;
    Canvas* canvas = nullptr;
    Listbox* list = nullptr;
    BevelButton* bevel = nullptr;
    PushButton* okButton = nullptr;
    PushButton* cancelButton = nullptr;
    TextField* field = nullptr;
    PopupMenu* choice = nullptr;
    Timer* timer = nullptr;

private:
    // Every entry gets the prefix "Test:", which the tests match against, as firings() does with
    // "Test:Tick.Action".
    void record(const std::string& what) {
        if (log != nullptr) log->push_back("Test:" + what);
    }
};

// A second, plain window class.
class OtherWindow : public Window {
public:
    static constexpr const char* kClassFullName = "OtherWindow.OtherWindow";
    static inline EventLog* log = nullptr;
    std::string classFullName() const override { return kClassFullName; }
    // Always shown, so building it takes activation away from a visible TestWindow.
    void Layout() override { setVisible(true); }
    void Event_Activate() override { record("Activate"); }
    void Event_Deactivate() override { record("Deactivate"); }

private:
    void record(const std::string& what) {
        // Entries get the prefix "Other:", which keeps them apart from TestWindow's in the shared
        // log.
        if (log != nullptr) log->push_back("Other:" + what);
    }
};

class TestApp : public Application {
public:
    // Points at the fixture's log; while it is null, nothing is recorded.
    EventLog* log = nullptr;
    void Event_NewDocument() override { if (log) log->push_back("App:NewDocument"); }
    void Event_EnableMenuItems() override {
        if (log) log->push_back("App:EnableMenuItems");
        // The hook runs after the log entry, and only when a test has set one.
        if (onEnableMenuItems) onEnableMenuItems();
    }
    std::function<void()> onEnableMenuItems;
};

// The fake platform, an attached application and a log the windows write to.
class FrameworkTest : public ::testing::Test {
protected:
    // Resets showWhenBuilt because a test that sets it to false would otherwise leave it false for
    // the tests that follow.
    FrameworkTest() {
        fake.attach(app);
        app.log = &log;
        TestWindow::log = &log;
        TestWindow::showWhenBuilt = true;
        OtherWindow::log = &log;
    }
    // Clears the static pointers so they never refer to this fixture's log once it is gone. The
    // members are destroyed after this body runs, so any window event raised while they are torn
    // down finds a null log.
    ~FrameworkTest() override {
        TestWindow::log = nullptr;
        OtherWindow::log = nullptr;
    }
    TestWindow* testWindow() { return windowInstance<TestWindow>(); }
    // The log since the last call.
    EventLog take() {
        EventLog taken;
        // Swapping moves the entries out and leaves log empty, so the next take() starts from this
        // point.
        taken.swap(log);
        return taken;
    }

    FakePlatform fake;
    TestApp app;
    EventLog log;
};
