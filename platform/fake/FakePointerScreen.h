/*
 * Answers pointer and screen queries with values the test sets, starting from a pointer at 700,
 * 450 on a 1440 by 900 screen.
 */
#pragma once

#include "platform/services/PointerScreen.h"

// Pointer and main screen as the test sets them.
class FakePointerScreen : public PointerScreenService {
public:
    void setPointer(int x, int y) { x_ = x; y_ = y; }
    void setScreenSize(int width, int height) { width_ = width; height_ = height; }
    int MouseX() const override { return x_; }
    int MouseY() const override { return y_; }
    int ScreenWidth() const override { return width_; }
    int ScreenHeight() const override { return height_; }

private:
    int x_ = 700, y_ = 450;
    int width_ = 1440, height_ = 900;
};
