#pragma once

#include <string>

// Whether a D-Bus daemon answers a whole handshake, asked without libdbus:
// connecting through Qt waits on QtDBus's one shared thread, without end,
// for a daemon that stops answering halfway, and every other bus of the
// process waits behind it. So the handshake is made here first, on a thread
// of our own, and Qt connects only to a daemon that has just finished one.
//
// The entries of the address are tried in order, as libdbus tries them: the
// first whose transport opens is the one that counts.
//  1. Open: "unix:" path= or abstract=; "tcp:" host= (default localhost),
//     port=, family=, each address the host resolves to in turn. An entry
//     that cannot be opened passes on to the next.
//  2. Authenticate: a NUL byte and "AUTH EXTERNAL <our uid, hex>"; wait for
//     the answer line. Where the daemon rejects that for DBUS_COOKIE_SHA1
//     (over TCP, where it cannot see who connects), answer its challenge with
//     the cookie from the user's ~/.dbus-keyrings, as libdbus does.
//  3. On "OK": "BEGIN", then the daemon's Hello method call; wait for its
//     reply (a method return or an error answering our serial).
// Any other answer in step 2 (another mechanism, or a cookie the keyring does
// not hold) shows a live daemon without proving the rest: libdbus goes on
// from there as it can. A connection that closes, or says what cannot be
// read, counts as an answer too: Qt's own attempt ends at once there.
//
// Returns true once the daemon has answered, or when there is nothing to
// wait for (no entry can be opened, the address is malformed, or the first
// entry that may open is of a transport not probed here, such as unixexec:,
// nonce-tcp: or autolaunch:, which is left to Qt); false when `stopFd`
// became readable first. Every wait ends when `stopFd` becomes readable.
bool awaitBusAnswer(const std::string& address, int stopFd);
