#pragma once

#include <functional>
#include <string>

// Processes Qt events until `done` answers true (false after `timeoutMs`).
bool eventually(const std::function<bool()>& done, int timeoutMs = 5000);

// How many lines of captured standard error mention `text`.
int mentions(const std::string& captured, const std::string& text);
