#pragma once

#include <QObject>
#include <functional>

#include "platform/host/linux/Notice.h"
#include "platform/services/WakeNotifier.h"

// Wakes from logind: Manager.PrepareForSleep(false) on the system bus, sent
// when the machine has resumed (true goes out before it sleeps and is not
// wanted here). Qt delivers the signal on the UI thread. The service is
// valid when the system bus is up and org.freedesktop.login1 is there,
// looked at once when it is made.
class LogindWake : public QObject, public WakeService {
    Q_OBJECT
public:
    LogindWake();

    bool valid() const override { return valid_; }
    void onWake(std::function<void()> handler) override { handler_ = std::move(handler); }

private slots:
    void prepareForSleep(bool starting);

private:
    bool valid_ = false;
    std::function<void()> handler_;
    OnceNotice notice_;
};
