// The probe a bus's thread makes before Qt connects: it comes back once the
// daemon has answered a whole handshake, or where Qt's own attempt cannot
// wait (nothing to connect to, a transport it leaves to Qt), and waits, until
// stopped, for a daemon that goes only part of the way.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/linux/BusProbe.h"
#include "tests/host/fixtures/MockBus.h"
#include "tests/host/fixtures/StandInBus.h"
#include "tests/host/linux/TestSupport.h"

namespace {
using namespace std::chrono_literals;
using Answers = StandInBus::Answers;
using Transport = StandInBus::Transport;

// awaitBusAnswer on a thread of its own, stopped when this goes.
class Probing {
public:
    // Members start in declaration order, so the eventfd exists before the thread is launched with
    // it. The lambda takes the address and the descriptor by value, so the thread needs nothing of
    // the caller's. launch::async starts it at once.
    explicit Probing(const std::string& address)
        : stop_(::eventfd(0, EFD_CLOEXEC)),
          result_(std::async(std::launch::async, [address, stop = stop_] { return awaitBusAnswer(address, stop); }))
    {
    }
    // Stop first, then wait, then close: the thread may still be watching the descriptor, and
    // closing it before the wait would pull it from under the probe.
    ~Probing()
    {
        stop();
        // Once answered() has called get(), the future is no longer valid, and waiting on it is
        // then not allowed.
        if (result_.valid())
            result_.wait();
        ::close(stop_);
    }
    // Adds one to the eventfd's counter, which makes it readable. A second stop only raises the
    // count, so the test's own stop and the destructor's do not conflict. An eventfd takes exactly
    // eight bytes per write.
    void stop()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
    }
    // Checks without taking the result, so it can be asked again, as the test does before and
    // after a stop.
    bool endsWithin(std::chrono::milliseconds limit) { return result_.wait_for(limit) == std::future_status::ready; }
    // Takes the result once. Call it only after endsWithin has returned true, or it blocks until
    // the probe ends.
    bool answered() { return result_.get(); }

private:
    int stop_;
    std::future<bool> result_;
};

// What the probe is pointed at: the objects behind the address live as long.
struct Target {
    std::string address;
    // shared_ptr<void> holds fixtures of different types (StandInBus, PrivateBus, Scratch) and
    // still destroys each with its own deleter.
    std::vector<std::shared_ptr<void>> keep;
};

Target standIn(Answers answers, Transport transport = Transport::Unix)
{
    auto bus = std::make_shared<StandInBus>(answers, transport);
    return {bus->address(), {bus}};
}

enum class Expect { Answered, Waits };

struct ProbeCase {
    const char* name;
    std::function<Target()> target;
    Expect expect;
};

void PrintTo(const ProbeCase& c, std::ostream* out)
{
    *out << c.name;
}

class BusProbeTest : public testing::TestWithParam<ProbeCase> {};

TEST_P(BusProbeTest, ComesBackOnlyOnceTheDaemonHasAnsweredAWholeHandshake)
{
    // Made before probing, so the probe is stopped and joined before the daemon behind the address
    // goes.
    const Target target = GetParam().target();
    Probing probing(target.address);
    if (GetParam().expect == Expect::Answered) {
        // When the probe has not ended, ASSERT returns before answered(), whose get() would block;
        // the destructor then stops the probe.
        ASSERT_TRUE(probing.endsWithin(5s)) << "still waiting at " << target.address;
        EXPECT_TRUE(probing.answered());
        return;
    }
    // The wait must outlast 400 ms, then end within 200 ms of the stop with false as its result.
    EXPECT_FALSE(probing.endsWithin(400ms)) << "came back from " << target.address;
    probing.stop();
    ASSERT_TRUE(probing.endsWithin(200ms)) << "the stop did not end the wait";
    EXPECT_FALSE(probing.answered());
}

