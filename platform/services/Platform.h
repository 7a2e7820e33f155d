#pragma once

#include "platform/services/AppEvents.h"
#include "platform/services/Clock.h"
#include "platform/services/Desktop.h"
#include "platform/services/DockTile.h"
#include "platform/services/Files.h"
#include "platform/services/IdleTime.h"
#include "platform/services/Pictures.h"
#include "platform/services/PointerScreen.h"
#include "platform/services/PowerManager.h"
#include "platform/services/Processes.h"
#include "platform/services/Shell.h"
#include "platform/services/VersionQuery.h"
#include "platform/services/WakeNotifier.h"

// Every operating-system service the program uses, handed to the framework at
// start-up. The fake platform and the Linux host each fill one.
struct Platform {
    ClockService& clock;
    PointerScreenService& pointer;
    IdleTimeService& idle;
    PowerManagerService& power;
    ShellService& shell;
    ProcessService& processes;
    DockTileService& dockTile;
    AppEventService& appEvents;
    WakeService& wake;
    VersionService& version;
    FileService& files;
    DesktopService& desktop;
    PictureService& pictures;
};
