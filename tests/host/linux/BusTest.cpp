// The user's two buses where one of them goes only part of the way: the
// other answers, its calls come back within their bound, and the buses go at
// once; and a call's bound holds while Qt's one D-Bus thread is held up.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/host/linux/Buses.h"
#include "tests/host/fixtures/MockBus.h"
#include "tests/host/fixtures/ParkedDBusThread.h"
#include "tests/host/fixtures/StandInBus.h"
#include "tests/host/linux/TestSupport.h"

// How test names show a bus's kind.
void PrintTo(Bus::Kind kind, std::ostream* out)
{
    *out << (kind == Bus::Kind::System ? "system" : "session");
}

namespace {
using Answers = StandInBus::Answers;
using Transport = StandInBus::Transport;

// Two real buses, which the environment names as the user's.
struct TwoBuses {
    PrivateBus system;
    PrivateBus session;
    TwoBuses()
    {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
    }
};

TwoBuses& world()
{
    return SharedFixture<TwoBuses>::get();
}

// The call every bus daemon answers.
QDBusMessage getId()
{
    return Bus::daemonCall(QStringLiteral("GetId"));
}

// One bus that goes part of the way, standing where the environment names
// the user's bus of `kind`; it keeps what stands there.
struct Broken {
    const char* name;
    std::function<std::shared_ptr<void>(Bus::Kind kind, const Scratch& scratch)> standIn;
};

const char* variable(Bus::Kind kind)
{
    return kind == Bus::Kind::System ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS";
}

std::shared_ptr<void> pointAt(Bus::Kind kind, Answers answers, Transport transport)
{
    auto bus = std::make_shared<StandInBus>(answers, transport);
    setenv(variable(kind), bus->address().c_str(), 1);
    return bus;
}

// The session bus where clients look without an address: the runtime
// folder's "bus", here a folder whose name holds a ','; the system bus in
// such a folder, its address escaped.
std::shared_ptr<void> inCommaFolder(Bus::Kind kind, const Scratch& scratch)
{
    const std::string folder = scratch.file("run,time");
    std::filesystem::create_directory(folder);
    if (kind == Bus::Kind::Session) {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        return std::make_shared<StandInBus>(Answers::Auth, Transport::Unix, folder + "/bus");
    }
    auto bus = std::make_shared<StandInBus>(Answers::Auth, Transport::Unix, folder + "/system_bus_socket");
    setenv(variable(kind), bus->address().c_str(), 1);
    return bus;
}

const Broken kBroken[] = {
    {"SilentSocket", [](Bus::Kind kind, const Scratch&) { return pointAt(kind, Answers::Nothing, Transport::Unix); }},
    {"AuthThenSilent", [](Bus::Kind kind, const Scratch&) { return pointAt(kind, Answers::Auth, Transport::Unix); }},
    {"TcpSilent", [](Bus::Kind kind, const Scratch&) { return pointAt(kind, Answers::Nothing, Transport::Tcp); }},
    {"RuntimeFolderWithComma", inCommaFolder},
};

class OneBusPartWay : public testing::TestWithParam<std::tuple<int, Bus::Kind>> {};

TEST_P(OneBusPartWay, TheOtherAnswersWithinItsBoundAndBothGoAtOnce)
{
    const Broken& broken = kBroken[std::get<0>(GetParam())];
    const Bus::Kind brokenKind = std::get<1>(GetParam());
    world();
    Scratch scratch;
    const auto standIn = broken.standIn(brokenKind, scratch);

    auto buses = std::make_unique<Buses>();
    Bus& bad = brokenKind == Bus::Kind::System ? buses->system : buses->session;
    Bus& good = brokenKind == Bus::Kind::System ? buses->session : buses->system;
    QElapsedTimer clock;
    clock.start();
    const bool answered = good.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(1)).has_value();
    ASSERT_TRUE(answered) << "the " << good.name() << " bus did not answer within 1 s";
    // Qt's own default connections, which the tray and the theme ask for.
    bad.answerAtStart();
    QCoreApplication::processEvents();

    clock.restart();
    const QDBusMessage reply = good.call(getId());
    const qint64 took = clock.elapsed();
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_LE(took, std::chrono::milliseconds(Bus::kCallBound).count() + 200);
    EXPECT_FALSE(bad.connection()) << "the " << bad.name() << " bus counted as answered";
    EXPECT_GE(static_cast<StandInBus*>(standIn.get())->connections(), 1) << "nothing asked the stand-in";

    clock.restart();
    buses.reset();
    EXPECT_LE(clock.elapsed(), 500) << "the buses held up their end";
}

INSTANTIATE_TEST_SUITE_P(Buses, OneBusPartWay,
                         testing::Combine(testing::Range(0, int(std::size(kBroken))),
                                          testing::Values(Bus::Kind::System, Bus::Kind::Session)),
                         [](const testing::TestParamInfo<std::tuple<int, Bus::Kind>>& info) {
                             return std::string(kBroken[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) == Bus::Kind::System ? "_System" : "_Session");
                         });

// A daemon that closes every connection has answered the check: Qt's own
// connect then fails at once, and the bus comes as no bus, not as one that
// is still awaited.
TEST(BusAnswer, ADaemonThatClosesCountsAsAnswered)
{
    world();
    StandInBus closing(Answers::Closing);
    Bus bus(Bus::Kind::Session, QString::fromStdString(closing.address()), QStringLiteral("closing"));
    const auto connection = bus.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(2));
    ASSERT_TRUE(connection) << "the bus was still awaited";
    EXPECT_FALSE(connection->isConnected());
    EXPECT_GE(closing.connections(), 1);
}

// Qt connects through its one D-Bus thread, which waits inside libdbus while
// a daemon goes only part of the way (here a connect made past the check); a
// call on a bus that has answered still ends within its bound.
TEST(BusCallBound, HoldsWhileQtsDBusThreadIsHeldUp)
{
    world();
    Buses buses;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    ASSERT_TRUE(buses.system.waitUntil(deadline) && buses.session.waitUntil(deadline));
    ASSERT_EQ(buses.system.call(getId()).type(), QDBusMessage::ReplyMessage);

    std::optional<ParkedDBusThread> parked(std::in_place, std::chrono::seconds(30));
    for (Bus* bus : {&buses.system, &buses.session}) {
        QElapsedTimer clock;
        clock.start();
        const QDBusMessage reply = bus->call(getId());
        const qint64 took = clock.elapsed();
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << bus->name();
        EXPECT_GE(took, std::chrono::milliseconds(Bus::kCallBound).count() - 20) << bus->name();
        EXPECT_LE(took, std::chrono::milliseconds(Bus::kCallBound).count() + 200) << bus->name();
    }

    parked.reset();  // Qt's thread goes free
    EXPECT_TRUE(eventually([&] { return buses.system.call(getId()).type() == QDBusMessage::ReplyMessage; }))
        << "the system bus did not come back once Qt's thread was free";
}
}  // namespace

int main(int argc, char** argv)
{
    unsetenv("DISPLAY");
    return runHostTests(argc, argv, new SharedFixture<TwoBuses>());
}
