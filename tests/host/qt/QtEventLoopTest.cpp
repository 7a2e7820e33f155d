#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/framework/WindowInstance.h"
#include "platform/host/qt/QtServices.h"
#include "platform/host/qt/UserEvent.h"
#include "tests/host/qt/QtHostTest.h"

using ::testing::ElementsAre;

namespace {

class Dialog : public Window {
public:
    static constexpr const char* kClassFullName = "Dialog.Dialog";
    static inline int alive = 0;
    Dialog() { ++alive; }
    ~Dialog() override { --alive; }
    std::string classFullName() const override { return kClassFullName; }
    void Layout() override {
        setWidth(120);
        setHeight(60);
        setFrame(Frame::MovableModal);
    }
};

// A dialog whose layout shows it as soon as it is built, as the
// custom-duration window's does.
class VisibleDialog : public Dialog {
public:
    static constexpr const char* kClassFullName = "VisibleDialog.VisibleDialog";
    std::string classFullName() const override { return kClassFullName; }
    void Layout() override {
        Dialog::Layout();
        setVisible(true);
    }
};

// Counts the hiding of top-level widgets.
class HideCounter : public QObject {
public:
    int hides = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Hide && widget && widget->isWindow()) ++hides;
        return false;
    }
};

using QtEventLoopTest = QtHostTest;

TEST_F(QtEventLoopTest, ScheduledCallsFireInTimeOrderAndCancelledOnesNever) {
    std::vector<std::string> fired;
    loop.schedule(30, [&] { fired.push_back("late"); });
    const EventLoop::TimerId cancelled = loop.schedule(10, [&] { fired.push_back("cancelled"); });
    loop.schedule(0, [&] { fired.push_back("first"); });
    loop.cancel(cancelled);
    loop.cancel(9999);  // unknown: ignored
    ASSERT_TRUE(waitUntil([&] { return fired.size() == 2; }));
    EXPECT_THAT(fired, ElementsAre("first", "late"));
    EXPECT_EQ(loop.pending(), 0u);
}

// Counts the deferred deletions of QTimer objects.
class TimerDeletionCounter : public QObject {
public:
    int deletions = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DeferredDelete && qobject_cast<QTimer*>(watched)) ++deletions;
        return false;
    }
};

TEST_F(QtEventLoopTest, ACallThatSchedulesTheNextOneReusesItsQtTimer) {
    // As a repeating model timer does every pass; a Reset (cancel, schedule) too.
    TimerDeletionCounter counter;
    qApp->installEventFilter(&counter);
    int fired = 0;
    std::function<void()> pass = [&] {
        ++fired;
        if (fired < 20) loop.schedule(1, pass);
        if (fired == 10) loop.cancel(loop.schedule(1000, [] {}));
    };
    loop.schedule(1, pass);
    ASSERT_TRUE(waitUntil([&] { return fired == 20; }));
    flushDeletes();
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(loop.timerCount(), 2u) << "one for the passes, one for the call scheduled beside them";
    EXPECT_EQ(counter.deletions, 0);
    EXPECT_EQ(loop.pending(), 0u);
}

TEST_F(QtEventLoopTest, AFreedTimerForgetsItsCallAndItsId) {
    int stale = 0, fresh = 0;
    const EventLoop::TimerId first = loop.schedule(5, [&] { ++stale; });
    loop.cancel(first);
    const EventLoop::TimerId second = loop.schedule(5, [&] { ++fresh; });
    EXPECT_NE(second, first);
    loop.cancel(first);  // the old id no longer names the reused timer
    ASSERT_TRUE(waitUntil([&] { return fresh == 1; }));
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(loop.timerCount(), 1u);
}

TEST_F(QtEventLoopTest, AWindowClosedByAFiringGoesWhenTheFiringEnds) {
    auto* dialog = windowInstance<Dialog>();
    bool aliveInside = false;
    loop.schedule(0, [&] {
        dialog->Close();
        aliveInside = Dialog::alive == 1;
    });
    ASSERT_TRUE(waitUntil([&] { return Dialog::alive == 0; }));
    EXPECT_TRUE(aliveInside);
}

