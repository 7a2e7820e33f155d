/*
 * Exercises the Qt-backed services: finding and opening pictures, the scoped XCB environment
 * option, stripping an address's angle brackets, the desktop clipboard, and SingleInstance, which
 * claims a well-known name on a session bus. The SingleInstanceTest fixture runs a private bus,
 * records the name of every connection and Bus it makes, and disconnects them all when the test
 * ends. A later instance's claim blocks on the first instance's reply, and that reply travels on
 * this thread's events, so the fixture runs such claims on a worker thread while this thread keeps
 * polling.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <optional>

#include "platform/host/qt/QtServices.h"
#include "platform/host/linux/Bus.h"
#include "platform/host/qt/SingleInstance.h"
#include "tests/host/fixtures/LateBus.h"
#include "platform/host/qt/XcbEnvironment.h"
#include "tests/host/fixtures/MockBus.h"
#include "tests/host/qt/QtHostTest.h"

namespace {

TEST(QtPicturesTest, TheInstalledFolderServesWhenNoneIsBesideTheProgram) {
    QTemporaryDir installed;
    QtPictures pictures(installed.path().toStdString());
    // The installed folder is only a fallback, so the test is meaningful only where no resources
    // folder sits next to the test program.
    ASSERT_FALSE(QDir(QCoreApplication::applicationDirPath()).exists("resources"));
    EXPECT_EQ(pictures.resourcesFolder(), installed.path().toStdString());
    // A folder that does not exist yields no folder at all, not its path.
    EXPECT_EQ(QtPictures("/nonexistent/slumbrix").resourcesFolder(), std::nullopt);
}

TEST(QtPicturesTest, OnlyAReadablePictureOpens) {
    QTemporaryDir folder;
    const QString picture = folder.filePath("Slumbrix32.png");
    // Width and height differ (32 by 30), so the checks would catch them being swapped.
    QImage image(32, 30, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));
    // A file with a picture's name but text inside; it must fail to open exactly as a missing file
    // does.
    QFile broken(folder.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    QtPictures pictures(folder.path().toStdString());
    const auto opened = pictures.openPicture(picture.toStdString());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Width(), 32);
    EXPECT_EQ(opened->Height(), 30);
    EXPECT_EQ(opened->path(), picture.toStdString());
    EXPECT_EQ(pictures.openPicture(folder.filePath("broken.png").toStdString()), nullptr);
    EXPECT_EQ(pictures.openPicture(folder.filePath("missing.png").toStdString()), nullptr);
}

// The option holds while the QApplication is made; the commands the program
// runs later inherit nothing of it, and a user's own value stays.
TEST(XcbEnvironmentTest, SetOnlyWhileItLivesAndNeverOverTheUsers) {
    // Both the value and whether it is set are saved, since qgetenv returns empty for an unset
    // variable too; the end of the test restores them.
    const QByteArray saved = qgetenv("QT_XCB_NO_MITSHM");
    const bool wasSet = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    struct Case {
        std::optional<QByteArray> users;
        QByteArray during;
    };
    // The user's value decides the outcome: unset gets "1" while the object lives, "0" is kept,
    // and a set but empty value stays set and empty.
    const Case kCases[] = {{std::nullopt, "1"}, {QByteArray("0"), "0"}, {QByteArray(""), ""}};
    for (const Case& c : kCases) {
        if (c.users)
            qputenv("QT_XCB_NO_MITSHM", *c.users);
        else
            qunsetenv("QT_XCB_NO_MITSHM");
        {
            // The option exists only within this block; the object's destruction at the closing
            // brace must undo it.
            XcbEnvironment options;
            EXPECT_TRUE(qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"));
            EXPECT_EQ(qgetenv("QT_XCB_NO_MITSHM"), c.during);
        }
        // Afterwards the variable is set only if the user had set it, and it holds the user's
        // value or nothing.
        EXPECT_EQ(qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"), c.users.has_value());
        EXPECT_EQ(qgetenv("QT_XCB_NO_MITSHM"), c.users.value_or(QByteArray()));
    }
    if (wasSet)
        qputenv("QT_XCB_NO_MITSHM", saved);
    else
        qunsetenv("QT_XCB_NO_MITSHM");
}

TEST(QtDesktopTest, AddressesLoseTheirAngleBrackets) {
    struct Case {
        const char* given;
        const char* opened;
    };
    // A lone "<" has no closing bracket and is left as it is; text without brackets passes through
    // unchanged.
    const Case kCases[] = {
        {"<https://example.org/>", "https://example.org/"},
        {"<mailto:someone@example.org>", "mailto:someone@example.org"},
        {"https://example.org/", "https://example.org/"},
        {"<", "<"},
        {"", ""},
    };
    for (const Case& c : kCases) EXPECT_EQ(strippedAddress(c.given), c.opened) << c.given;
}

TEST(QtDesktopTest, TheClipboardIsTheDesktops) {
    QtEventLoop loop;
    QtDesktop desktop(loop);
    // The desktop takes UTF-8 bytes, so the clipboard must hold the same text decoded from UTF-8.
    desktop.setClipboardText("12 \xc3\xa9");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("12 \xc3\xa9"));
    QGuiApplication::clipboard()->setText(QStringLiteral("34"));
    EXPECT_EQ(desktop.clipboardText(), "34");
    // A cleared clipboard reads back as an empty string.
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(desktop.clipboardText(), "");
}

// Each SingleInstance stands for one Slumbrix process: a connection of its
// own to a private session bus.
class SingleInstanceTest : public ::testing::Test {
protected:
    QDBusConnection connection(const QString& name) {
        // The name is recorded so the fixture's destructor disconnects this connection.
        names_.push_back(name);
        return QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), name);
    }
    // A start on the private bus, which is up: the start finds it answered,
    // also where a loaded machine or a sanitized build makes the bus's
    // handshake outlast the start's own wait for it.
    Bus& session(const QString& name) {
        Bus& bus = sessionAt(QString::fromStdString(bus_.address()), name);
        // The check is an EXPECT, so a bus that never answers fails the test but still returns the
        // Bus to the caller.
        EXPECT_TRUE(bus.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(10))) << "the bus answers";
        return bus;
    }
    Bus& sessionAt(const QString& address, const QString& name) {
        names_.push_back(name);
        // Each Bus lives in its own heap allocation, so the returned reference stays valid while
        // sessions_ grows.
        sessions_.push_back(std::make_unique<Bus>(Bus::Kind::Session, address, name));
        return *sessions_.back();
    }
    void disconnect(const QString& name) { QDBusConnection::disconnectFromBus(name); }
    ~SingleInstanceTest() override {
        // Covers the connections from both connection() and sessionAt(); a name such as "observer"
        // can appear more than once in the list.
        for (const QString& name : names_) disconnect(name);
    }
    // A later start: its claim waits for the first one's answer, which this
    // thread's events carry, so it runs on a thread of its own.
    static bool claimFromAnotherThread(SingleInstance& later) {
        // Atomic because the worker thread writes it while this thread reads it in waitUntil.
        std::atomic<bool> done = false;
        bool claimed = true;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            claimed = later.claim();
            done = true;
        }));
        thread->start();
        // The polling processes this thread's events, which carries the first instance's reply;
        // the deadline is 10 seconds.
        waitUntil([&] { return done.load(); }, 10000);
        // The thread is joined before claimed is read and before the unique_ptr destroys the
        // thread.
        thread->wait();
        return claimed;
    }

    PrivateBus bus_;
    std::vector<QString> names_;
    std::vector<std::unique_ptr<Bus>> sessions_;
};

TEST_F(SingleInstanceTest, ALaterStartAsksTheFirstToShowItselfAndEnds) {
    SingleInstance first(session("first"));
    int shows = 0;
    first.setShowHandler([&] { ++shows; });
    ASSERT_TRUE(first.claim());
    // A separate observer connection confirms that the name is actually registered on the bus.
    EXPECT_TRUE(connection("observer").interface()->isServiceRegistered(SingleInstance::kName));
    // Each later start fails to claim and asks the first to show itself, so two starts give two
    // shows.
    for (const char* later : {"second", "third"}) {
        SingleInstance instance(session(later));
        EXPECT_FALSE(claimFromAnotherThread(instance)) << later << " runs beside the first";
    }
    // The show requests reach the handler through this thread's events, so they can arrive after
    // the claims have returned.
    EXPECT_TRUE(waitUntil([&] { return shows == 2; })) << shows << " shows";
}

// (A killed Slumbrix's name goes with its connection: the bus sees to that.)
TEST_F(SingleInstanceTest, TheNameIsFreeAgainOnceTheFirstHasEnded) {
    auto first = std::make_unique<SingleInstance>(session("first"));
    ASSERT_TRUE(first->claim());
    // Destroying the first instance frees the name for the next claim.
    first.reset();
    EXPECT_FALSE(connection("observer").interface()->isServiceRegistered(SingleInstance::kName).value());
    SingleInstance next(session("next"));
    EXPECT_TRUE(next.claim());
}

// A session bus that answers only after start-up's wait: the start runs on,
// and claims the name once the bus answers.
TEST_F(SingleInstanceTest, ABusThatAnswersLateIsClaimedThen) {
    LateBus late(bus_.address());
    SingleInstance instance(sessionAt(QString::fromStdString(late.address()), "late"));
    int handedOver = 0;
    instance.setHandOverHandler([&] { ++handedOver; });
    // Claim returns true, meaning the program runs, even though the name is not yet held, as the
    // next check shows.
    EXPECT_TRUE(instance.claim()) << "a start that waited for the bus";
    EXPECT_FALSE(connection("observer").interface()->isServiceRegistered(SingleInstance::kName).value());

    late.answer();

    EXPECT_TRUE(waitUntil([&] {
        return connection("observer").interface()->isServiceRegistered(SingleInstance::kName).value();
    }, 5000)) << "the name was not claimed once the bus answered";
    // Nobody held the name, so there was no one to hand over to.
    EXPECT_EQ(handedOver, 0);
}

// Where another one took the name meanwhile, this one asks it to show
// itself, says so once and hands over to it.
TEST_F(SingleInstanceTest, ABusThatAnswersLateWhileAnotherRunsHandsOverToIt) {
    SingleInstance first(session("first"));
    int shows = 0;
    first.setShowHandler([&] { ++shows; });
    ASSERT_TRUE(first.claim());
    LateBus late(bus_.address());
    SingleInstance later(sessionAt(QString::fromStdString(late.address()), "later"));
    int handedOver = 0;
    later.setHandOverHandler([&] { ++handedOver; });
    // Stderr is captured before the claim, so the hand-over message is caught whenever it is
    // written.
    testing::internal::CaptureStderr();
    const bool runs = later.claim();

    late.answer();

    // Capture stays on until both the hand-over and the first's show are seen, or until 5 seconds
    // have passed.
    const bool done = waitUntil([&] { return handedOver == 1 && shows == 1; }, 5000);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(runs) << "a start that waited for the bus";
    EXPECT_TRUE(done) << shows << " shows, " << handedOver << " hand-overs";
    EXPECT_THAT(said, ::testing::HasSubstr("hands over"));
}

TEST_F(SingleInstanceTest, WithoutABusEveryStartRunsAndSaysSo) {
    testing::internal::CaptureStderr();
    // Nothing listens at this address, so neither instance can see the other and both claims
    // succeed.
    SingleInstance first(sessionAt(QStringLiteral("unix:path=/nonexistent/bus"), "none-1"));
    SingleInstance second(sessionAt(QStringLiteral("unix:path=/nonexistent/bus"), "none-2"));
    const bool firstRuns = first.claim();
    const bool secondRuns = second.claim();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(firstRuns);
    EXPECT_TRUE(secondRuns);
    EXPECT_THAT(said, ::testing::HasSubstr("no session bus"));
}

}  // namespace