INSTANTIATE_TEST_SUITE_P(
    Daemons, BusProbeTest,
    testing::Values(
        ProbeCase{"a bus daemon",
                  [] {
                      auto bus = std::make_shared<PrivateBus>();
                      return Target{bus->address(), {bus}};
                  },
                  Expect::Answered},
        ProbeCase{"a socket that never answers", [] { return standIn(Answers::Nothing); }, Expect::Waits},
        ProbeCase{"OK to the AUTH line, then nothing", [] { return standIn(Answers::Auth); }, Expect::Waits},
        ProbeCase{"the Hello answered big-endian after a signal", [] { return standIn(Answers::Hello); },
                  Expect::Answered},
        ProbeCase{"a connection closed at once", [] { return standIn(Answers::Closing); }, Expect::Answered},
        ProbeCase{"an abstract socket: OK to the AUTH line, then nothing",
                  [] { return standIn(Answers::Auth, Transport::Abstract); }, Expect::Waits},
        ProbeCase{"an abstract socket: the Hello answered", [] { return standIn(Answers::Hello, Transport::Abstract); },
                  Expect::Answered},
        ProbeCase{"tcp: a listener that never answers", [] { return standIn(Answers::Nothing, Transport::Tcp); },
                  Expect::Waits},
        ProbeCase{"tcp: OK to the AUTH line, then nothing", [] { return standIn(Answers::Auth, Transport::Tcp); },
                  Expect::Waits},
        ProbeCase{"tcp: a bus daemon that takes a cookie",
                  [] {
                      auto bus = std::make_shared<PrivateBus>("tcp:host=127.0.0.1,port=0", "DBUS_COOKIE_SHA1");
                      return Target{bus->address(), {bus}};
                  },
                  Expect::Answered},
        ProbeCase{"tcp: a cookie taken, then nothing", [] { return standIn(Answers::Cookie, Transport::Tcp); },
                  Expect::Waits},
        ProbeCase{"tcp: EXTERNAL rejected for a cookie, then nothing",
                  [] { return standIn(Answers::Rejecting, Transport::Tcp); }, Expect::Waits},
        ProbeCase{"nothing listening", [] { return Target{"unix:path=/nonexistent/slumbrix-probe", {}}; },
                  Expect::Answered},
        ProbeCase{"an entry that cannot be opened, then a silent one",
                  [] {
                      Target silent = standIn(Answers::Nothing);
                      // Entries joined by ';' are separate addresses. An unopenable first entry
                      // must not count as an answer, so the probe reaches the silent entry and
                      // waits.
                      silent.address = "unix:path=/nonexistent/slumbrix-probe;" + silent.address;
                      return silent;
                  },
                  Expect::Waits},
        ProbeCase{"an entry that answers, then a silent one",
                  [] {
                      Target whole = standIn(Answers::Hello);
                      Target silent = standIn(Answers::Nothing);
                      return Target{whole.address + ";" + silent.address, {whole.keep[0], silent.keep[0]}};
                  },
                  Expect::Answered},
        ProbeCase{"a half-answering socket in a folder named with , ; and %",
                  [] {
                      auto folder = std::make_shared<Scratch>();
                      // ',', ';' and '%' each have a meaning in a D-Bus address, so this path only
                      // works if it is escaped on the way to the probe. The folder is kept alive
                      // with the bus.
                      const std::string odd = folder->file("run,time;x%41");
                      std::filesystem::create_directory(odd);
                      auto bus = std::make_shared<StandInBus>(Answers::Auth, Transport::Unix, odd + "/bus");
                      return Target{bus->address(), {bus, folder}};
                  },
                  Expect::Waits},
        ProbeCase{"unixexec:, left to Qt", [] { return Target{"unixexec:path=/bin/cat", {}}; }, Expect::Answered}),
    [](const testing::TestParamInfo<ProbeCase>& info) {
        std::string name;
        // gtest names allow only letters, digits and '_', so anything else becomes '_': "a bus
        // daemon" gives a_bus_daemon. The cast keeps negative char values away from isalnum.
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });
}  // namespace

int main(int argc, char** argv)
{
    return runHostTests(argc, argv, nullptr);
}
