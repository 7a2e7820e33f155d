/*
 * Checks how the application prepares and chooses menu items on a small bar built by `addItem`.
 * `prepareMenus` resets items whose auto-enable is off to disabled, enables items with auto-enable
 * on when a handler is bound for them, and then calls EnableMenuItems on the application and then
 * the front window. `chooseMenuItem` and `pressShortcut` prepare the menus first, then act only on
 * an enabled item, asking the front window's handler before the application's.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/framework/TestWindow.h"

using ::testing::ElementsAre;

namespace {

// The template parameter lets a subclass such as `QuitMenuItem` be appended. The returned raw
// pointer refers to the item the parent menu now owns.
template <class Item = MenuItem>
MenuItem* addItem(MenuItem& menu, const std::string& name, bool autoEnable, const std::string& shortcut = {}) {
    auto item = std::make_unique<Item>();
    item->setName(name);
    item->setAutoEnable(autoEnable);
    item->setText(name);
    item->setKeyboardShortcut(shortcut);
    MenuItem* raw = item.get();
    menu.Append(std::move(item));
    return raw;
}

}  // namespace

// A small bar: File (Quit, Show, Close), Edit (Copy), Sleep (Now).
class MenuTest : public FrameworkTest {
protected:
    MenuTest() {
        MenuItem* file = addItem(bar, "FileMenu", true);
        addItem<QuitMenuItem>(*file, "FileQuit", true, "Cmd+Q");
        addItem(*file, "FileShow", false, "Cmd+K");
        addItem(*file, "FileClose", true, "Cmd+W");
        MenuItem* edit = addItem(bar, "EditMenu", true);
        addItem(*edit, "EditCopy", true, "Cmd+C");
        addItem(*edit, "Separator", true)->setText("-");
        MenuItem* sleep = addItem(bar, "SleepMenu", true);
        addItem(*sleep, "SleepNow", false, "Cmd+0");
        app.setMenuBar(&bar);
        app.AddMenuHandler("SleepNow", [this] {
            log.push_back("App:SleepNow");
            return true;
        });
        app.AddMenuHandler("FileShow", [this] {
            log.push_back("App:FileShow");
            return true;
        });
    }
    bool enabled(const std::string& name) { return bar.find(name)->Enabled(); }

    MenuBar bar;
};

// FileShow has auto-enable off, so each round starts it disabled and only `onEnableMenuItems`
// turns it on, following `showEnabled`. SleepNow has a handler bound, yet it stays disabled
// because nothing enables it.
TEST_F(MenuTest, AutoEnableFalseItemsStartEachRoundDisabledAndHandlersEnableThem) {
    bool showEnabled = true;
    app.onEnableMenuItems = [&] { bar.find("FileShow")->setEnabled(showEnabled); };
    app.prepareMenus();
    EXPECT_TRUE(enabled("FileShow"));
    EXPECT_FALSE(enabled("SleepNow")) << "bound, but nothing enabled it";
    showEnabled = false;
    app.prepareMenus();
    EXPECT_FALSE(enabled("FileShow"));
}

// An auto-enabled item needs some handler for it. Quit is served by the framework, FileClose is
// bound by the test window while it is in front, and EditCopy needs that window's field to have
// focus. Hiding the window removes both.
TEST_F(MenuTest, AutoEnableTrueItemsFollowBoundHandlersAndTheFrameworksOwnCommands) {
    app.prepareMenus();
    EXPECT_TRUE(enabled("FileMenu")) << "menus are always enabled";
    EXPECT_TRUE(enabled("FileQuit")) << "the framework serves Quit";
    EXPECT_FALSE(enabled("FileClose")) << "no window in front binds it";
    EXPECT_FALSE(enabled("EditCopy"));
    EXPECT_FALSE(enabled("Separator"));

    testWindow();  // binds FileClose and holds a text field
    app.prepareMenus();
    EXPECT_TRUE(enabled("FileClose"));
    EXPECT_FALSE(enabled("EditCopy")) << "the text field has no focus";

    testWindow()->field->focus();
    app.prepareMenus();
    EXPECT_TRUE(enabled("EditCopy"));

    testWindow()->Hide();  // no longer in front
    app.prepareMenus();
    EXPECT_FALSE(enabled("FileClose"));
    EXPECT_FALSE(enabled("EditCopy"));
}

TEST_F(MenuTest, MenusArePreparedByTheApplicationThenTheFrontWindow) {
    testWindow();
    take();
    app.prepareMenus();
    EXPECT_THAT(take(), ElementsAre("App:EnableMenuItems", "Test:EnableMenuItems"));
}

// A disabled item is not acted on and its handler is not called. Once `onEnableMenuItems` enables
// SleepNow, both the item and its shortcut "Cmd+0" reach the handler. An unknown name and a
// top-level menu both answer false.
TEST_F(MenuTest, ChoosingActsOnlyOnAnEnabledItem) {
    EXPECT_FALSE(app.chooseMenuItem("SleepNow"));
    EXPECT_THAT(log, ::testing::Not(::testing::Contains("App:SleepNow")));

    app.onEnableMenuItems = [&] { bar.find("SleepNow")->setEnabled(true); };
    EXPECT_TRUE(app.chooseMenuItem("SleepNow"));
    EXPECT_TRUE(app.pressShortcut("Cmd+0"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "App:SleepNow"), 2);
    EXPECT_FALSE(app.chooseMenuItem("NoSuchItem"));
    EXPECT_FALSE(app.chooseMenuItem("SleepMenu"));
}

// The shortcut "cmd+w" matches the item's "Cmd+W". The two EnableMenuItems entries show that the
// menus were prepared before the window's FileClose handler closed the window, so the
// application's handler is never asked. With the window gone, the same item falls through to the
// application.
TEST_F(MenuTest, TheFrontWindowsHandlerComesBeforeTheApplications) {
    bool appClose = false;
    app.AddMenuHandler("FileClose", [&] { return appClose = true; });
    testWindow();
    take();
    EXPECT_TRUE(app.pressShortcut("cmd+w"));
    EXPECT_THAT(take(), ElementsAre("App:EnableMenuItems", "Test:EnableMenuItems", "Test:FileClose",
                                    "Test:CancelClose false", "Test:Close"));
    EXPECT_FALSE(appClose);
    EXPECT_EQ(TestWindow::alive, 0);

    EXPECT_TRUE(app.chooseMenuItem("FileClose")) << "with no window in front the application's handler answers";
    EXPECT_TRUE(appClose);
}

// The framework closes the window, going through CancelClose and Close, and then calls the loop's
// quit.
TEST_F(MenuTest, QuitWithoutAHandlerIsServedByTheFramework) {
    testWindow();
    take();
    EXPECT_TRUE(app.pressShortcut("Cmd+Q"));
    EXPECT_THAT(take(), ElementsAre("App:EnableMenuItems", "Test:EnableMenuItems", "Test:CancelClose true", "Test:Close"));
    EXPECT_TRUE(fake.loop.quitCalled());
    EXPECT_EQ(TestWindow::alive, 0);
}

// `find` searches every level of the bar, while `Child` looks only at direct children.
TEST_F(MenuTest, ItemsAreFoundByNameAnywhereAndChildrenDirectly) {
    EXPECT_EQ(bar.find("EditCopy")->KeyboardShortcut(), "Cmd+C");
    EXPECT_NE(bar.Child("EditMenu"), nullptr);
    EXPECT_EQ(bar.Child("EditCopy"), nullptr);
    EXPECT_EQ(bar.Child("EditMenu")->Child("EditCopy"), bar.find("EditCopy"));
    EXPECT_EQ(bar.find("FileQuit")->kind(), MenuItem::Kind::Quit);
}
