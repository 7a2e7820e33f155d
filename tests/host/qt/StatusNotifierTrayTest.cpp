// The tray icon as a StatusNotifier item, against a stand-in watcher and host
// on a private session bus: it comes to a tray that starts later or
// restarts, and its menu, badge and click work as the X tray icon's do.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/framework/MenuMBS.h"
#include "platform/host/linux/Bus.h"
#include "platform/host/qt/DBusMenu.h"
#include "platform/host/qt/QtTray.h"
#include "platform/host/qt/StatusNotifierItem.h"
#include "tests/host/fixtures/MockBus.h"
#include "tests/host/fixtures/ParkedDBusThread.h"
#include "tests/host/qt/QtHostTest.h"
#include "tests/host/qt/TrayMenuListener.h"

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenu = QStringLiteral("com.canonical.dbusmenu");

// A panel's StatusNotifierWatcher, with a host registered on it: it owns
// the watcher's name on a connection of its own, and records the services
// that register.
class StandInWatcher : public QDBusVirtualObject {
public:
    explicit StandInWatcher(const std::string& address)
        : connection_(QDBusConnection::connectToBus(QString::fromStdString(address), name())) {
        connection_.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), this);
        // The name is free once the bus has seen an earlier watcher's connection go.
        EXPECT_TRUE(waitUntil([&] { return connection_.registerService(kWatcher); }));
    }
    ~StandInWatcher() override {
        connection_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(connection_.name());
    }

    QStringList registered;
    bool hostRegistered = true;
    bool answersRegistrations = true;  // false: a watcher that takes the call and never answers

    // A host comes to the watcher, or leaves it, and the watcher says so.
    void setHost(bool registered) {
        hostRegistered = registered;
        connection_.send(QDBusMessage::createSignal(
            QStringLiteral("/StatusNotifierWatcher"), kWatcher,
            registered ? QStringLiteral("StatusNotifierHostRegistered") : QStringLiteral("StatusNotifierHostUnregistered")));
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("RegisterStatusNotifierItem")) {
            registered << message.arguments().value(0).toString();
            if (answersRegistrations) connection.send(message.createReply());
            return true;
        }
        if (message.member() == QLatin1String("Get") &&
            message.arguments().value(1).toString() == QLatin1String("IsStatusNotifierHostRegistered")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(hostRegistered))));
            return true;
        }
        return false;
    }

private:
    static QString name() {
        static int count = 0;
        return QStringLiteral("stand-in-watcher-%1").arg(++count);
    }
    QDBusConnection connection_;
};

QIcon art() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(0x20, 0x30, 0x80));
    return QIcon(QPixmap::fromImage(image));
}

class StatusNotifierTrayTest : public QtHostTest {
protected:
    StatusNotifierTrayTest() {
        // Qt's own default session connection is this bus too, as in the
        // program where the bus answered at start.
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
        tray.listen(&listener);
        StatusNotifierItem::registerTypes();
    }

