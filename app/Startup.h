#pragma once

#include "platform/framework/EventLoop.h"
#include "platform/framework/View.h"
#include "platform/services/Platform.h"

class App;

// The program's start-up routines, in the order the process runs them. The
// platform, the event loop and the views (none on the fake platform) are
// handed in by the process's main function.

// Starts the program and runs its event loop until the application quits;
// then releases the application. The result is the process's exit code.
int Main(Platform& platform, EventLoop& loop, ViewFactory* views);
// InitFileTypes, NewAppInstance, ApplicationAddMenuHandlers.
void Startup(Platform& platform, EventLoop& loop, ViewFactory* views);
// Declares the document types the program opens: none.
void InitFileTypes();
// Creates the application object, installs MenuBar1 as its menu bar and
// registers it as the framework's application.
App* NewAppInstance(Platform& platform, EventLoop& loop, ViewFactory* views);
// Binds the fourteen application commands to their menu items by Name.
void ApplicationAddMenuHandlers();
// Releases the application object and its menu bar at the end of the process.
void EndAppInstance();
