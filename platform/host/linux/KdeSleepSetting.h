#pragma once

#include <functional>
#include <memory>

#include "platform/host/linux/DesktopSleepSetting.h"

class ConfigFileWatch;

// KDE Plasma's own idle sleep: PowerDevil's suspend-on-idle of the profile for
// the power source ("AC" on mains power, "Battery" on battery), read from its
// files in $XDG_CONFIG_HOME (else ~/.config) and kept current as they change.
//
// Plasma 6 keeps it in powerdevilrc, [AC][SuspendAndShutdown]:
// AutoSuspendAction (0 nothing, 1 sleep, 2 hibernate; the others, such as 8
// shut down, are no sleep) and AutoSuspendIdleTimeoutSec. PowerDevil writes
// only what differs from its defaults, so a missing key (or file) means the
// default: sleep, after 900 s on AC and 600 s on battery. (PowerDevil turns
// the default to nothing in a virtual machine or where the system cannot
// suspend; that is not known here, and this reader takes the usual case.)
//
// Plasma 5 kept it in powermanagementprofilesrc, [AC][SuspendSession]:
// suspendType (1 suspend, 2 hibernate, 4 hybrid sleep; the others are no
// sleep) after idleTime milliseconds. PowerDevil 5 writes its whole profiles
// at its first start and acts only when the group holds both keys, so a
// profile without them never sleeps. Plasma 6 moves that file's profiles into
// powerdevilrc once and marks it with [Migration] MigratedProfilesToPlasma6;
// so the old file is read while it exists without that mark, else powerdevilrc.
//
// As KConfig does, a line that is not a group or a key=value is skipped and a
// value that is not a number reads as a missing key.
class KdeSleepSetting : public DesktopSleepSetting {
public:
    // `changed` is called after the setting may have changed.
    explicit KdeSleepSetting(std::function<void()> changed);
    ~KdeSleepSetting() override;

    int minutes(bool onBattery) const override;

private:
    std::unique_ptr<ConfigFileWatch> files_;
};
