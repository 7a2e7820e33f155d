#pragma once

#include <QObject>
#include <memory>

#include "platform/services/Shell.h"

struct Buses;
class OnceNotice;

// Keeps the machine from sleeping while idle, the way the background
// "/usr/bin/pmset noidle" does, until closed or destroyed:
// - logind: Manager.Inhibit("idle", "Slumbrix", why, "block") hands back a
//   descriptor; the lock lasts while it is open. Only the kernel holds it for
//   us, so a killed program cannot leave the machine held awake.
// - GNOME: org.gnome.SessionManager.Inhibit with the suspend flag, since
//   GNOME's own idle suspend does not look at logind's idle locks; it hands
//   back a cookie for Uninhibit (and forgets it when our bus connection closes).
//   Outside GNOME the call fails and is forgotten.
// Both calls go out without waiting, each once its bus has answered, and their
// answers are awaited on Slumbrix's own clock (Bus::callAsync); the run
// counts as running from its start until Close, or until both have failed
// (which `notice` reports once for logind). IsRunning asks nobody. A run
// closed before a bus answered stops waiting for that bus.
class IdleInhibitor : public BackgroundRun {
public:
    IdleInhibitor(Buses& buses, std::shared_ptr<OnceNotice> notice);
    ~IdleInhibitor() override;

    bool IsRunning() const override;
    void Close() override;

private:
    // What the run holds, shared with the replies still to come.
    struct Hold;
    std::shared_ptr<Hold> hold_;
    // The context of the waits for the buses, gone at Close.
    std::unique_ptr<QObject> waiting_;
};
