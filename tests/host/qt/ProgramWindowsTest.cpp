// The program's own windows and menus as the Qt host shows them: the program
// runs on the fake services with Qt's loop and views.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyleHints>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/App.h"
#include "app/Startup.h"
#include "app/WindowAbout.h"
#include "app/WindowCustomSleep.h"
#include "monitor/WindowPreferences.h"
#include "platform/host/qt/QtTray.h"
#include "platform/host/qt/QuitSignals.h"
#include "platform/host/qt/UserEvent.h"
#include "tests/host/fixtures/WindowFrame.h"
#include "tests/host/qt/QtHostTest.h"

namespace {

// Reads the whole file as raw bytes, so PNG data passes through unchanged.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Each test gets a fresh running program on the fake platform, with its preferences window shown
// and exposed.
class ProgramWindowsTest : public ::testing::Test {
protected:
    ProgramWindowsTest() {
        // The pictures are copied from the resource folder into the fake picture store before
        // Startup, so that the program finds them when its windows load.
        for (const char* name : {"Slumbrix32.png", "Slumbrix32gray.png", "Quillmerelogo.png"})
            fake.pictures.writeFile(name, fileBytes(std::string(SLUMBRIX_RESOURCES) + "/" + name));
        Startup(fake.platform, loop, &views);
        App::instance()->start();
        main = WindowPreferences::instance();
        // Waits up to three seconds for the main window to be exposed. The later geometry and
        // pixel checks depend on it being on screen.
        EXPECT_TRUE(widgetOf(*main) && QTest::qWaitForWindowExposed(widgetOf(*main), 3000));
    }
    ~ProgramWindowsTest() override {
        // Quits as a user action would, then ends the app instance and runs pending deferred
        // deletes, so no window or object outlives the test.
        userEvent([] { App::instance()->Quit(); });
        EndAppInstance();
        flushDeletes();
    }
    QWidget* content(const Window& w) { return childOf<QWidget>(w, "content"); }
    // Gives the named widget's origin in the coordinates of the window's "content" widget. A
    // missing name gives (-1, -1), so the expectation fails instead of dereferencing null.
    QPoint placeOf(const Window& w, const char* name) {
        QWidget* widget = childOf<QWidget>(w, name);
        return widget ? widget->mapTo(content(w), QPoint(0, 0)) : QPoint(-1, -1);
    }

