/*
 * Tests the window life cycle: the order of building and opening, one instance per class through
 * the accessor, closing and its cancel answer, destruction held back inside events, activation
 * among windows, modal loops and quitting. Each test drives TestWindow or OtherWindow on the fake
 * platform. It then reads the log with take() and checks the registry through findWindow,
 * activeWindow and frontWindow. TestWindow::alive tells a window that has left the registry apart
 * from one that is destroyed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/framework/TestWindow.h"

using ::testing::ElementsAre;

TEST_F(FrameworkTest, ConstructBuildsRegistersOpensAndShowsInThatOrder) {
    TestWindow* window = testWindow();
    // The open events come after the whole build: layout, controls and menu handlers first, then
    // each control's Open in creation order, the window's Open and finally Activate.
    EXPECT_THAT(take(), ElementsAre("Test:Layout", "Test:CreateControls", "Test:AddMenuHandlers", "Test:Status.Open",
                                    "Test:Check.Open", "Test:Open", "Test:Activate"));
    EXPECT_EQ(app.findWindow("TestWindow.TestWindow"), window);
    EXPECT_TRUE(window->Visible());
    EXPECT_TRUE(window->isActive());
    EXPECT_EQ(app.frontWindow(), window);
}

TEST_F(FrameworkTest, ALayoutThatStaysHiddenOpensHiddenAndStillCountsAsOpen) {
    // The fixture sets this back to true before the next test.
    TestWindow::showWhenBuilt = false;
    TestWindow* window = testWindow();
    EXPECT_FALSE(window->Visible());
    EXPECT_EQ(app.activeWindow(), nullptr);
    EXPECT_EQ(app.frontWindow(), nullptr);
    // The accessor returns the hidden window rather than building a second one.
    EXPECT_EQ(testWindow(), window) << "a hidden window is the open instance";
    EXPECT_EQ(TestWindow::alive, 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Test:Activate"), 0);
}

TEST_F(FrameworkTest, EveryUseOfTheAccessorFindsTheOneInstance) {
    // The value set here is read back through a second accessor call on the same window.
    testWindow()->check->setValue(true);  // the first use creates it
    EXPECT_TRUE(testWindow()->check->Value());
    EXPECT_EQ(TestWindow::alive, 1);
    EXPECT_EQ(app.openWindows().size(), 1u);
}

TEST_F(FrameworkTest, ClosingRaisesCancelCloseThenCloseAndTheNextAccessIsFresh) {
    TestWindow* window = testWindow();
    window->check->setValue(true);
    take();
    window->Close();
    // A close with no quit in progress passes false to CancelClose.
    EXPECT_THAT(take(), ElementsAre("Test:CancelClose false", "Test:Close"));
    EXPECT_EQ(TestWindow::alive, 0) << "outside any event the close is an event of its own";
    EXPECT_EQ(app.findWindow(TestWindow::kClassFullName), nullptr);
    // The accessor builds a new window, so the checkbox starts unchecked again.
    EXPECT_FALSE(testWindow()->check->Value()) << "a new window with fresh state";
    EXPECT_EQ(TestWindow::alive, 1);
}

TEST_F(FrameworkTest, CancelCloseAnsweringTrueKeepsTheWindow) {
    TestWindow* window = testWindow();
    window->cancelClose = true;
    take();
    // The close box asks CancelClose, which answers true here, so Close is never raised.
    window->closeBox();
    EXPECT_THAT(take(), ElementsAre("Test:CancelClose false"));
    EXPECT_EQ(app.findWindow(TestWindow::kClassFullName), window);
    EXPECT_TRUE(window->Visible());
}

TEST_F(FrameworkTest, AHandlerClosingItsOwnWindowLeavesTheRegistryAtOnceAndDiesAfterTheEvent) {
    TestWindow* window = testWindow();
    bool stillRegistered = true;
    int aliveInHandler = 0;
    window->okButton->onAction = [&] {
        // Inside the action the window leaves the registry at once but stays alive, so its
        // controls can still be used until the event ends.
        window->Close();
        stillRegistered = app.findWindow(TestWindow::kClassFullName) != nullptr;
        aliveInHandler = TestWindow::alive;
        window->label->setText("after close");  // the window is still there to touch
    };
    window->okButton->click();
    EXPECT_FALSE(stillRegistered);
    EXPECT_EQ(aliveInHandler, 1);
    // The window is destroyed when the click's event ends.
    EXPECT_EQ(TestWindow::alive, 0);
}

TEST_F(FrameworkTest, AClosedWindowIsSilentWhileItWaitsForTheOutermostEventToEnd) {
    TestWindow* window = testWindow();
    window->list->AddRow("Finder");
    window->timer->setPeriod(100);
    window->timer->setMode(2);
    {
        // An outer event that lasts, as one showing a modal window does.
        Application::EventScope outer;
        window->Close();
        take();
        fake.advance(1'000);
        window->timer->setMode(1);  // arms nothing any more
        window->timer->Reset();
        fake.advance(1'000);
        window->okButton->click();
        window->check->click();
        window->off->click();
        window->corner(2)->click();
        window->bevel->chooseMenuRow(1);
        window->choice->chooseRow(1);
        window->list->selectRow(0);
        window->label->mouseEnter();
        window->field->typeKey("5");
        window->field->typeKey(TextField::kReturn);
        EXPECT_THAT(take(), ElementsAre()) << "a closed window heard something";
        EXPECT_FALSE(window->timer->armed());
        EXPECT_EQ(TestWindow::alive, 1);
    }
    EXPECT_EQ(TestWindow::alive, 0);
}

TEST_F(FrameworkTest, ShowHideAndActivationMoveTheActiveWindow) {
    TestWindow* test = testWindow();
    Window* other = windowInstance<OtherWindow>();
    // Showing OtherWindow deactivates TestWindow and makes the new window the active one.
    EXPECT_THAT(take(), ::testing::Contains("Test:Deactivate"));
    EXPECT_EQ(app.activeWindow(), other);

    test->activate();
    EXPECT_THAT(take(), ElementsAre("Other:Deactivate", "Test:Activate"));
    // A second activate, and a Show of a window that is visible and active, raise no events.
    test->activate();
    test->Show();
    EXPECT_THAT(take(), ElementsAre()) << "activation is idempotent";

    test->deactivate();
    // The second deactivate finds nothing to deactivate, so only one event is logged.
    test->deactivate();
    EXPECT_THAT(take(), ElementsAre("Test:Deactivate"));
    EXPECT_EQ(app.activeWindow(), nullptr);

    test->Show();
    take();
    test->Hide();
    EXPECT_THAT(take(), ElementsAre("Test:Deactivate", "Other:Activate")) << "the window left in front becomes active";
    EXPECT_FALSE(test->Visible());
    EXPECT_EQ(app.frontWindow(), other);
}

TEST_F(FrameworkTest, ShowModalRunsANestedLoopUntilTheWindowIsHiddenOrClosed) {
    struct Case {
        const char* name;
        void (*dismiss)(TestWindow&);
    };
    const Case kCases[] = {
        {"OK closes", [](TestWindow& w) { w.Close(); }},
        {"the close box", [](TestWindow& w) { w.closeBox(); }},
        {"hidden", [](TestWindow& w) { w.Hide(); }},
    };
    // The window is built hidden, so ShowModal itself has to show it.
    TestWindow::showWhenBuilt = false;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestWindow* window = testWindow();
        window->timer->setPeriod(100);
        window->timer->setMode(2);
        bool up = false;
        // The script runs inside the nested loop that ShowModal starts. It must dismiss the
        // window, or ShowModal throws.
        fake.loop.whileModal([&] {
            up = true;
            EXPECT_TRUE(window->isModal());
            EXPECT_TRUE(window->Visible());
            EXPECT_TRUE(window->isActive());
            EXPECT_EQ(fake.loop.nestedDepth(), 1);
            take();
            // With a 100 ms period, 250 ms give firings at 100 and 200 ms.
            fake.advance(250);  // time passes while the window is up
            EXPECT_THAT(take(), ElementsAre("Test:Tick.Action mode 2", "Test:Tick.Action mode 2"));
            c.dismiss(*window);
        });
        window->ShowModal();
        EXPECT_TRUE(up) << "ShowModal returned before the window was up";
        EXPECT_EQ(fake.loop.nestedDepth(), 0);
        // A closed window went at the end of ShowModal's event; a hidden one stays, no longer modal.
        if (app.findWindow(TestWindow::kClassFullName)) {
            EXPECT_FALSE(window->isModal());
            window->Close();
        }
        EXPECT_EQ(TestWindow::alive, 0);
    }
}

TEST_F(FrameworkTest, AModalLoopThatWouldWaitForEverIsATestError) {
    TestWindow* window = testWindow();
    // With no script, or with one that leaves the window up, the loop could never end, so
    // ShowModal throws std::logic_error.
    EXPECT_THROW(window->ShowModal(), std::logic_error) << "no script";
    fake.loop.whileModal([] {});
    EXPECT_THROW(window->ShowModal(), std::logic_error) << "the script left it up";
}

TEST_F(FrameworkTest, AQuitEndsTheModalLoop) {
    TestWindow* window = testWindow();
    // Quitting from inside the modal loop closes the window and ends the loop, and ShowModal then
    // returns.
    fake.loop.whileModal([&] { app.Quit(); });
    window->ShowModal();
    EXPECT_TRUE(fake.loop.quitCalled());
    EXPECT_EQ(TestWindow::alive, 0);
    window = nullptr;
    testWindow()->ShowModal();  // after the quit no loop runs, and no script is needed
}

TEST_F(FrameworkTest, PointerEventsReachTheWindow) {
    testWindow()->moveMouse(12, 34);
    EXPECT_EQ(log.back(), "Test:MouseMove 12,34");
    testWindow()->mouseDown(5, 6);
    EXPECT_EQ(log.back(), "Test:MouseDown 5,6");
}

TEST_F(FrameworkTest, QuitClosesEveryWindowWithAppQuittingThenEndsTheLoop) {
    testWindow();
    windowInstance<OtherWindow>();
    take();
    app.Quit();
    // OtherWindow overrides neither CancelClose nor Close, so only TestWindow's entries appear.
    EXPECT_THAT(take(), ElementsAre("Test:CancelClose true", "Test:Close"));
    EXPECT_TRUE(app.openWindows().empty());
    EXPECT_EQ(TestWindow::alive, 0);
    EXPECT_TRUE(fake.loop.quitCalled());
}

TEST_F(FrameworkTest, AWindowCancellingTheQuitKeepsTheProgramRunning) {
    testWindow()->cancelClose = true;
    // CancelClose answers true, so the quit stops: the window stays, the loop is not told to quit,
    // and quitting() reports false.
    app.Quit();
    EXPECT_EQ(TestWindow::alive, 1);
    EXPECT_FALSE(fake.loop.quitCalled());
    EXPECT_FALSE(app.quitting());
}
