#pragma once

#include <functional>

// GNOME's own idle sleep on mains power, from GSettings
// (org.gnome.settings-daemon.plugins.power: sleep-inactive-ac-type and
// sleep-inactive-ac-timeout), kept current by GSettings' change signal, which
// the Qt event loop delivers (it runs the GLib main context).
class GnomeSleepSetting {
public:
    // `changed` is called after the setting has changed. Without the schema the
    // setting reads 0 and never changes.
    explicit GnomeSleepSetting(std::function<void()> changed);
    ~GnomeSleepSetting();
    GnomeSleepSetting(const GnomeSleepSetting&) = delete;
    GnomeSleepSetting& operator=(const GnomeSleepSetting&) = delete;

    // Whole minutes until GNOME suspends or hibernates an idle machine, rounded
    // up; 0 when it does neither.
    int minutes() const { return minutes_; }

private:
    void read();

    std::function<void()> changed_;
    void* settings_ = nullptr;  // GSettings
    unsigned long handler_ = 0;
    int minutes_ = 0;
};
