/*
 * Tests how the Qt host turns a framework Window model into Qt widgets, and how user input comes
 * back through that model. It covers placement, titles and frames, captions and fonts, how far
 * repaints reach, clicks, keys, lists, drop-down menus, pointer moves, closing, activation, the
 * menu bar and the Edit menu on a text field. Handlers in SampleWindow and in the menu fixtures
 * log strings through record() into the fixture's events vector, and each test compares those
 * strings with the order it expects. Each fixture constructor resets SampleWindow's static build
 * options, and shownWindow() clears the log once the window is active. QtMenuTest adds a menu bar
 * on top of the window fixture, and QtEditMenuTest adds an Edit menu on top of that.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "platform/framework/BevelButton.h"
#include "platform/framework/Canvas.h"
#include "platform/framework/CheckBox.h"
#include "platform/framework/GroupBox.h"
#include "platform/framework/Label.h"
#include "platform/framework/Listbox.h"
#include "platform/framework/MenuItem.h"
#include "platform/framework/PushButton.h"
#include "platform/framework/RadioButton.h"
#include "platform/framework/TextField.h"
#include "platform/framework/WindowInstance.h"
#include "platform/host/qt/UserEvent.h"
#include "tests/host/fixtures/DesktopTitle.h"
#include "tests/host/qt/QtHostTest.h"

using ::testing::ElementsAre;

namespace {

// Points at the running fixture's events vector and is null outside a test, so record() drops any
// event logged then.
std::vector<std::string>* eventLog = nullptr;
void record(const std::string& event) {
    if (eventLog) eventLog->push_back(event);
}

// A small window laid out as the program's windows are: a group box with a
// corner array inside it (placed in window coordinates), labels of two sizes,
// a check box, a digits-only text field with a default button, a list and a
// bevel button with a drop-down menu.
class SampleWindow : public Window {
public:
    // Returned by classFullName(); tests pass it to app.findWindow() and compare it with top-level
    // widgets' object names.
    static constexpr const char* kClassFullName = "SampleWindow.SampleWindow";
    // Read only when the window is built, so a test must set these statics before
    // windowInstance(); the fixture constructor restores them for the next test.
    static inline bool visibleWhenBuilt = true;
    static inline std::string titleWhenBuilt = "Sample ";
    std::string classFullName() const override { return kClassFullName; }

    GroupBox* box = nullptr;
    Label* status = nullptr;
    Label* link = nullptr;
    CheckBox* check = nullptr;
    TextField* field = nullptr;
    PushButton* ok = nullptr;
    Listbox* list = nullptr;
    BevelButton* add = nullptr;
    bool refuseClose = false;

    // The corners are added under one name with an index, and Qt shows them as "corner(0)" and
    // "corner(1)".
    RadioButton* corner(int i) const { return findControl<RadioButton>("corner", i); }

    // Fixes the content area at 250 by 300 with no resizing and no minimize or maximize button;
    // TheWindowHasTheLayoutsSizeTitleAndFrame checks each of these.
    void Layout() override {
        setTitle(titleWhenBuilt);
        setWidth(250);
        setHeight(300);
        setResizeable(false);
        setMinimizeButton(false);
        setMaximizeButton(false);
        setVisible(visibleWhenBuilt);
    }
    void CreateControls() override {
        box = addControl<GroupBox>("box");
        // Bounds are in window coordinates, so the box covers x 15 to 115 and y 10 to 90, and both
        // corners fall inside it.
        box->setBounds(15, 10, 100, 80);
        box->setCaption("Hot Spots");
        box->setTextSize(12);
        for (int i = 0; i < 2; ++i) {
            RadioButton* c = addControl<RadioButton>("corner", i);
            c->setParent(box);
            // Corner 0 sits at x 33 and corner 1 at x 79; as children of the box, corner 1 ends up
            // at (79-15, 42-10) = (64, 32) inside the box widget.
            c->setBounds(i == 0 ? 33 : 79, 42, 20, 16);
            c->setHelpTag("If checked, this corner sleeps.  Really.");
            // The corner toggle: a click on the corner that is on turns it off.
            c->onMouseDown = [c](int, int) {
                if (c->Value()) c->setValue(false);
                // Returning false lets the click go on to the button, so a click on a corner that
                // is off still turns it on and fires Action.
                return false;
            };
            // Captures the index by value so each corner logs its own name.
            c->onAction = [i] { record("corner" + std::to_string(i) + ".Action"); };
        }
        status = addControl<Label>("status");
        status->setBounds(10, 100, 200, 20);
        // The angle brackets check that labels are not read as rich text.
        status->setText("CPU Sleep in <0> minutes");
        link = addControl<Label>("link");
        link->setBounds(10, 124, 150, 12);
        link->setTextSize(9);
        link->setText("<https://example.org>");
        // Enter and leave only toggle the model's underline; LabelsHearThePointerEnterAndLeave
        // checks that the widget's font follows.
        link->onMouseEnter = [this] { link->setUnderline(true); };
        link->onMouseExit = [this] { link->setUnderline(false); };
        check = addControl<CheckBox>("check");
        check->setBounds(10, 140, 200, 20);
        check->setCaption("Lock Desktop");
        check->onAction = [] { record("check.Action"); };
        field = addControl<TextField>("field");
        field->setBounds(10, 170, 80, 22);
        field->onKeyDown = [](const std::string& key) {
            const auto c = static_cast<unsigned char>(key[0]);
            // A true return refuses the key: printable non-digits are dropped, while digits and
            // codes below 32 (Backspace, Return) pass. For "1a.5 x" only "1" and "5" remain.
            return c >= 32 && !std::isdigit(c);  // refuse all but digits and control keys
        };
        ok = addControl<PushButton>("ok");
        ok->setBounds(100, 170, 80, 20);
        ok->setCaption("OK");
        // The default button takes Return pressed in the text field and elsewhere in the window.
        ok->setDefault(true);
        ok->onAction = [] { record("ok.Action"); };
        list = addControl<Listbox>("list");
        list->setBounds(10, 200, 160, 60);
        list->AddRow("Mail");
        list->AddRow("Preview");
        // ListIndex() is -1 when no row is selected, which ListRowsAndSelectionAreTheModels logs
        // as "list.Change -1".
        list->onChange = [this] { record("list.Change " + std::to_string(list->ListIndex())); };
        add = addControl<BevelButton>("add");
        add->setBounds(182, 200, 50, 22);
        add->setCaption("Add");
        add->setHasMenu(true);
        add->AddRow("Finder");
        add->AddRow("Mail");
        // MenuValue() is the index of the chosen row, so choosing the second of "Safari" and
        // "Terminal" logs "add.Action Terminal".
        add->onAction = [this] { record("add.Action " + add->List(add->MenuValue())); };
    }
    // Returning true keeps the window open; TheCloseBoxAsksTheWindow flips refuseClose between its
    // two closes.
    bool Event_CancelClose(bool) override { return refuseClose; }
    void Event_MouseMove(int x, int y) override { record("MouseMove " + std::to_string(x) + "," + std::to_string(y)); }
    bool Event_MouseDown(int x, int y) override {
        record("MouseDown " + std::to_string(x) + "," + std::to_string(y));
        return false;
    }
    void Event_Activate() override { record("Activate"); }
    void Event_Deactivate() override { record("Deactivate"); }
};

// Each test gets a fresh events log and default build options.
class QtWindowViewTest : public QtHostTest {
protected:
    QtWindowViewTest() {
        // Points the global log at this fixture's vector; the destructor nulls it before the
        // vector is destroyed.
        eventLog = &events;
        SampleWindow::visibleWhenBuilt = true;
        SampleWindow::titleWhenBuilt = "Sample ";
    }
    ~QtWindowViewTest() override { eventLog = nullptr; }

    // The sample window, shown and active on the screen.
    SampleWindow* shownWindow() {
        auto* w = windowInstance<SampleWindow>();
        QWidget* top = widgetOf(*w);
        // Waits up to 3000 ms for the desktop to activate the window, then clears the log so the
        // Activate from showing it is not counted.
        EXPECT_TRUE(top && QTest::qWaitForWindowActive(top, 3000));
        events.clear();
        return w;
    }
    // A point of the window's content area, in the widget's coordinates.
    static QWidget* content(const Window& w) { return childOf<QWidget>(w, "content"); }

    std::vector<std::string> events;
};

// One expected placement, keyed by the Qt object name.
struct Placement {
    const char* name;
    QRect contentRect;  // in window coordinates, as laid out
};

TEST_F(QtWindowViewTest, ControlsAreNamedAndPlacedInWindowCoordinates) {
    SampleWindow* w = shownWindow();
    const Placement kPlaces[] = {
        {"box", {15, 10, 100, 80}},       {"corner(0)", {33, 42, 20, 16}}, {"corner(1)", {79, 42, 20, 16}},
        {"status", {10, 100, 200, 20}},   {"check", {10, 140, 200, 20}},   {"field", {10, 170, 80, 22}},
        {"list", {10, 200, 160, 60}},     {"add", {182, 200, 50, 22}},
    };
    QWidget* area = content(*w);
    for (const Placement& place : kPlaces) {
        SCOPED_TRACE(place.name);
        QWidget* widget = childOf<QWidget>(*w, place.name);
        ASSERT_NE(widget, nullptr);
        // mapTo(area) converts each widget's origin into content coordinates, even for the corners
        // nested in the box, so every rect compares directly with its setBounds values.
        EXPECT_EQ(QRect(widget->mapTo(area, QPoint(0, 0)), widget->size()), place.contentRect);
    }
    // A corner lives inside its group box's widget, at its place relative to the box.
    auto* corner = childOf<QRadioButton>(*w, "corner(1)");
    EXPECT_EQ(corner->parentWidget(), childOf<QGroupBox>(*w, "box"));
    // 79-15 = 64 and 42-10 = 32, the corner's place relative to the box.
    EXPECT_EQ(corner->pos(), QPoint(79 - 15, 42 - 10));
}

TEST_F(QtWindowViewTest, TheWindowHasTheLayoutsSizeTitleAndFrame) {
    SampleWindow* w = shownWindow();
    QWidget* top = widgetOf(*w);
    EXPECT_EQ(top->windowTitle(), "Sample ");
    // The layout's size is the content area's, not the frame's.
    EXPECT_EQ(content(*w)->size(), QSize(250, 300));
    // Equal minimum and maximum sizes are how the fixed size shows on the widget.
    EXPECT_EQ(top->minimumSize(), top->maximumSize()) << "the user cannot resize it";
    const Qt::WindowFlags flags = top->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

// desktopTitle() reads the title through the native window id; waitUntil allows for the desktop
// updating later than setTitle returns.
TEST_F(QtWindowViewTest, AnEmptyTitleStaysEmptyOnTheDesktop) {
    SampleWindow::titleWhenBuilt = "";
    SampleWindow* w = shownWindow();
    QWidget* top = widgetOf(*w);
    EXPECT_TRUE(waitUntil([&] { return desktopTitle(top->winId()).empty(); })) << desktopTitle(top->winId());
    w->setTitle("Sample ");
    EXPECT_TRUE(waitUntil([&] { return desktopTitle(top->winId()) == "Sample "; })) << desktopTitle(top->winId());
    w->setTitle("");
    EXPECT_TRUE(waitUntil([&] { return desktopTitle(top->winId()).empty(); })) << desktopTitle(top->winId());
}

TEST_F(QtWindowViewTest, CaptionsTextsSizesAndHelpTagsComeFromTheModel) {
    SampleWindow* w = shownWindow();
    EXPECT_EQ(childOf<QGroupBox>(*w, "box")->title(), "Hot Spots");
    auto* status = childOf<QLabel>(*w, "status");
    EXPECT_EQ(status->text(), "CPU Sleep in <0> minutes") << "labels show plain text";
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    EXPECT_EQ(childOf<QLabel>(*w, "link")->font().pixelSize(), 9);
    EXPECT_EQ(childOf<QGroupBox>(*w, "box")->font().pixelSize(), 12);
    // status never sets a text size, so it gets the application's standard point size.
    EXPECT_EQ(status->font().pointSizeF(), QApplication::font().pointSizeF()) << "size 0 is the standard size";
    // HasSubstr allows the tooltip to carry the help tag inside more text.
    EXPECT_THAT(childOf<QRadioButton>(*w, "corner(0)")->toolTip().toStdString(),
                ::testing::HasSubstr("If checked, this corner sleeps.  Really."));

    // Changes made from code after the window is shown must reach the existing widgets.
    w->status->setText("CPU Sleep is disabled.");
    w->ok->setEnabled(false);
    w->check->setVisible(false);
    EXPECT_EQ(status->text(), "CPU Sleep is disabled.");
    EXPECT_FALSE(childOf<QPushButton>(*w, "ok")->isEnabled());
    EXPECT_FALSE(childOf<QCheckBox>(*w, "check")->isVisible());
}


// Every event that reaches a widget while it lives, with the area of each
// repaint in the top-level window's coordinates.
class WidgetEvents : public QObject {
public:
    WidgetEvents() { qApp->installEventFilter(this); }
    ~WidgetEvents() override { qApp->removeEventFilter(this); }

    std::vector<std::pair<QString, QEvent::Type>> seen;
    QRegion painted;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (auto* widget = qobject_cast<QWidget*>(receiver)) {
            seen.emplace_back(widget->objectName(), event->type());
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(widget->window(), QPoint()));
        }
        return false;
    }
};

TEST_F(QtWindowViewTest, AChangedLabelPropertyChangesThatAloneAndRepaintsOnlyTheLabel) {
    SampleWindow* w = shownWindow();
    auto* status = childOf<QLabel>(*w, "status");
    // A predicate that is never true makes this a plain 300 ms wait for pending paints.
    waitUntil([] { return false; }, 300);  // the first paints are over
    const QRect labelArea(status->mapTo(status->window(), QPoint()), status->size());
    struct Case {
        const char* name;
        std::function<void()> change;
        // Only the kinds listed in kReapplied are checked; other event kinds may reach any widget.
        std::vector<QEvent::Type> expected;  // of the kinds below, only these reach the label
        bool repaints;
    };
    const Case kCases[] = {
        {"a new status text", [&] { w->status->setText("CPU Sleep in 4.5 minutes"); }, {}, true},
        {"a new help tag", [&] { w->status->setHelpTag("The time left."); }, {QEvent::ToolTipChange}, false},
        {"a new colour", [&] { w->status->setTextColor(0x1822CD); }, {QEvent::PaletteChange}, true},
    };
    // Events that would show a property being set again or a widget being moved, shown or hidden;
    // none may reach any widget unless the case expects it for the status label.
    const QEvent::Type kReapplied[] = {QEvent::Move,          QEvent::Resize,        QEvent::FontChange,
                                       QEvent::ToolTipChange, QEvent::PaletteChange, QEvent::LayoutRequest,
                                       QEvent::EnabledChange, QEvent::Show,          QEvent::Hide};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Created after the wait, so only events caused by this change are recorded.
        WidgetEvents events;
        c.change();
        waitUntil([] { return false; }, 300);
        for (const auto& [receiver, type] : events.seen) {
            const bool reapplied = std::find(std::begin(kReapplied), std::end(kReapplied), type) != std::end(kReapplied);
            const bool wanted = receiver == "status" &&
                                std::find(c.expected.begin(), c.expected.end(), type) != c.expected.end();
            // An event passes when its kind is not in kReapplied, or when it reaches "status" and
            // the case lists it.
            EXPECT_TRUE(!reapplied || wanted) << "event " << type << " reached " << receiver.toStdString();
        }
        EXPECT_EQ(!events.painted.isEmpty(), c.repaints);
        // Whatever was painted, minus the label's area, must leave nothing.
        EXPECT_EQ(events.painted.subtracted(labelArea), QRegion()) << "more than the label was repainted";
    }
    // The cases run in order and their changes add up, so all three properties hold at the end.
    EXPECT_EQ(status->text(), "CPU Sleep in 4.5 minutes");
    EXPECT_THAT(status->toolTip().toStdString(), ::testing::HasSubstr("The time left."));
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor::fromRgb(0x1822CD));
}
// Building a window with visibility off opens it in the model but creates no Qt widget.
TEST_F(QtWindowViewTest, AWindowNeverShownHasNoWidget) {
    SampleWindow::visibleWhenBuilt = false;
    auto* w = windowInstance<SampleWindow>();
    EXPECT_TRUE(w->isOpen());
    EXPECT_EQ(widgetOf(*w), nullptr);
    // No top-level widget may carry the window's class full name as its object name.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_NE(top->objectName(), SampleWindow::kClassFullName) << "a hidden window reaches the screen";
}

TEST_F(QtWindowViewTest, RadioClicksGoThroughTheModel) {
    SampleWindow* w = shownWindow();
    auto* first = childOf<QRadioButton>(*w, "corner(0)");
    auto* second = childOf<QRadioButton>(*w, "corner(1)");
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_TRUE(w->corner(0)->Value());
    EXPECT_TRUE(first->isChecked());
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(second->isChecked());
    // Qt widgets are each in their own row here; only the model's radio rule clears corner 0.
    EXPECT_FALSE(first->isChecked()) << "the model turned its sibling off";
    // A click on the corner that is on: its MouseDown turns it off, no Action.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_FALSE(w->corner(1)->Value());
    EXPECT_FALSE(second->isChecked());
    // Only the two clicks that turned a corner on fired Action.
    EXPECT_THAT(events, ElementsAre("corner0.Action", "corner1.Action"));
}

TEST_F(QtWindowViewTest, AButtonShowsOnlyWhatTheModelDecided) {
    SampleWindow* w = shownWindow();
    // Replacing the handler with one that returns true takes the click, so the model's value and
    // the widget's check mark both stay off.
    w->corner(0)->onMouseDown = [](int, int) { return true; };  // the handler takes the click
    auto* corner = childOf<QRadioButton>(*w, "corner(0)");
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_FALSE(w->corner(0)->Value());
    EXPECT_FALSE(corner->isChecked());
    EXPECT_TRUE(events.empty());
}

TEST_F(QtWindowViewTest, ADisabledContainerKeepsClicksFromItsControls) {
    SampleWindow* w = shownWindow();
    // Disabling the box disables its child corners, so the click changes nothing and logs nothing.
    w->box->setEnabled(false);
    QTest::mouseClick(childOf<QRadioButton>(*w, "corner(0)"), Qt::LeftButton);
    EXPECT_FALSE(w->corner(0)->Value());
    EXPECT_TRUE(events.empty());
}

TEST_F(QtWindowViewTest, CheckBoxShowsTheModelsValue) {
    SampleWindow* w = shownWindow();
    auto* box = childOf<QCheckBox>(*w, "check");
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(w->check->Value());
    EXPECT_TRUE(box->isChecked());
    // A value set from code updates the widget but fires no Action, so only the click is logged.
    w->check->setValue(false);  // from code: no Action
    EXPECT_FALSE(box->isChecked());
    EXPECT_THAT(events, ElementsAre("check.Action"));
}

TEST_F(QtWindowViewTest, EveryKeyPassesTheTextFieldsKeyFilter) {
    SampleWindow* w = shownWindow();
    auto* edit = childOf<QLineEdit>(*w, "field");
    edit->setFocus();
    // '1' and '5' pass; 'a', '.', space (32, not a digit) and 'x' are refused, leaving "15".
    QTest::keyClicks(edit, "1a.5 x");
    EXPECT_EQ(w->field->Text(), "15");
    EXPECT_EQ(edit->text(), "15");
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Backspace removed "5"; with the caret at the end, Delete has nothing after it to remove.
    QTest::keyClick(edit, Qt::Key_Delete);  // forward delete is a control key: nothing
    EXPECT_EQ(w->field->Text(), "1");
    EXPECT_EQ(edit->text(), "1");
    QTest::keyClick(edit, Qt::Key_Return);
    // Return passes the filter as a control key and reaches the OK button's Action.
    EXPECT_THAT(events, ElementsAre("ok.Action")) << "Return reaches the default button through the model";
}

TEST_F(QtWindowViewTest, ReturnOutsideATextFieldPressesTheDefaultButton) {
    SampleWindow* w = shownWindow();
    QTest::keyClick(widgetOf(*w), Qt::Key_Return);
    EXPECT_THAT(events, ElementsAre("ok.Action"));
}

TEST_F(QtWindowViewTest, ListRowsAndSelectionAreTheModels) {
    SampleWindow* w = shownWindow();
    auto* list = childOf<QListWidget>(*w, "list");
    ASSERT_EQ(list->count(), 2);
    // Clicks the middle of row 1's rectangle inside the viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(w->list->ListIndex(), 1);
    EXPECT_TRUE(list->item(1)->isSelected());
    // Two rows fill less than the 60-pixel list, so a point 3 pixels above the viewport's bottom
    // lies below every row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
    EXPECT_EQ(w->list->ListIndex(), -1) << "a click below the rows clears the selection";
    EXPECT_TRUE(list->selectedItems().isEmpty());
    w->list->AddRow("TextEdit");
    EXPECT_EQ(list->item(2)->text(), "TextEdit");
    // AddRow from code fires no Change, so only the two clicks are logged.
    EXPECT_THAT(events, ElementsAre("list.Change 1", "list.Change -1"));
}

TEST_F(QtWindowViewTest, TheDropDownMenuOffersTheModelsRowsWhenItOpens) {
    SampleWindow* w = shownWindow();
    auto* button = childOf<QToolButton>(*w, "add");
    w->add->DeleteAllRows();
    w->add->AddRow("Safari");
    w->add->AddRow("Terminal");
    QStringList offered;
    // The offered rows are read right after showMenu returns, so the menu is inspected and closed
    // from a zero timer that runs while it is open. The ASSERT inside the lambda only leaves the
    // lambda.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) offered << a->text();
        // The second action is "Terminal", so MenuValue() becomes 1.
        menu->actions().at(1)->trigger();
        menu->close();
    });
    button->showMenu();
    EXPECT_EQ(offered, QStringList({"Safari", "Terminal"}));
    EXPECT_THAT(events, ElementsAre("add.Action Terminal"));
}

TEST_F(QtWindowViewTest, PointerMovesReachTheWindowInContentCoordinates) {
    SampleWindow* w = shownWindow();
    QTest::mouseMove(childOf<QLabel>(*w, "status"), QPoint(7, 5));
    ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
    // status sits at (10, 100), so the point (7, 5) on it is (17, 105) in content coordinates.
    EXPECT_EQ(events.back(), "MouseMove 17,105");
}

TEST_F(QtWindowViewTest, LabelsHearThePointerEnterAndLeave) {
    SampleWindow* w = shownWindow();
    auto* link = childOf<QLabel>(*w, "link");
    QTest::mouseMove(link, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return w->link->Underline(); }));
    EXPECT_TRUE(link->font().underline());
    // (200, 290) lies outside the link's rectangle at (10, 124) sized 150 by 12, so the pointer
    // leaves it.
    QTest::mouseMove(content(*w), QPoint(200, 290));
    ASSERT_TRUE(waitUntil([&] { return !w->link->Underline(); }));
    EXPECT_FALSE(link->font().underline());
}

TEST_F(QtWindowViewTest, ClicksOnLabelsAndTheBackgroundAreTheWindowsMouseDown) {
    SampleWindow* w = shownWindow();
    QTest::mouseClick(childOf<QLabel>(*w, "link"), Qt::LeftButton, {}, QPoint(4, 3));
    QTest::mouseClick(content(*w), Qt::LeftButton, {}, QPoint(240, 290));
    // The link at (10, 124) plus (4, 3) gives (14, 127). IsSupersetOf allows the pointer moves
    // that the clicks also log.
    EXPECT_THAT(events, ::testing::IsSupersetOf({"MouseDown 14,127", "MouseDown 240,290"}));
}

TEST_F(QtWindowViewTest, TheCloseBoxAsksTheWindow) {
    SampleWindow* w = shownWindow();
    QWidget* top = widgetOf(*w);
    w->refuseClose = true;
    // With refuseClose set, the close box is refused: the model stays open and the widget stays
    // visible.
    top->close();
    EXPECT_TRUE(w->isOpen());
    EXPECT_TRUE(top->isVisible()) << "the window refused";
    w->refuseClose = false;
    QPointer<QWidget> guard(top);
    top->close();
    // The second close succeeds and the model forgets the window. flushDeletes() then runs the
    // deferred deletion, and the QPointer becomes null when the widget is destroyed.
    EXPECT_EQ(app.findWindow(SampleWindow::kClassFullName), nullptr);
    flushDeletes();
    EXPECT_TRUE(guard.isNull()) << "the widget goes with its window";
}

TEST_F(QtWindowViewTest, AWindowClosedWhileActiveHearsNoDeactivate) {
    SampleWindow* w = shownWindow();
    ASSERT_TRUE(w->isActive());
    // The window is closed inside userEvent while it is active; hiding the widget must not be
    // logged as a Deactivate.
    userEvent([&] { w->Close(); });
    flushDeletes();
    EXPECT_THAT(events, ::testing::IsEmpty()) << "its widget's hiding is no user's deactivation";
}

TEST_F(QtWindowViewTest, ActivationFollowsTheDesktop) {
    SampleWindow* w = shownWindow();
    EXPECT_TRUE(w->isActive());
    // Activating an unrelated top-level widget takes activation from the window, and activating
    // the window's widget gives it back, so exactly one Deactivate and one Activate are logged, in
    // that order.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return !w->isActive(); }));
    widgetOf(*w)->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return w->isActive(); }));
    EXPECT_THAT(events, ElementsAre("Deactivate", "Activate"));
}

// --- menus ---

class QtMenuTest : public QtWindowViewTest {
protected:
    // File holds "Show Window" (not auto-enabled) and "Close" (auto-enabled); Sleep holds "Sleep
    // Now" (not auto-enabled). Only enableMenuItems enables Sleep Now, so Show Window stays
    // disabled.
    QtMenuTest() {
        MenuItem* file = addMenu("FileMenu", "&File");
        addItem(file, "FileShowWindow", "Show Window", "Cmd+K", false);
        addItem(file, "FileClose", "Close", "Cmd+W", true);
        MenuItem* sleep = addMenu("SleepMenu", "Sleep");
        addItem(sleep, "SleepNow", "Sleep Now", "Cmd+0", false);
        app.setMenuBar(&bar);
        // Each handler logs its item's name and returns true.
        app.AddMenuHandler("FileShowWindow", [] { record("FileShowWindow"); return true; });
        app.AddMenuHandler("SleepNow", [] { record("SleepNow"); return true; });
        // As the program does: "Sleep Now" always, "Show Window" never here.
        app.enableMenuItems = [this] {
            record("EnableMenuItems");
            bar.find("SleepNow")->setEnabled(true);
        };
    }
    // Closes every window and detaches the bar before the bar member is destroyed.
    ~QtMenuTest() override {
        for (Window* w : app.openWindows()) w->Close();
        app.setMenuBar(nullptr);
    }

    // The bar takes ownership, and the raw pointer it returns stays usable while the bar holds the
    // menu.
    MenuItem* addMenu(const char* name, const char* text) {
        auto menu = std::make_unique<MenuItem>();
        menu->setName(name);
        menu->setText(text);
        MenuItem* raw = menu.get();
        bar.Append(std::move(menu));
        return raw;
    }
    static void addItem(MenuItem* menu, const char* name, const char* text, const char* keys, bool autoEnable) {
        auto item = std::make_unique<MenuItem>();
        item->setName(name);
        item->setText(text);
        // Shortcuts are written with "Cmd", which TheMenuBarShowsTextsAndShortcuts expects as Ctrl
        // on Qt.
        item->setKeyboardShortcut(keys);
        item->setAutoEnable(autoEnable);
        menu->Append(std::move(item));
    }
    // Opens a menu of the window's menu bar, lets `inside` look at it, closes it.
    void openMenu(const Window& w, const char* name, const std::function<void(QMenu&)>& inside) {
        auto* menu = childOf<QMenu>(w, name);
        ASSERT_NE(menu, nullptr);
        menu->popup(widgetOf(w)->mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        inside(*menu);
        menu->close();
    }

    MenuBar bar;
};

TEST_F(QtMenuTest, TheMenuBarShowsTextsAndShortcuts) {
    SampleWindow* w = shownWindow();
    // The menu bar widget is found under an empty name.
    auto* menuBar = childOf<QMenuBar>(*w, "");
    ASSERT_NE(menuBar, nullptr);
    EXPECT_EQ(actionTexts(*menuBar), QStringList({"&File", "Sleep"}));
    EXPECT_EQ(menuBar->findChild<QAction*>("FileClose")->shortcut(), QKeySequence("Ctrl+W"));
    EXPECT_EQ(menuBar->findChild<QAction*>("SleepNow")->shortcut(), QKeySequence("Ctrl+0"));
    // The menu bar is added above the content area, so the content keeps the layout's 250 by 300.
    EXPECT_EQ(content(*w)->size(), QSize(250, 300)) << "the menu bar sits above the content area";
}

TEST_F(QtMenuTest, AMenuIsPreparedBeforeItOpensAndDeliversItsChoice) {
    SampleWindow* w = shownWindow();
    openMenu(*w, "FileMenu", [&](QMenu& menu) {
        // Opening the menu ran EnableMenuItems once, before the menu showed.
        EXPECT_THAT(events, ElementsAre("EnableMenuItems"));
        QAction* show = nullptr;
        for (QAction* a : menu.actions()) {
            if (a->objectName() == "FileShowWindow") show = a;
        }
        ASSERT_NE(show, nullptr);
        EXPECT_FALSE(show->isEnabled()) << "no EnableMenuItems enabled it";
    });
    events.clear();
    openMenu(*w, "SleepMenu", [&](QMenu& menu) {
        ASSERT_EQ(menu.actions().size(), 1);
        EXPECT_TRUE(menu.actions().at(0)->isEnabled());
        menu.actions().at(0)->trigger();
    });
    // Opening the Sleep menu prepared it once, and triggering Sleep Now prepared it again before
    // its handler ran.
    EXPECT_THAT(events, ElementsAre("EnableMenuItems", "EnableMenuItems", "SleepNow"))
        << "opening prepares; choosing prepares again and acts";
}

TEST_F(QtMenuTest, ShortcutsActThroughTheModelWhateverTheMenuShowedLast) {
    SampleWindow* w = shownWindow();
    QWidget* top = widgetOf(*w);
    QTest::keyClick(top, Qt::Key_0, Qt::ControlModifier);
    QTest::keyClick(top, Qt::Key_K, Qt::ControlModifier);  // "Show Window" stays disabled
    // Each shortcut first runs EnableMenuItems. Ctrl+0 then reaches SleepNow, while Ctrl+K finds
    // Show Window disabled and calls no handler.
    EXPECT_THAT(events, ElementsAre("EnableMenuItems", "SleepNow", "EnableMenuItems"));
}

TEST_F(QtMenuTest, ShortcutsReachTheMenusFromATextField) {
    SampleWindow* w = shownWindow();
    auto* edit = childOf<QLineEdit>(*w, "field");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_0, Qt::ControlModifier);
    EXPECT_THAT(events, ElementsAre("EnableMenuItems", "SleepNow"));
    // The shortcut is taken by the menu bar, so the field stays empty even though '0' is a digit.
    EXPECT_EQ(w->field->Text(), "");
}

TEST_F(QtMenuTest, ANewMenuBarIsShown) {
    SampleWindow* w = shownWindow();
    addMenu("HelpMenu", "Help");
    // Setting the same bar again after appending Help rebuilds the window's menu bar with the new
    // menu.
    app.setMenuBar(&bar);
    EXPECT_EQ(actionTexts(*childOf<QMenuBar>(*w, "")), QStringList({"&File", "Sleep", "Help"}));
}

// --- the Edit menu on a text field ---

// The menu bar with an Edit menu of the six items the framework serves.
class QtEditMenuTest : public QtMenuTest {
protected:
    // All six items are auto-enabled; Delete has no shortcut.
    QtEditMenuTest() {
        MenuItem* edit = addMenu("EditMenu", "&Edit");
        addItem(edit, "EditUndo", "&Undo", "Cmd+Z", true);
        addItem(edit, "EditCut", "Cu&t", "Cmd+X", true);
        addItem(edit, "EditCopy", "&Copy", "Cmd+C", true);
        addItem(edit, "EditPaste", "&Paste", "Cmd+V", true);
        addItem(edit, "EditClear", "&Delete", "", true);
        addItem(edit, "EditSelectAll", "Select &All", "Cmd+A", true);
        app.setMenuBar(&bar);
    }
    // The sample window with its digits-only field focused.
    QLineEdit* focusedField(SampleWindow*& w) {
        w = shownWindow();
        auto* edit = childOf<QLineEdit>(*w, "field");
        edit->setFocus();
        EXPECT_TRUE(waitUntil([&] { return w->focusedTextField() == w->field; })) << "focus-in reached the model";
        return edit;
    }
    // Chooses an item of the window's Edit menu as the user does; false when it is disabled.
    bool chooseFromEditMenu(const Window& w, const char* name) {
        bool chosen = false;
        openMenu(w, "EditMenu", [&](QMenu& menu) {
            for (QAction* a : menu.actions()) {
                if (a->objectName() != name || !a->isEnabled()) continue;
                a->trigger();
                chosen = true;
            }
        });
        return chosen;
    }
    // The line edit's text with its selection as "1[23]45", its caret as "|".
    static std::string shown(const QLineEdit& edit) {
        QString text = edit.text();
        if (!edit.hasSelectedText()) return text.insert(edit.cursorPosition(), '|').toStdString();
        const int start = edit.selectionStart();
        return text.insert(start + edit.selectedText().size(), ']').insert(start, '[').toStdString();
    }
};

TEST_F(QtEditMenuTest, PastingThroughTheEditMenuPassesTheKeyFilter) {
    SampleWindow* w = nullptr;
    QLineEdit* edit = focusedField(w);
    QTest::keyClicks(edit, "123");
    // The caret was after "3", so Shift+Left selects just that character.
    QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);  // selects "3"
    EXPECT_EQ(w->field->SelText(), "3");
    fake.desktop.setClipboardText("7h8");
    ASSERT_TRUE(chooseFromEditMenu(*w, "EditPaste"));
    // The paste goes through the key filter: "7h8" loses 'h', and "78" replaces the selected "3",
    // giving "1278".
    EXPECT_EQ(w->field->Text(), "1278");
    EXPECT_EQ(shown(*edit), "1278|") << "the selection replaced, the caret after the paste";
    // Pasted text must not reach the default button.
    EXPECT_THAT(events, ::testing::Not(::testing::Contains("ok.Action"))) << "no button was pressed";
}

TEST_F(QtEditMenuTest, TheLineEditShowsTheModelsSelectionAndTheUsersSelectionReachesIt) {
    SampleWindow* w = nullptr;
    QLineEdit* edit = focusedField(w);
    QTest::keyClicks(edit, "12345");
    w->field->select(1, 3);
    EXPECT_EQ(shown(*edit), "1[234]5");
    // Shift+Left shrinks the selection of 234 from the right, to "23".
    QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(shown(*edit), "1[23]45");
    EXPECT_EQ(w->field->SelText(), "23");
    // Home collapses the selection to the caret at 0; Right moves the caret to 1, and Backspace
    // removes the "1" before it.
    QTest::keyClick(edit, Qt::Key_Home);
    EXPECT_EQ(w->field->SelStart(), 0);
    EXPECT_EQ(w->field->SelLength(), 0);
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(shown(*edit), "|2345") << "Backspace deletes the character before the caret";
    // x = 8 falls on the remaining number "2345", which a double click selects whole.
    QTest::mouseDClick(edit, Qt::LeftButton, {}, QPoint(8, edit->height() / 2));
    EXPECT_EQ(w->field->SelText(), "2345") << "a double click selects the word";
}

// Deleting the widget moves the focus away from its field while the widget is
// being taken apart; the window must hear nothing of it by then (a sanitized
// build stops at any call into the half-deleted widget). Closed from its menu,
// the window keeps the focus in its field until the widget goes.
TEST_F(QtEditMenuTest, AWindowClosedFromItsMenuWithTheFocusInItsFieldGoesQuietly) {
    SampleWindow* w = nullptr;
    QLineEdit* edit = focusedField(w);
    app.AddMenuHandler("FileClose", [&] { w->Close(); return true; });
    QPointer<QWidget> top(widgetOf(*w));
    openMenu(*w, "FileMenu", [&](QMenu& menu) {
        for (QAction* a : menu.actions()) {
            if (a->objectName() == "FileClose") a->trigger();
        }
    });
    EXPECT_EQ(app.findWindow(SampleWindow::kClassFullName), nullptr);
    flushDeletes();
    EXPECT_TRUE(top.isNull()) << "the widget goes with its window";
}

TEST_F(QtEditMenuTest, TheEditShortcutsActThroughTheModel) {
    SampleWindow* w = nullptr;
    QLineEdit* edit = focusedField(w);
    QTest::keyClicks(edit, "42");
    // Ctrl+A selects all, Ctrl+X moves "42" to the fake desktop clipboard, and Ctrl+Z brings back
    // both the text and its selection.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(shown(*edit), "[42]");
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(fake.desktop.clipboardText(), "42");
    EXPECT_EQ(shown(*edit), "|");
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->field->Text(), "42");
    EXPECT_EQ(shown(*edit), "[42]");
}

TEST_F(QtEditMenuTest, TheEditItemsFollowTheFocus) {
    SampleWindow* w = nullptr;
    QLineEdit* edit = focusedField(w);
    fake.desktop.setClipboardText("5");
    // Tab moves the focus from the field to the OK button, so the model has no focused text field
    // and Paste is disabled.
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return w->focusedTextField() == nullptr; })) << "the OK button has the focus";
    EXPECT_FALSE(chooseFromEditMenu(*w, "EditPaste"));
    // With no focused text field, Ctrl+V pastes nothing into the field either.
    QTest::keyClick(widgetOf(*w), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w->field->Text(), "");
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return w->focusedTextField() == w->field; }));
    // Clicking the field gives it the focus back, so Paste is enabled again and the digit "5"
    // passes the filter.
    EXPECT_TRUE(chooseFromEditMenu(*w, "EditPaste"));
    EXPECT_EQ(edit->text(), "5");
}

}  // namespace