    // A call from a host, answered while Qt's events run (the item is served here too).
    QDBusMessage ask(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            tray.statusNotifierItem() ? tray.statusNotifierItem()->serviceName() : QString(), path, interface, method);
        call.setArguments(arguments);
        return host().call(call, QDBus::BlockWithGui, 2000);
    }
    QVariant property(const QString& name) {
        const QDBusMessage reply = ask(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"), {kItem, name});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    // The menu as a host opens it: AboutToShow, then the layout's entries.
    QList<DBusMenuLayoutItem> openMenu() {
        ask(QStringLiteral("/MenuBar"), kMenu, QStringLiteral("AboutToShow"), {0});
        const QDBusMessage reply = ask(QStringLiteral("/MenuBar"), kMenu, QStringLiteral("GetLayout"), {0, -1, QStringList()});
        DBusMenuLayoutItem root;
        reply.arguments().value(1).value<QDBusArgument>() >> root;
        QList<DBusMenuLayoutItem> entries;
        for (const QVariant& child : root.children) {
            DBusMenuLayoutItem entry;
            child.value<QDBusArgument>() >> entry;
            entries << entry;
        }
        return entries;
    }
    static QStringList labels(const QList<DBusMenuLayoutItem>& entries) {
        QStringList texts;
        for (const auto& e : entries)
            texts << (e.properties.value("type") == "separator" ? QStringLiteral("-") : e.properties.value("label").toString());
        return texts;
    }
    QDBusConnection host() { return bus.connection(); }
    // Qt keeps a connection by its name: each test's bus gets a new one.
    static QString connectionName() {
        static int count = 0;
        return QStringLiteral("tray-test-session-%1").arg(++count);
    }
    void showOnTheBus() {
        tray.show(session);
        ASSERT_TRUE(waitUntil([&] { return tray.statusNotifierItem() != nullptr; }));
    }

    PrivateBus bus;
    Bus session{Bus::Kind::Session, QString::fromStdString(bus.address()), connectionName()};
    MenuListener listener;
    QtTray tray{art()};
};

TEST_F(StatusNotifierTrayTest, TheIconComesToAStatusTrayThatStartsLaterAndAgainWhenItRestarts) {
    showOnTheBus();
    EXPECT_TRUE(waitUntil([&] { return tray.xIconShown(); })) << "without a StatusNotifier host, Qt's X tray icon";

    auto watcher = std::make_unique<StandInWatcher>(bus.address());
    const QString service = tray.statusNotifierItem()->serviceName();
    EXPECT_TRUE(service.startsWith("org.kde.StatusNotifierItem-")) << service.toStdString();
    ASSERT_TRUE(waitUntil([&] { return watcher->registered == QStringList{service}; }, 3000));
    EXPECT_TRUE(waitUntil([&] { return !tray.xIconShown(); })) << "the X tray icon stayed beside the item";

    watcher.reset();  // the panel ends ...
    EXPECT_TRUE(waitUntil([&] { return tray.xIconShown(); })) << "the X tray icon is back while no host shows the item";
    watcher = std::make_unique<StandInWatcher>(bus.address());  // ... and starts again
    EXPECT_TRUE(waitUntil([&] { return watcher->registered == QStringList{service}; }, 3000));
    EXPECT_TRUE(waitUntil([&] { return !tray.xIconShown(); }));
}

TEST_F(StatusNotifierTrayTest, TheXIconGivesWayOnlyWhileTheWatcherHasAHost) {
    StandInWatcher watcher(bus.address());
    watcher.hostRegistered = false;
    showOnTheBus();
    ASSERT_TRUE(waitUntil([&] { return watcher.registered.size() == 1; }, 3000));
    EXPECT_TRUE(waitUntil([&] { return tray.xIconShown(); })) << "a watcher without a host shows nothing";
    watcher.setHost(true);
    EXPECT_TRUE(waitUntil([&] { return !tray.xIconShown(); })) << "the host that came shows the item";
    watcher.setHost(false);
    EXPECT_TRUE(waitUntil([&] { return tray.xIconShown(); })) << "the host left";
}

TEST_F(StatusNotifierTrayTest, WhereAStatusTrayRunsAtTheStartQtsXIconIsNeverMade) {
    StandInWatcher watcher(bus.address());
    showOnTheBus();
    ASSERT_TRUE(waitUntil([&] { return watcher.registered.size() == 1; }, 3000));
    QApplication::processEvents();
    EXPECT_FALSE(tray.xIconMade()) << "Qt's icon, made now, could choose the StatusNotifier host for the run";
}

TEST_F(StatusNotifierTrayTest, TheHostsMenuIsTheListenersBuiltAnewAtEachOpeningAndActsAsTheTrayMenu) {
    StandInWatcher watcher(bus.address());
    showOnTheBus();
    const QStringList expected = {"Disable Sleep", "Custom...", "-", "Slumbrix Preferences", "-", "Quit"};
    EXPECT_EQ(labels(openMenu()), expected);
    listener.marked = 1;
    const int requests = listener.requests;
    const QList<DBusMenuLayoutItem> entries = openMenu();
    EXPECT_GT(listener.requests, requests) << "the menu is asked of the listener at each opening";
    EXPECT_EQ(entries.value(0).properties.value("toggle-state").toInt(), 1) << "the marked item";
    EXPECT_EQ(entries.value(1).properties.value("toggle-type").toString(), QString()) << "a command is no choice";
    EXPECT_EQ(entries.value(5).properties.value("toggle-type").toString(), QString()) << "Quit";

    ask("/MenuBar", kMenu, "Event", {entries.value(3).id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(waitUntil([&] { return !listener.commands.empty(); }));
    EXPECT_EQ(listener.commands, std::vector<std::int32_t>{OSTypeFromStringMBS("Pref")});

    ask("/MenuBar", kMenu, "Event", {entries.value(5).id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(waitUntil([&] { return app.quitting(); }));
    EXPECT_EQ(listener.commands.size(), 1u) << "the listener was given a command for Quit";
}

TEST_F(StatusNotifierTrayTest, AnIdStaysWithItsEntryWhenTheMenuAroundItChanges) {
    showOnTheBus();
    const QList<DBusMenuLayoutItem> before = openMenu();
    ASSERT_EQ(labels(before).value(0), "Disable Sleep");
    listener.withoutFirst = true;
    const QList<DBusMenuLayoutItem> after = openMenu();
    ASSERT_EQ(labels(after), QStringList({"Custom...", "-", "Slumbrix Preferences", "-", "Quit"}));
    for (int i = 0; i < after.size(); ++i) EXPECT_EQ(after.at(i).id, before.at(i + 1).id) << labels(after).at(i).toStdString();

    const auto click = [&](int id) {
        return ask("/MenuBar", kMenu, "Event", {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    };
    EXPECT_EQ(click(before.at(0).id).type(), QDBusMessage::ErrorMessage) << "an entry that has gone";
    EXPECT_EQ(click(before.at(1).id).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(waitUntil([&] { return !listener.commands.empty(); }));
    EXPECT_EQ(listener.commands, std::vector<std::int32_t>{OSTypeFromStringMBS("SlpC")});
}

TEST_F(StatusNotifierTrayTest, AClickOnTheItemCallsTheActivationHandler) {
    int shown = 0;
    tray.setActivationHandler([&] { ++shown; });
    showOnTheBus();
    ask("/StatusNotifierItem", kItem, "Activate", {0, 0});
    EXPECT_TRUE(waitUntil([&] { return shown == 1; }));
    ask("/StatusNotifierItem", kItem, "SecondaryActivate", {0, 0});
    QApplication::processEvents();
    EXPECT_EQ(shown, 1);
}

TEST_F(StatusNotifierTrayTest, AHostThatAsksForTheMenuAtAPointGetsTheTrayMenuThere) {
    showOnTheBus();
    ask("/StatusNotifierItem", kItem, "ContextMenu", {60, 50});
    ASSERT_TRUE(waitUntil([&] { return tray.menu().isVisible(); }));
    EXPECT_EQ(tray.menu().geometry().topLeft(), QPoint(60, 50));
    EXPECT_EQ(actionTexts(tray.menu()), QStringList({"Disable Sleep", "Custom...", "-", "Slumbrix Preferences", "-", "Quit"}));
    tray.menu().close();
}

TEST_F(StatusNotifierTrayTest, TheBadgeIsDrawnOnTheItemsPicturesAndItsWordsAreInTheTooltip) {
    showOnTheBus();
    const auto picturesAt22 = [&] {
        StatusNotifierPixmaps pixmaps;
        property("IconPixmap").value<QDBusArgument>() >> pixmaps;
        for (const auto& p : pixmaps)
            if (p.width == 22) return p.bytes;
        return QByteArray();
    };
    const auto toolTipTitle = [&] {
        StatusNotifierToolTip tip;
        property("ToolTip").value<QDBusArgument>() >> tip;
        return tip.title;
    };
    EXPECT_EQ(picturesAt22(), StatusNotifierItem::pixmapOf(QtTray::drawn(art(), 22, false)).bytes);
    EXPECT_FALSE(toolTipTitle().contains("Sleep Off"));
    tray.setBadgeLabel("Sleep Off");
    EXPECT_EQ(picturesAt22(), StatusNotifierItem::pixmapOf(QtTray::drawn(art(), 22, true)).bytes);
    EXPECT_TRUE(toolTipTitle().contains("Sleep Off")) << toolTipTitle().toStdString();
    // Network byte order: alpha first.
    const QByteArray bytes = picturesAt22();
    ASSERT_EQ(bytes.size(), 22 * 22 * 4);
    EXPECT_EQ(quint8(bytes.at(0)), qAlpha(QtTray::drawn(art(), 22, true).pixel(0, 0)));
}

TEST(DBusMenuLabelTest, QtMnemonicsBecomeDBusMenuOnes) {
    const std::pair<const char*, const char*> cases[] = {
        {"Sleep Now", "Sleep Now"},
        {"Tom && Jerry", "Tom & Jerry"},
        {"&Quit", "_Quit"},
        {"snake_case", "snake__case"},
    };
    for (const auto& [caption, label] : cases) EXPECT_EQ(DBusMenu::label(caption), label) << caption;
}

}  // namespace

namespace {
// The item's name is its own: where another connection owns the first of
// this process's names, the bus answers EXISTS, and the item takes the next
// one, under which the watcher gets it.
TEST_F(StatusNotifierTrayTest, ANameAnotherConnectionOwnsIsNotTakenAsTheItems) {
    const QString first = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    const QString second = QStringLiteral("org.kde.StatusNotifierItem-%1-2").arg(QCoreApplication::applicationPid());
    QDBusConnection other = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), connectionName());
    ASSERT_TRUE(other.registerService(first));
    StandInWatcher watcher(bus.address());

    showOnTheBus();

    EXPECT_TRUE(waitUntil([&] { return !watcher.registered.isEmpty(); })) << "the item never registered";
    EXPECT_EQ(tray.statusNotifierItem()->serviceName().toStdString(), second.toStdString());
    EXPECT_EQ(watcher.registered.join(u' ').toStdString(), second.toStdString());
    const QString ours = session.connection()->baseService();
    EXPECT_EQ(host().interface()->serviceOwner(second).value().toStdString(), ours.toStdString())
        << "the item's connection does not own its name";
    EXPECT_NE(host().interface()->serviceOwner(first).value().toStdString(), ours.toStdString());
    QDBusConnection::disconnectFromBus(other.name());
}
}  // namespace

namespace {
// The item's answers are awaited on our own clock: with Qt's D-Bus thread
// held (Qt keeps its own call timeouts there), a watcher that does not
// answer still leaves the item settled as not shown after its bound.
TEST_F(StatusNotifierTrayTest, WithQtsDBusThreadHeldTheItemSettlesAfterItsBound) {
    StandInWatcher watcher(bus.address());
    watcher.answersRegistrations = false;
    ASSERT_TRUE(waitUntil([&] { return session.connection().has_value(); }));
    QMenu menu;
    StatusNotifierItem item(session, *session.connection(), menu, [] {});
    ASSERT_TRUE(waitUntil([&] { return !watcher.registered.isEmpty(); })) << "the item never registered";
    ParkedDBusThread parked(std::chrono::seconds(8));
    QElapsedTimer clock;
    clock.start();

    const bool settled = waitUntil([&] { return item.settled(); }, 6000);

    EXPECT_TRUE(settled) << "the item's answer was awaited through Qt's D-Bus thread";
    EXPECT_LE(clock.elapsed(), 2500);
    EXPECT_FALSE(item.shown());
}
}  // namespace

namespace {
// The socket path of a bus listening at "unix:path=...".
std::string socketPathOf(const std::string& address) {
    const std::string prefix = "unix:path=";
    const std::size_t start = address.find(prefix);
    if (start == std::string::npos) return {};
    const std::size_t end = address.find(',', start);
    return address.substr(start + prefix.size(), end == std::string::npos ? std::string::npos : end - start - prefix.size());
}

// Qt's X tray icon, when first made, asks Qt's session connection from the
// UI thread whether a StatusNotifier host runs. While another bus's connect
// holds Qt's D-Bus thread (its daemon answered the check, then stalled), the
// icon waits for that connect to end, and the windows go on meanwhile.
TEST_F(StatusNotifierTrayTest, QtsIconWaitsForAConnectThatHoldsQtsDBusThreadAndTheWindowsGoOn) {
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    ASSERT_TRUE(waitUntil([&] { return session.connection().has_value(); }));
    PrivateBus otherDaemon("unix:dir=/tmp");
    StandInBus stalling(StandInBus::Answers::FirstPutThrough, socketPathOf(otherDaemon.address()));
    Bus system(Bus::Kind::System, QString::fromStdString(stalling.address()), connectionName());
    ASSERT_TRUE(waitUntil([&] { return system.inQtConnect() && stalling.connections() >= 2; }, 3000))
        << "the other bus's check did not go through, or Qt's connect did not start";
    // Let Qt's thread go after a while at the latest, so that a test of code
    // that waits for it ends (and fails).
    std::atomic<bool> done = false;
    std::thread release([&stalling, &done] {
        for (int waited = 0; waited < 12000 && !done; waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stalling.closeAll();
    });

    tray.show(session, &system);
    // Without a watcher the item is not shown; its answers cannot come while
    // Qt's thread is held, so it settles on its own bounds, and then the
    // icon would be made.
    QElapsedTimer clock;
    clock.start();
    qint64 longestGap = 0;
    qint64 last = 0;
    qint64 settledAt = -1;
    while (clock.elapsed() < 9000 && (settledAt < 0 || clock.elapsed() < settledAt + 1000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
        if (settledAt < 0 && tray.statusNotifierItem() && tray.statusNotifierItem()->settled())
            settledAt = clock.elapsed();
    }
    EXPECT_GE(settledAt, 0) << "the item never settled while Qt's thread was held";
    EXPECT_LT(longestGap, 1000) << "the UI thread waited for Qt's D-Bus thread";
    EXPECT_FALSE(tray.xIconMade()) << "Qt's icon was made while a connect held Qt's D-Bus thread";

    done = true;  // the connect ends (it fails), and the icon comes
    release.join();
    EXPECT_TRUE(waitUntil([&] { return tray.xIconShown(); }, 3000)) << "no X tray icon once the connect ended";
}
}  // namespace
