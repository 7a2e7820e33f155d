/*
 * Shares one logind mock bus across this program's tests, and each LogindTest starts logind and
 * resets the mock first. main clears DISPLAY and XDG_SESSION_ID and points GSettings at the test
 * schema in memory.
 */
#include "tests/host/linux/LogindTestBus.h"

#include <cstdlib>

LogindMockBus& testBus()
{
    return SharedFixture<LogindMockBus>::get();
}

void LogindTest::SetUp()
{
    testBus().startLogind();
    logind().reset();
}

int main(int argc, char** argv)
{
    return runHostTests(argc, argv, new SharedFixture<LogindMockBus>([] {
        unsetenv("DISPLAY");
        unsetenv("XDG_SESSION_ID");
        // GNOME's settings from the test schema, in memory.
        setenv("GSETTINGS_SCHEMA_DIR", SLUMBRIX_TEST_SCHEMA_DIR, 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
    }));
}
