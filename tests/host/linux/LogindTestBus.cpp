#include "tests/host/linux/LogindTestBus.h"

#include <QCoreApplication>
#include <cstdlib>

namespace {
LogindMockBus* bus = nullptr;

class BusEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        unsetenv("XDG_SESSION_ID");
        // GNOME's settings from the test schema, in memory.
        setenv("GSETTINGS_SCHEMA_DIR", SLUMBRIX_TEST_SCHEMA_DIR, 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        bus = new LogindMockBus;
    }
    void TearDown() override
    {
        delete bus;
        bus = nullptr;
    }
};
}  // namespace

LogindMockBus& testBus()
{
    return *bus;
}

void LogindTest::SetUp()
{
    testBus().startLogind();
    logind().reset();
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    testing::AddGlobalTestEnvironment(new BusEnvironment);
    return RUN_ALL_TESTS();
}