    // The members are built in this order before the constructor body runs Startup on them, and
    // they are destroyed in reverse order after the destructor body has quit the program.
    FakePlatform fake;
    QtEventLoop loop;
    QtViewFactory views;
    WindowPreferences* main = nullptr;
};

TEST_F(ProgramWindowsTest, TheMainWindowIsLaidOutInWindowCoordinates) {
    EXPECT_EQ(widgetOf(*main)->windowTitle(), "Slumbrix ");
    EXPECT_EQ(content(*main)->size(), QSize(250, 541));
    struct Place {
        const char* name;
        QPoint at;
    };
    // Every point is relative to the content widget, even for widgets nested in group boxes.
    const Place kPlaces[] = {
        {"GroupBox2", {10, 102}},       {"GroupBox3", {15, 127}},        {"fadespot(1)", {79, 142}},
        {"NeverFadeSpot(3)", {149, 186}}, {"Canvas1", {49, 159}},        {"BevelButtonAddSuspendedApps", {182, 327}},
        {"LabelSleepTime", {10, 501}},  {"Activeradiobutton", {35, 28}},
    };
    for (const Place& place : kPlaces) EXPECT_EQ(placeOf(*main, place.name), place.at) << place.name;
    // The spot lies inside GroupBox3 in the widget tree, not only on top of it on screen.
    EXPECT_EQ(childOf<QWidget>(*main, "fadespot(1)")->parentWidget(), childOf<QGroupBox>(*main, "GroupBox3"));
    // The passes rewrite the status line from the fake's fixed sleep setting and idle
    // time, so once the first pass has run, every pass writes the same text.
    fake.power.setMinutesToSleep(15);
    // 15 minutes to sleep less 90 idle seconds (1.5 minutes) leaves the 13.50 minutes in the
    // expected text.
    fake.idle.setIdleSeconds(90);
    const QString status = "CPU Sleep in 13.50 minutes.";
    QLabel* label = childOf<QLabel>(*main, "LabelSleepTime");
    // Waits up to ten seconds for a pass to rewrite the label. The failure message prints whatever
    // text was last shown.
    EXPECT_TRUE(waitUntil([&] { return label->text() == status; }, 10000)) << label->text().toStdString();
    // The model's label and the Qt label must hold the same text.
    EXPECT_EQ(main->LabelSleepTime()->Text(), status.toStdString());
    EXPECT_TRUE(childOf<QRadioButton>(*main, "Activeradiobutton")->isChecked()) << "its Open event selected it";
    EXPECT_FALSE(childOf<QToolButton>(*main, "BevelButtonDeleteSuspendedApps")->isEnabled());
}

TEST_F(ProgramWindowsTest, TheCornerCanvasPaintsItsPicture) {
    QWidget* canvas = childOf<QWidget>(*main, "Canvas1");
    const QImage painted = canvas->grab().toImage();
    const QImage picture(QString(SLUMBRIX_RESOURCES) + "/Slumbrix32.png");
    ASSERT_FALSE(picture.isNull());
    // One pixel of the grabbed canvas must match the same pixel of the picture file.
    EXPECT_EQ(painted.pixelColor(10, 20).rgb(), picture.pixelColor(10, 20).rgb());
}

TEST_F(ProgramWindowsTest, TheMenuBarHasTheProgramsMenus) {
    // An empty name finds the window's first menu bar.
    auto* bar = childOf<QMenuBar>(*main, "");
    EXPECT_EQ(actionTexts(*bar), QStringList({"&File", "&Edit", "Sleep", "Help"}));
    EXPECT_EQ(bar->findChild<QAction*>("SleepSleepNow")->shortcut(), QKeySequence("Ctrl+0"));
    EXPECT_EQ(bar->findChild<QAction*>("EditPreferences")->shortcut(), QKeySequence("Ctrl+,"));
}

TEST_F(ProgramWindowsTest, TheCloseBoxHidesTheMainWindowAndTheProgramGoesOn) {
    widgetOf(*main)->close();
    EXPECT_TRUE(main->isOpen());
    EXPECT_FALSE(widgetOf(*main)->isVisible());
    // Closing only hides the window: the window stays open in the model while the app's flag drops
    // to zero.
    EXPECT_EQ(App::instance()->PrefWindowActive, 0);
}

TEST_F(ProgramWindowsTest, TheTrayShowsTheDockMenu) {
    // A tray with an empty icon is enough to build and show its menu. It listens to the fake's app
    // events.
    QtTray tray{QIcon()};
    tray.listen(fake.appEvents.listener());
    tray.menu().popup(QPoint(30, 30));
    ASSERT_TRUE(waitUntil([&] { return tray.menu().isVisible(); }));
    // The texts are taken while the menu is shown; each "-" stands for a separator.
    const QStringList texts = actionTexts(tray.menu());
    tray.menu().close();
    EXPECT_EQ(texts, QStringList({"Disable Sleep", "Suspend Sleep for 30 minutes", "Suspend Sleep for 1 hour",
                                  "Suspend Sleep for 2 hours", "Suspend Sleep for 6 hours", "Custom...",
                                  "Resume Sleep", "-", "Sleep Now", "-", "Slumbrix Preferences", "-", "Quit"}));
}

TEST_F(ProgramWindowsTest, QuitInTheTrayMenuQuitsAsTheQuitItemDoesAndTheSettingsAreSavedOnce) {
    // The number of file replacements is counted so that the quit can be shown to save the
    // settings exactly once.
    const int savesBefore = fake.files.replaceCount();
    QtTray tray{QIcon()};
    tray.listen(fake.appEvents.listener());
    tray.menu().popup(QPoint(30, 30));
    ASSERT_TRUE(waitUntil([&] { return tray.menu().isVisible(); }));
    QAction* quit = tray.menu().findChild<QAction*>("Quit");
    ASSERT_NE(quit, nullptr);
    // Triggering the action runs the same path as choosing Quit in the program's own menu.
    quit->trigger();
    tray.menu().close();
    EXPECT_TRUE(App::instance()->quitting());
    EXPECT_EQ(App::instance()->findWindow(WindowPreferences::kClassFullName), nullptr);
    EXPECT_EQ(fake.files.replaceCount(), savesBefore + 1);
}

TEST_F(ProgramWindowsTest, TheAboutLinkUnderlinesAndOpensOnAClick) {
    userEvent([] { App::instance()->chooseMenuItem("EditAboutSlumbrix"); });
    WindowAbout* about = WindowAbout::instance();
    ASSERT_TRUE(widgetOf(*about) && QTest::qWaitForWindowActive(widgetOf(*about), 3000));
    auto* web = childOf<QLabel>(*about, "webtext");
    // Hovering over the link must underline it before the click is tried.
    QTest::mouseMove(web, QPoint(10, 6));
    ASSERT_TRUE(waitUntil([&] { return web->font().underline(); }));
    QTest::mouseClick(web, Qt::LeftButton, {}, QPoint(10, 6));
    // The click must open the link once through the fake desktop, with no other URLs opened.
    EXPECT_THAT(fake.desktop.urls(), ::testing::ElementsAre("<https://quillmere.example/>"));
}

// A dark desktop palette, set on the application for one test and taken back after it.
class DarkPalette {
public:
    static inline const QColor kText{0xEE, 0xEE, 0xEC};
    // The current palette is saved first, so that the destructor can put it back whatever the test
    // does.
    DarkPalette() : before_(QApplication::palette()) {
        QPalette dark = before_;
        for (auto [role, color] : {std::pair{QPalette::Window, QColor(0x24, 0x24, 0x24)},
                                   {QPalette::WindowText, kText},
                                   {QPalette::Base, QColor(0x1E, 0x1E, 0x1E)},
                                   {QPalette::Text, kText},
                                   {QPalette::Button, QColor(0x30, 0x30, 0x30)},
                                   {QPalette::ButtonText, kText}})
            dark.setColor(role, color);
        QApplication::setPalette(dark);
    }
    ~DarkPalette() { QApplication::setPalette(before_); }
    const QPalette& before() const { return before_; }

private:
    QPalette before_;
};

// Text in the desktop's ordinary colour follows the palette, also for a
// window made before the palette changed; colours chosen on purpose stay.
TEST_F(ProgramWindowsTest, LabelsDrawInThePalettesTextColourAndTheAboutColoursStay) {
    // Held in an optional so that reset() can restore the old palette partway through the test and
    // the check can run again.
    std::optional<DarkPalette> dark(std::in_place);
    userEvent([] { App::instance()->chooseMenuItem("EditAboutSlumbrix"); });
    WindowAbout* about = WindowAbout::instance();
    ASSERT_TRUE(widgetOf(*about) && QTest::qWaitForWindowExposed(widgetOf(*about), 3000));
    const auto textColour = [](const Window& w, const char* name) {
        const QLabel* label = childOf<QLabel>(w, name);
        return label ? label->palette().color(label->foregroundRole()) : QColor();
    };
    struct Case {
        const Window& window;
        const char* label;
        QColor colour;  // invalid: the palette's text colour
    };
    const Case kCases[] = {
        {*main, "LabelSleepTime", {}},   {*main, "StaticText1", {}},          {*main, "Label1", {}},
        {*about, "StaticText1", {}},     {*about, "StaticText9", {}},         {*about, "webtext", QColor(0x18, 0x22, 0xCD)},
        {*about, "mailtext", QColor(0x18, 0x22, 0xCD)}, {*about, "StaticText11", QColor(0x00, 0x3F, 0x7F)},
    };
    // Windows hear of a new application palette partly at once, partly from posted events.
    const auto expectColours = [&](const QColor& ordinary, const char* when) {
        // The wait's result is not checked. The expectations below report each mismatch by window
        // and label instead of one bare timeout.
        waitUntil([&] {
            return std::all_of(std::begin(kCases), std::end(kCases), [&](const Case& c) {
                return textColour(c.window, c.label) == (c.colour.isValid() ? c.colour : ordinary);
            });
        });
        for (const Case& c : kCases)
            EXPECT_EQ(textColour(c.window, c.label).name(), (c.colour.isValid() ? c.colour : ordinary).name())
                << c.window.classFullName() << " " << c.label << " " << when;
    };
    expectColours(DarkPalette::kText, "on the dark palette");
    // The light colour is read from the saved palette before reset() destroys it.
    const QColor light = dark->before().color(QPalette::WindowText);
    dark.reset();
    expectColours(light, "after the palette went back");
}

// The main window's keyboard focus order where Tab reaches every control, and
// where it reaches only those a click focuses too: the bevel buttons then take none.
TEST_F(ProgramWindowsTest, TabGoesThroughTheControlsInTabIndexOrder) {
    // The focus order that Tab must follow, starting from fadespot(3).
    const std::vector<std::string> kAllControls = {
        "fadespot(3)",       "fadespot(2)",          "fadespot(1)",
        "fadespot(0)",       "BevelButtonClearSleepNow", "NeverFadeSpot(2)",
        "NeverFadeSpot(3)",  "NeverFadeSpot(1)",     "NeverFadeSpot(0)",
        "BevelButtonClearNeverSleep", "Activeradiobutton", "inactiveradiobutton",
        "CheckboxEnableIdleTimer", "ListboxSuspendedApps", "BevelButtonAddSuspendedApps",
        "BevelButtonDeleteSuspendedApps", "CheckBoxAllowScreenDimming", "CheckBoxLockScreen",
    };
    std::vector<std::string> withoutBevels;
    for (const std::string& name : kAllControls)
        if (name.rfind("BevelButton", 0) != 0) withoutBevels.push_back(name);
    // A selected row enables Delete.
    userEvent([&] {
        main->ListboxSuspendedApps()->AddRow("xterm");
        main->ListboxSuspendedApps()->selectRow(0);
    });
    // Key clicks only move focus while the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(widgetOf(*main), 3000));
    QStyleHints* hints = QGuiApplication::styleHints();
    // The global tab behaviour is saved so that it can be restored for later tests.
    const Qt::TabFocusBehavior before = hints->tabFocusBehavior();
    const std::pair<Qt::TabFocusBehavior, const std::vector<std::string>*> kCases[] = {
        {Qt::TabFocusAllControls, &kAllControls}, {Qt::TabFocusTextControls, &withoutBevels}};
    for (const auto& [behaviour, expected] : kCases) {
        SCOPED_TRACE(behaviour);
        hints->setTabFocusBehavior(behaviour);
        // Every pass starts from the first control, whatever the last pass left focused.
        childOf<QWidget>(*main, "fadespot(3)")->setFocus(Qt::TabFocusReason);
        std::vector<std::string> visited;
        // The loop runs one more time than there are controls, so the last step records the wrap
        // back to the start. With 18 controls, 19 names are recorded and the last equals the
        // first.
        for (std::size_t i = 0; i <= expected->size(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            visited.push_back(focused->objectName().toStdString());
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        std::vector<std::string> cycle = *expected;
        cycle.push_back(expected->front());  // and round again
        EXPECT_EQ(visited, cycle);
    }
    hints->setTabFocusBehavior(before);
}

// Space, Return and Enter press a focused bevel button through the model; Add opens its drop-down.
TEST_F(ProgramWindowsTest, KeysPressAFocusedBevelButton) {
    // These two names are what the Add menu is expected to offer.
    fake.processes.setRunning({"xterm", "gimp"});
    userEvent([&] {
        // The Add menu offers what runs when the window becomes active.
        main->deactivate();
        main->activate();
        // Setting a sleep-now spot gives Clear something to clear.
        main->fadespot(0)->click(0, 0);
    });
    ASSERT_TRUE(main->fadespot(0)->Value());
    auto* clear = childOf<QToolButton>(*main, "BevelButtonClearSleepNow");
    clear->setFocus(Qt::TabFocusReason);
    QTest::keyClick(clear, Qt::Key_Space);
    EXPECT_FALSE(main->fadespot(0)->Value()) << "Space pressed Clear";

    auto* add = childOf<QToolButton>(*main, "BevelButtonAddSuspendedApps");
    QStringList offered;
    // Pressing Add opens its menu in a nested event loop, so the key clicks would not return while
    // the menu is shown. This zero-delay timer fires inside that loop, records the entries, then
    // presses Down twice and Return, which picks the second entry, "gimp".
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;  // nothing offered: checked below
        for (QAction* a : menu->actions()) offered << a->text();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        // Closes the menu if the keys did not, so the blocking key click can return and the test
        // goes on.
        if (menu->isVisible()) menu->close();
    });
    add->setFocus(Qt::TabFocusReason);
    QTest::keyClick(add, Qt::Key_Space);
    EXPECT_EQ(offered, QStringList({"xterm", "gimp"}));
    EXPECT_EQ(App::instance()->suspendedApps, "gimp<|>");

    userEvent([&] { main->ListboxSuspendedApps()->selectRow(0); });
    auto* remove = childOf<QToolButton>(*main, "BevelButtonDeleteSuspendedApps");
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        // Each key starts from the same state: one selected "gimp" row that is also stored in the
        // setting.
        userEvent([&] {
            App::instance()->suspendedApps = "gimp<|>";
            main->ListboxSuspendedApps()->DeleteAllRows();
            main->ListboxSuspendedApps()->AddRow("gimp");
            main->ListboxSuspendedApps()->selectRow(0);
        });
        remove->setFocus(Qt::TabFocusReason);
        // Enter is the keypad key, so it carries the keypad modifier.
        QTest::keyClick(remove, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(App::instance()->suspendedApps, "");
        EXPECT_EQ(main->ListboxSuspendedApps()->ListCount(), 0);
    }
}

// Escape dismisses the About window, which is only to be read, as its close
// box does; the main window, which holds controls, stays.
TEST_F(ProgramWindowsTest, EscapeClosesTheAboutWindowButNotTheMainWindow) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(widgetOf(*main), 3000));
    auto* list = childOf<QWidget>(*main, "ListboxSuspendedApps");
    list->setFocus(Qt::TabFocusReason);
    // Escape is pressed both on a control and on the window itself. Neither may close the main
    // window.
    QTest::keyClick(list, Qt::Key_Escape);
    QTest::keyClick(widgetOf(*main), Qt::Key_Escape);
    EXPECT_TRUE(main->isOpen() && main->Visible());
    EXPECT_TRUE(widgetOf(*main)->isVisible());

    userEvent([] { App::instance()->chooseMenuItem("EditAboutSlumbrix"); });
    QWidget* about = widgetOf(*WindowAbout::instance());
    ASSERT_TRUE(about && QTest::qWaitForWindowActive(about, 3000));
    // Sends Escape to the focused widget if there is one, otherwise to the About window itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : about, Qt::Key_Escape);
    EXPECT_EQ(App::instance()->findWindow(WindowAbout::kClassFullName), nullptr);
    EXPECT_TRUE(main->isOpen() && main->Visible());
}

