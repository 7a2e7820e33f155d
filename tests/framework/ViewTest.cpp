/*
 * Tests how the window model reports to its views. A RecordingViews factory attached to the
 * application builds a RecordingView for each window. Both write into the fixture's log beside the
 * windows' own events, so each expectation fixes where view notices fall among window events. The
 * last test takes the views away and checks that the model then runs with no view at all.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/framework/TestWindow.h"

using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Records what views are told, into the same log as the windows' events.
class RecordingView : public WindowView {
public:
    RecordingView(Window& window, EventLog& log) : window_(window), log_(log) {}
    // Reports only visibility, so any window change, a new title included, shows up as the current
    // visible value.
    void windowChanged() override { log_.push_back("View:window visible=" + std::to_string(window_.Visible())); }
    void controlChanged(Control& control) override {
        // A negative index marks a control outside an array, which is logged by name alone; a
        // corner logs as "Corner2".
        log_.push_back("View:" + control.Name() + (control.Index() < 0 ? "" : std::to_string(control.Index())));
    }
    void activated() override { log_.push_back("View:activated"); }

private:
    Window& window_;
    EventLog& log_;
};

class RecordingViews : public ViewFactory {
public:
    explicit RecordingViews(EventLog& log) : log_(log) {}
    // The factory logs first, so the log shows the creation before any event the new view is told
    // of.
    std::unique_ptr<WindowView> createView(Window& window) override {
        log_.push_back("View:create " + window.classFullName());
        return std::make_unique<RecordingView>(window, log_);
    }
    void menuBarChanged(Application&) override { log_.push_back("View:menu bar"); }

private:
    EventLog& log_;
};

}  // namespace

class ViewTest : public FrameworkTest {
protected:
    // Attached in the constructor, so every window a test builds before takeViews gets a view.
    ViewTest() : views(log) { app.attach(fake.platform, fake.loop, &views); }
    RecordingViews views;
};

TEST_F(ViewTest, TheViewIsMadeBeforeTheOpenEventsAndToldOfTheShow) {
    testWindow();
    // The view is created after AddMenuHandlers and before the controls' Open events. It learns of
    // the show after the window's Open, and of the activation after Activate.
    EXPECT_THAT(take(), ElementsAre("Test:Layout", "Test:CreateControls", "Test:AddMenuHandlers",
                                    "View:create TestWindow.TestWindow", "Test:Status.Open", "Test:Check.Open",
                                    "Test:Open", "View:window visible=1", "Test:Activate", "View:activated"));
}

TEST_F(ViewTest, EveryPropertyChangeReachesTheView) {
    TestWindow* w = testWindow();
    w->corner(1)->setValue(true);
    take();
    w->label->setText("CPU Sleep is disabled.");
    // The view hears only the first setText; repeating the same text sends nothing.
    w->label->setText("CPU Sleep is disabled.");  // no change, no news
    w->corner(2)->click();                        // the sibling goes off too
    fake.pictures.writeFile("p.png", FakePictures::pngBytes(32, 30));
    w->canvas->setBackdrop(fake.pictures.openPicture(fake.files.root() + "/Resources/p.png"));
    w->setTitle("New");
    w->Hide();
    // Clicking corner 2 logs its mouse-down, then view notices for Corner2 and for Corner1, which
    // was on and goes off, then the action. The new title gives a window notice with visible=1,
    // and Hide deactivates the window before the notice with visible=0.
    EXPECT_THAT(take(), ElementsAre("View:Status", "Test:Corner2.MouseDown", "View:Corner2", "View:Corner1",
                                    "Test:Corner2.Action", "View:Picture", "View:window visible=1",
                                    "Test:Deactivate", "View:window visible=0"));
    // The backdrop keeps the width given to pngBytes.
    EXPECT_EQ(w->canvas->Backdrop()->Width(), 32);
}

TEST_F(ViewTest, ANewMenuBarIsAnnounced) {
    MenuBar bar;
    app.setMenuBar(&bar);
    EXPECT_EQ(log.back(), "View:menu bar");
}

TEST_F(ViewTest, AfterTheViewsAreTakenAQuitClosesEveryWindowWithoutAWordToThem) {
    TestWindow* w = testWindow();
    take();
    // takeViews hands back the one view and leaves the window with none.
    std::vector<std::unique_ptr<WindowView>> taken = app.takeViews();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(w->view(), nullptr);
    // The model goes on alone: a window opened now gets no view, and the quit
    // runs every window's events, with no view told anything.
    windowInstance<OtherWindow>();
    w->label->setText("Quitting");
    app.Quit();
    const EventLog events = take();
    EXPECT_THAT(events, Contains("Test:CancelClose true"));
    EXPECT_THAT(events, Contains("Test:Close"));
    EXPECT_THAT(events, Each(Not(StartsWith("View:"))));
    EXPECT_TRUE(fake.loop.quitCalled());
    EXPECT_EQ(TestWindow::alive, 0);
}
