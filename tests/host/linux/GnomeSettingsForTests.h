#pragma once

// GNOME's idle-sleep setting as a test sets it (in GSettings' memory backend).
void setGnomeSleep(const char* type, int seconds);
void resetGnomeSleep();
