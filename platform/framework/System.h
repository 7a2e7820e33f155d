#pragma once

#include <cstdint>
#include <string>

// The framework's System module: pointer, screens and the version query.
namespace System {
// Pointer position in global screen pixels.
int MouseX();
int MouseY();
// The system's version query by four-character selector; writes the answer and
// returns the success flag.
bool Gestalt(const std::string& selector, std::int32_t& answer);
}  // namespace System

// Size of a screen in pixels; only screen 0, the main screen, is used.
struct ScreenSize {
    int Width = 0;
    int Height = 0;
};
ScreenSize Screen(int index);
