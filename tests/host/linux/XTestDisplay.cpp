#include "tests/host/linux/XTestDisplay.h"

#include <QCoreApplication>
#include <cstdlib>

namespace {
XvfbSession* session = nullptr;

class DisplayEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/slumbrix-test-no-bus", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/slumbrix-test-no-bus", 1);
        session = new XvfbSession;
    }
    void TearDown() override
    {
        delete session;
        session = nullptr;
    }
};
}  // namespace

XvfbSession& testDisplay()
{
    return *session;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    testing::AddGlobalTestEnvironment(new DisplayEnvironment);
    return RUN_ALL_TESTS();
}
