#pragma once

#include <QObject>
#include <functional>

#include "platform/host/linux/Notice.h"
#include "platform/services/WakeNotifier.h"

class Bus;

// Wakes from logind: Manager.PrepareForSleep(false) on the system bus, sent
// when the machine has resumed (true goes out before it sleeps and is not
// wanted here), from logind itself (Bus::subscribe). It is heard on the UI
// thread from when the system bus answers. The service is valid when logind can
// deliver wakes: the system bus has answered and org.freedesktop.login1 is
// there, or the bus has not answered yet at start (Bus::kStartWait), since
// logind may come with it. Looked at once, when it is made.
class LogindWake : public QObject, public WakeService {
    Q_OBJECT
public:
    explicit LogindWake(Bus& system);

    bool valid() const override { return valid_; }
    void onWake(std::function<void()> handler) override { handler_ = std::move(handler); }

private:
    void prepareForSleep(bool starting);

    bool valid_ = false;
    std::function<void()> handler_;
    OnceNotice notice_;
};
