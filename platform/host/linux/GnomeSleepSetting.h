#pragma once

#include <functional>

#include "platform/host/linux/DesktopSleepSetting.h"

// GNOME's own idle sleep, from GSettings (org.gnome.settings-daemon.plugins.power:
// sleep-inactive-ac-type and -timeout on mains power, sleep-inactive-battery-type
// and -timeout on battery), kept current by GSettings' change signal, which the
// Qt event loop delivers (it runs the GLib main context). A sleep type of
// suspend or hibernate sleeps after the timeout in seconds; any other type, or
// a timeout of 0, never sleeps.
class GnomeSleepSetting : public DesktopSleepSetting {
public:
    // `changed` is called after the setting has changed. Without the schema the
    // setting reads 0 and never changes.
    explicit GnomeSleepSetting(std::function<void()> changed);
    ~GnomeSleepSetting() override;
    GnomeSleepSetting(const GnomeSleepSetting&) = delete;
    GnomeSleepSetting& operator=(const GnomeSleepSetting&) = delete;

    int minutes(bool onBattery) const override { return onBattery ? battery_ : mains_; }

private:
    void read();

    std::function<void()> changed_;
    void* settings_ = nullptr;  // GSettings
    unsigned long handler_ = 0;
    int mains_ = 0;
    int battery_ = 0;
};