TEST_F(QtEventLoopTest, RunEndsWhenQuitIsCalled) {
    loop.schedule(0, [&] { loop.quit(); });
    loop.run();  // returns, or the test times out
    EXPECT_EQ(loop.pending(), 0u);
}

TEST_F(QtEventLoopTest, RunModalWaitsUntilTheWindowIsHiddenOrClosed) {
    struct Case {
        const char* name;
        void (*dismiss)(Window&);
    };
    const Case kCases[] = {
        {"hidden", [](Window& w) { w.Hide(); }},
        {"closed", [](Window& w) { w.Close(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* dialog = windowInstance<Dialog>();
        bool dismissed = false;
        loop.schedule(20, [&] {
            ASSERT_NE(widgetOf(*dialog), nullptr);
            EXPECT_TRUE(widgetOf(*dialog)->isModal());
            c.dismiss(*dialog);
            dismissed = true;
        });
        userEvent([&] { dialog->ShowModal(); });
        EXPECT_TRUE(dismissed) << "ShowModal returned before the window went";
        // A closed dialog went with the end of that event; a hidden one is still open.
        if (Window* open = app.findWindow(Dialog::kClassFullName)) open->Close();
        EXPECT_EQ(Dialog::alive, 0);
    }
}

TEST_F(QtEventLoopTest, AWindowBuiltVisibleAndShownModallyInOneEventGoesOnScreenOnceAlreadyModal) {
    // Mapping a window, unmapping it and mapping it again at once (to change
    // its modality) can make the window manager lose it.
    HideCounter counter;
    qApp->installEventFilter(&counter);
    bool checked = false;
    loop.schedule(20, [&] {
        auto* dialog = windowInstance<VisibleDialog>();
        ASSERT_NE(widgetOf(*dialog), nullptr);
        EXPECT_TRUE(widgetOf(*dialog)->isModal());
        EXPECT_EQ(counter.hides, 0);
        checked = true;
        dialog->Close();
    });
    userEvent([&] { windowInstance<VisibleDialog>()->ShowModal(); });
    qApp->removeEventFilter(&counter);
    EXPECT_TRUE(checked);
}

TEST_F(QtEventLoopTest, QuitEndsAModalLoopToo) {
    auto* dialog = windowInstance<Dialog>();
    loop.schedule(20, [&] { loop.quit(); });
    dialog->ShowModal();  // returns, or the test times out
    EXPECT_TRUE(dialog->isOpen());
}

TEST_F(QtEventLoopTest, HeldCallsWaitAndRunInOrderAfterTheLastRelease) {
    std::vector<std::string> fired;
    loop.hold();
    loop.hold();
    loop.schedule(0, [&] { fired.push_back("first"); });
    loop.schedule(10, [&] { fired.push_back("second"); });
    const EventLoop::TimerId cancelled = loop.schedule(5, [&] { fired.push_back("cancelled"); });
    EXPECT_FALSE(waitUntil([&] { return !fired.empty(); }, 100)) << "a call ran while held";
    loop.cancel(cancelled);

    loop.release();
    EXPECT_FALSE(waitUntil([&] { return !fired.empty(); }, 50)) << "a call ran while still held once";
    loop.release();
    EXPECT_TRUE(fired.empty()) << "a held call ran inside release()";

    ASSERT_TRUE(waitUntil([&] { return fired.size() == 2; }));
    EXPECT_FALSE(waitUntil([&] { return fired.size() > 2; }, 50));
    EXPECT_THAT(fired, ElementsAre("first", "second"));
    EXPECT_EQ(loop.pending(), 0u);
}

TEST_F(QtEventLoopTest, ACallScheduledAfterAReleaseFiresBehindTheHeldCalls) {
    std::vector<std::string> fired;
    loop.hold();
    loop.schedule(0, [&] { fired.push_back("held"); });
    loop.schedule(5, [&] { fired.push_back("held later"); });
    EXPECT_FALSE(waitUntil([&] { return !fired.empty(); }, 50)) << "a call ran while held";
    loop.release();
    loop.schedule(0, [&] { fired.push_back("after"); });
    ASSERT_TRUE(waitUntil([&] { return fired.size() == 3; }));
    EXPECT_THAT(fired, ElementsAre("held", "held later", "after"));
}

// A command's wait for the system (the lock's for the screen locker) runs as
// a nested loop: the program's calls are held, and a quit (SIGTERM's
// notifier, the tray's Quit) ends it at once.
TEST_F(QtEventLoopTest, ACommandsWaitHoldsTheScheduledCallsAndEndsAtItsEndOrAQuit) {
    struct Case {
        const char* name;
        bool quit;  // else the wait's own end comes
    };
    const Case kCases[] = {{"its end", false}, {"quit", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> fired;
        loop.schedule(0, [&] { fired.push_back("held"); });
        QObject guard;
        bool firedInside = true;
        QTimer::singleShot(300, Qt::PreciseTimer, &guard, [&] {
            firedInside = !fired.empty();
            if (c.quit) loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        loop.runCommandWait([&](QEventLoop& wait) {
            QTimer::singleShot(c.quit ? 5000 : 400, Qt::PreciseTimer, &wait, &QEventLoop::quit);
        });
        const qint64 took = clock.elapsed();
        EXPECT_FALSE(firedInside) << "a scheduled call ran during the wait";
        EXPECT_GE(took, 300);
        EXPECT_LT(took, 2000) << "the wait outlasted the quit";
        if (!c.quit) {
            EXPECT_TRUE(fired.empty()) << "a held call ran inside the wait's own event";
            EXPECT_TRUE(waitUntil([&] { return fired.size() == 1; }));
            continue;
        }
        // The program has ended: its calls stay held, and no further wait starts.
        EXPECT_FALSE(waitUntil([&] { return !fired.empty(); }, 300)) << "a held call ran after the quit";
        clock.restart();
        bool arranged = false;
        loop.runCommandWait([&](QEventLoop& wait) {
            arranged = true;
            QTimer::singleShot(1000, Qt::PreciseTimer, &wait, &QEventLoop::quit);
        });
        EXPECT_FALSE(arranged);
        EXPECT_LT(clock.elapsed(), 500);
    }
}

TEST_F(QtEventLoopTest, AMessageBoxWaitsInANestedLoopUntilItsOkOrAQuit) {
    struct Case {
        const char* name;
        void (*end)(QtEventLoop&, QMessageBox&);
    };
    const Case kCases[] = {
        {"OK", [](QtEventLoop&, QMessageBox& box) { box.button(QMessageBox::Ok)->click(); }},
        {"quit", [](QtEventLoop& loop, QMessageBox&) { loop.quit(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QtDesktop desktop(loop);
        QString shown;
        // Timed from the box's end, not from its making, which a loaded
        // machine or a sanitized build can stretch to seconds.
        QElapsedTimer sinceEnd;
        loop.schedule(20, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << "no message box is up";
            shown = box->text();
            sinceEnd.start();
            c.end(loop, *box);
        });
        // Should the loop outlast its end, the box goes later and the test fails instead of hanging.
        QObject guard;
        QTimer::singleShot(10000, &guard, [] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
        });
        userEvent([&] { desktop.MsgBox("Help text"); });
        ASSERT_TRUE(sinceEnd.isValid()) << "the box was not ended";
        EXPECT_LT(sinceEnd.elapsed(), 1000) << "the message box outlasted its end";
        EXPECT_EQ(shown, QStringLiteral("Help text"));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // After the quit a message box neither shows nor waits.
    QtDesktop desktop(loop);
    QElapsedTimer clock;
    clock.start();
    desktop.MsgBox("Too late");
    EXPECT_LT(clock.elapsed(), 500);
}

}  // namespace
