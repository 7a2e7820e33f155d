// Starts one background command line through the Linux shell service and
// keeps running (with Qt's event loop, which the idle inhibitor's replies
// need) until killed; says "started" on descriptor 3 first. The tests kill it
// to show that what it started dies with it.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>

#include "platform/host/linux/Buses.h"
#include "platform/host/linux/LinuxShell.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    Buses buses;
    LinuxShell shell(buses);
    auto run = shell.startBackground(argv[1]);
    dprintf(3, "started\n");
    return app.exec();
}
