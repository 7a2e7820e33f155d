#pragma once

#include <string>

// Whether a D-Bus daemon answers at all, asked without libdbus: connecting
// through Qt waits for the daemon's greeting on QtDBus's one shared thread,
// without end, and every other bus of the process waits behind it. So the
// greeting is awaited here first, on a thread of our own, and Qt connects
// only to a daemon that has shown it is alive.
//
// For each "unix:path=" or "unix:abstract=" entry of the address, in order:
// connect, send the first line of the authentication (EXTERNAL, our uid) and
// wait for any answer, or for the socket to close. Returns true once the
// daemon has answered, or when there is nothing to wait for (no entry can be
// connected to, or the transport is not one these are: then Qt's own attempt
// fails or succeeds at once); false when `stopFd` became readable first.
bool awaitBusAnswer(const std::string& address, int stopFd);
