/*
 * Caches GNOME's idle sleep for mains and battery as whole minutes, read from GSettings and read
 * again on the settings object's changed signal before the caller's callback runs. The schema and
 * all four keys are checked before any settings object is made, so without them both counts stay 0
 * and no signal is connected.
 */
#include "platform/host/linux/GnomeSleepSetting.h"

#include <gio/gio.h>

#include <string>

namespace {
constexpr const char* kSchema = "org.gnome.settings-daemon.plugins.power";
constexpr const char* kKeys[] = {"sleep-inactive-ac-type", "sleep-inactive-ac-timeout",
                                 "sleep-inactive-battery-type", "sleep-inactive-battery-timeout"};

int minutesOf(GSettings* settings, const char* typeKey, const char* timeoutKey)
{
    gchar* type = g_settings_get_string(settings, typeKey);
    const std::string action = type ? type : "";
    g_free(type);
    const int seconds = g_settings_get_int(settings, timeoutKey);
    // Only suspend and hibernate count; any other type, or a timeout of 0 or below, gives 0. A
    // timeout of 90 seconds gives 2 minutes.
    const bool sleeps = action == "suspend" || action == "hibernate";
    return sleeps && seconds > 0 ? minutesRoundedUp(static_cast<unsigned>(seconds)) : 0;
}
}  // namespace

GnomeSleepSetting::GnomeSleepSetting(std::function<void()> changed) : changed_(std::move(changed))
{
    // g_settings_new() aborts on a missing schema, so look it up first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kSchema, TRUE) : nullptr;
    if (!schema)
        return;
    // Settings are made only when the schema has every key read() reads.
    bool complete = true;
    for (const char* key : kKeys)
        complete = complete && g_settings_schema_has_key(schema, key);
    if (complete)
        settings_ = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
    if (!settings_)
        return;
    // The unary + turns the captureless lambda into a plain function pointer GLib can call; the
    // object comes back as the user data.
    auto onChanged = +[](GSettings*, gchar*, gpointer self) {
        auto* setting = static_cast<GnomeSleepSetting*>(self);
        setting->read();
        if (setting->changed_)
            setting->changed_();
    };
    handler_ = g_signal_connect(settings_, "changed", G_CALLBACK(onChanged), this);
    // Read after connecting, so a change made in between is still picked up by the handler.
    read();
}

GnomeSleepSetting::~GnomeSleepSetting()
{
    if (!settings_)
        return;
    // Disconnected before the last reference goes, so the handler never runs on a destroyed
    // object.
    g_signal_handler_disconnect(settings_, handler_);
    g_object_unref(settings_);
}

void GnomeSleepSetting::read()
{
    auto* settings = static_cast<GSettings*>(settings_);
    mains_ = minutesOf(settings, kKeys[0], kKeys[1]);
    battery_ = minutesOf(settings, kKeys[2], kKeys[3]);
}
