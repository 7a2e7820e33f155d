/*
 * Writes GNOME's idle-sleep keys through one GSettings object for the power plugin schema, made on
 * first use and kept for the run. setGnomeSleep picks the mains or battery pair of keys by prefix;
 * resetGnomeSleep returns all four to their defaults.
 */
#include "tests/host/linux/GnomeSettingsForTests.h"

#include <gio/gio.h>

#include <string>

namespace {
GSettings* power()
{
    static GSettings* settings = g_settings_new("org.gnome.settings-daemon.plugins.power");
    return settings;
}
const char* const kKeys[] = {"sleep-inactive-ac-type", "sleep-inactive-ac-timeout", "sleep-inactive-battery-type",
                             "sleep-inactive-battery-timeout"};
}  // namespace

void setGnomeSleep(const char* type, int seconds, bool onBattery)
{
    const std::string prefix = onBattery ? "sleep-inactive-battery-" : "sleep-inactive-ac-";
    g_settings_set_string(power(), (prefix + "type").c_str(), type);
    g_settings_set_int(power(), (prefix + "timeout").c_str(), seconds);
}

void resetGnomeSleep()
{
    for (const char* key : kKeys)
        g_settings_reset(power(), key);
}
