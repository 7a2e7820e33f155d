#pragma once

#include <functional>
#include <memory>

#include "platform/host/linux/DesktopSleepSetting.h"

class ConfigFileWatch;

// The Xfce power manager's own idle sleep: the xfconf channel
// xfce4-power-manager, properties /xfce4-power-manager/inactivity-on-ac and
// inactivity-on-battery, in minutes. 0 is "never" since Xfce 4.20; before it
// the settings' slider began at 14, which meant "never" and was the default, so
// 14 reads as never too (a 4.20 user who picks exactly 14 minutes then sees no
// sleep rather than a sleep that never comes). A missing property is "never"
// in both. The sleep mode (inactivity-sleep-mode-on-ac/-battery) does not
// matter: every mode the power manager accepts there is a sleep (suspend,
// hibernate, hybrid sleep).
//
// Read from xfconf's file for the channel,
// $XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-power-manager.xml,
// rather than asked of the xfconf daemon on D-Bus: the file reads at once, so
// no call waits, the watch that serves KDE's files serves it too, and a call
// can never start the daemon on a desktop where it does not run. The daemon
// writes a change to the file within seconds, far less than the minutes the
// setting counts. A value of another type than an integer is not set, as for
// the power manager (xfconf does not turn text into numbers).
class XfceSleepSetting : public DesktopSleepSetting {
public:
    // `changed` is called after the setting may have changed.
    explicit XfceSleepSetting(std::function<void()> changed);
    ~XfceSleepSetting() override;

    int minutes(bool onBattery) const override;

private:
    std::unique_ptr<ConfigFileWatch> file_;
};
