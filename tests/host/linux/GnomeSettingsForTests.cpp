#include "tests/host/linux/GnomeSettingsForTests.h"

#include <gio/gio.h>

namespace {
GSettings* power()
{
    static GSettings* settings = g_settings_new("org.gnome.settings-daemon.plugins.power");
    return settings;
}
}  // namespace

void setGnomeSleep(const char* type, int seconds)
{
    g_settings_set_string(power(), "sleep-inactive-ac-type", type);
    g_settings_set_int(power(), "sleep-inactive-ac-timeout", seconds);
}

void resetGnomeSleep()
{
    g_settings_reset(power(), "sleep-inactive-ac-type");
    g_settings_reset(power(), "sleep-inactive-ac-timeout");
}
