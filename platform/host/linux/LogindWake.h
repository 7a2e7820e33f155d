#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>

#include "platform/host/linux/Notice.h"
#include "platform/services/WakeNotifier.h"

class Bus;

// Wakes from logind: Manager.PrepareForSleep(false) on the system bus, sent
// when the machine has resumed (true goes out before it sleeps and is not
// wanted here). Qt delivers the signal on the UI thread; it is listened for
// from when the system bus answers. The service is valid when logind can
// deliver wakes: the system bus has answered and org.freedesktop.login1 is
// there, or the bus has not answered yet at start (Bus::kStartWait), since
// logind may come with it. Looked at once, when it is made.
class LogindWake : public QObject, public WakeService {
    Q_OBJECT
public:
    explicit LogindWake(Bus& system);

    bool valid() const override { return valid_; }
    void onWake(std::function<void()> handler) override { handler_ = std::move(handler); }

private slots:
    void prepareForSleep(bool starting);

private:
    void listen(QDBusConnection system);

    bool valid_ = false;
    std::function<void()> handler_;
    OnceNotice notice_;
};
