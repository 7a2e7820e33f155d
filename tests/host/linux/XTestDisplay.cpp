#include "tests/host/linux/XTestDisplay.h"

XvfbSession& testDisplay()
{
    return SharedFixture<XvfbSession>::get();
}

int main(int argc, char** argv)
{
    return runHostTests(argc, argv, new SharedFixture<XvfbSession>(pointBusesNowhere));
}