TEST_F(ProgramWindowsTest, TheCustomDurationWindowIsModalAndTakesOnlyDigits) {
    // The scheduled check runs 50 ms later, while chooseMenuItem below is still blocked in the
    // modal window. An assertion failing here returns only from this lambda.
    loop.schedule(50, [] {
        WindowCustomSleep* custom = WindowCustomSleep::instance();
        auto* field = childOf<QLineEdit>(*custom, "TextField1");
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(widgetOf(*custom)->isModal());
        EXPECT_EQ(childOf<QWidget>(*custom, "content")->size(), QSize(304, 85));
        field->setFocus();
        // The letter is refused as it is typed, so only the digit remains.
        QTest::keyClicks(field, "7h");
        EXPECT_EQ(field->text(), "7");
        // Return confirms the entry and closes the window, which lets chooseMenuItem return.
        QTest::keyClick(field, Qt::Key_Return);
    });
    userEvent([] { App::instance()->chooseMenuItem("SleepCustom"); });  // returns when the window closed
    EXPECT_EQ(App::instance()->disableSleepMode, 9);
    EXPECT_EQ(App::instance()->findWindow(WindowCustomSleep::kClassFullName), nullptr);
}

TEST_F(ProgramWindowsTest, TheCustomDurationFieldHasTheFocusAndTakesOnlyPastedDigits) {
    fake.desktop.setClipboardText("7h");
    loop.schedule(50, [] {
        WindowCustomSleep* custom = WindowCustomSleep::instance();
        // The field must already have the focus without the test setting it.
        ASSERT_TRUE(waitUntil([&] { return custom->focusedTextField() == custom->TextField1(); }))
            << "the dialog opens with its field focused";
        // Ctrl+V is sent to the window, not to the field, and pastes the fake clipboard's "7h";
        // only "7" may remain.
        QTest::keyClick(widgetOf(*custom), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(childOf<QLineEdit>(*custom, "TextField1")->text(), "7");
        QTest::keyClick(widgetOf(*custom), Qt::Key_Return);
    });
    userEvent([] { App::instance()->chooseMenuItem("SleepCustom"); });
    EXPECT_EQ(App::instance()->disableSleepMode, 9);
    // The digits count as hours: the end of the suspension is now plus 7 × 3600 = 25200 seconds on
    // the fake clock.
    EXPECT_DOUBLE_EQ(App::instance()->disableSleepTime, fake.clock.TotalSeconds() + 7 * 3600.0);
}

// What each window asks of the window manager: its title-bar buttons and
// functions (_MOTIF_WM_HINTS) and a size the user cannot change (minimum =
// maximum in WM_NORMAL_HINTS).
TEST_F(ProgramWindowsTest, EachWindowAsksForItsButtonsAndAFixedSize) {
    // Motif functions: move 4, minimize 8, maximize 16, close 32, resize 2;
    // decorations: border 2, title 8, window menu 16, minimize 32, maximize 64, resize handles 4.
    struct Case {
        const char* name;
        unsigned long functions;
        unsigned long decorations;
    };
    // Each entry is an OR of the listed bits; for the main window, functions are 4 | 32 = 36 and
    // decorations are 2 | 8 | 16 = 26.
    const Case kCases[] = {
        {"main window: close alone", 4 | 32, 2 | 8 | 16},
        {"About window: close and minimize", 4 | 8 | 32, 2 | 8 | 16 | 32},
        {"custom-duration window: close alone", 4 | 32, 2 | 8 | 16},
    };
    std::vector<WindowFrame> frames;
    std::vector<QSize> sizes;
    // A failed assertion inside this lambda returns only from the lambda and pushes no frame. The
    // size check on the frames after the last read catches that.
    const auto read = [&](const Window& window) {
        QWidget* top = widgetOf(window);
        ASSERT_TRUE(top && QTest::qWaitForWindowExposed(top, 3000)) << window.classFullName();
        // The window manager says what it allows once it manages the window.
        waitUntil([&] { return !windowFrame(top->winId()).allowedActions.empty(); });
        frames.push_back(windowFrame(top->winId()));
        sizes.push_back(top->size());
    };
    read(*main);
    userEvent([] { App::instance()->chooseMenuItem("EditAboutSlumbrix"); });
    read(*WindowAbout::instance());
    // The About window is closed before the custom window opens, so each read sees only its own
    // window.
    userEvent([] { WindowAbout::instance()->Close(); });
    // chooseMenuItem("SleepCustom") blocks until its window closes, so the read and the close are
    // scheduled to run inside that modal loop.
    loop.schedule(50, [&] {
        read(*WindowCustomSleep::instance());
        userEvent([] { WindowCustomSleep::instance()->closeBox(); });
    });
    userEvent([] { App::instance()->chooseMenuItem("SleepCustom"); });
    // Three reads must have happened, in the same order as the cases.
    ASSERT_EQ(frames.size(), std::size(kCases));

    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Case& c = kCases[i];
        const WindowFrame& frame = frames[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(frame.motif.has_value()) << "no _MOTIF_WM_HINTS";
        ASSERT_GE(frame.motif->size(), 3u);
        EXPECT_EQ((*frame.motif)[0], 3u) << "functions and decorations given";
        EXPECT_EQ((*frame.motif)[1], c.functions);
        EXPECT_EQ((*frame.motif)[2], c.decorations);
        // A minimum and a maximum both equal to the shown size are what make the size fixed.
        EXPECT_EQ(QSize(frame.minWidth, frame.minHeight), sizes[i]);
        EXPECT_EQ(QSize(frame.maxWidth, frame.maxHeight), sizes[i]);
        EXPECT_THAT(frame.allowedActions, ::testing::Contains("_NET_WM_ACTION_CLOSE"));
        for (const char* never : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
            EXPECT_THAT(frame.allowedActions, ::testing::Not(::testing::Contains(never)));
    }
}

TEST_F(ProgramWindowsTest, SigtermQuitsAsTheQuitItemDoesAndTheSettingsAreSavedOnce) {
    const int savesBefore = fake.files.replaceCount();
    {
        QuitSignals quitSignals;
        quitSignals.listen();
        // Raising the signal a second time while the program is already quitting must not quit or
        // save again.
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(std::raise(SIGTERM), 0);
            ASSERT_TRUE(waitUntil([] { return App::instance()->quitting(); }));
            // Lets the quit finish its queued work before the next raise.
            QApplication::processEvents();
        }
    }
    EXPECT_EQ(App::instance()->findWindow(WindowPreferences::kClassFullName), nullptr);
    EXPECT_EQ(fake.files.replaceCount(), savesBefore + 1);
}

TEST_F(ProgramWindowsTest, SighupFromAClosedTerminalQuitsAsSigtermDoes) {
    const int savesBefore = fake.files.replaceCount();
    {
        QuitSignals quitSignals;
        quitSignals.listen();
        ASSERT_EQ(std::raise(SIGHUP), 0);
        ASSERT_TRUE(waitUntil([] { return App::instance()->quitting(); }));
    }
    EXPECT_EQ(App::instance()->findWindow(WindowPreferences::kClassFullName), nullptr);
    EXPECT_EQ(fake.files.replaceCount(), savesBefore + 1);
}

TEST_F(ProgramWindowsTest, ASighupIgnoredFromTheStartStaysIgnoredAsUnderNohup) {
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // SIGHUP is ignored before the listener is created, as nohup leaves it. The old disposition is
    // kept so that it can be restored.
    sigaction(SIGHUP, &ignore, &before);
    {
        QuitSignals quitSignals;
        quitSignals.listen();
        ASSERT_EQ(std::raise(SIGHUP), 0);
        // For 300 ms the ignored SIGHUP must not start a quit.
        EXPECT_FALSE(waitUntil([] { return App::instance()->quitting(); }, 300));
        // SIGTERM still quits.
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(waitUntil([] { return App::instance()->quitting(); }));
    }
    // Puts back the SIGHUP disposition that was in force before the test.
    sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
