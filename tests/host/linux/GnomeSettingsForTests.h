#pragma once

// GNOME's idle-sleep setting as a test sets it (in GSettings' memory backend),
// for mains power or for battery.
void setGnomeSleep(const char* type, int seconds, bool onBattery = false);
void resetGnomeSleep();
