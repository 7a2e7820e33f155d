#pragma once

#include "platform/fake/FakeAppEvents.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakeDockTile.h"
#include "platform/fake/FakeEventLoop.h"
#include "platform/fake/FakeFiles.h"
#include "platform/fake/FakeIdleTime.h"
#include "platform/fake/FakePictures.h"
#include "platform/fake/FakePointerScreen.h"
#include "platform/fake/FakePowerManager.h"
#include "platform/fake/FakeProcesses.h"
#include "platform/fake/FakeShell.h"
#include "platform/fake/FakeVersion.h"
#include "platform/fake/FakeWake.h"
#include "platform/services/Platform.h"

class Application;

// Every fake service and the virtual-time loop, bundled as a Platform. The
// pictures live in a "Resources" folder inside the fake files' temporary folder.
// Declare it before the application it serves, so that it outlives it.
class FakePlatform {
public:
    FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // Attaches the application to this platform and loop (no views).
    void attach(Application& application);
    // Moves virtual time forward (see FakeEventLoop::advance).
    void advance(std::int64_t milliseconds) { loop.advance(milliseconds); }

    FakeEventLoop loop;
    FakeClock clock{loop};
    FakePointerScreen pointer;
    FakeIdleTime idle;
    FakePowerManager power;
    FakeShell shell{loop};
    FakeProcesses processes;
    FakeDockTile dockTile;
    FakeAppEvents appEvents;
    FakeWake wake;
    FakeVersion version;
    FakeFiles files;
    FakeDesktop desktop{loop};
    FakePictures pictures;
    Platform platform;
};
