#pragma once

// The pointer in global screen pixels and the size of the main screen (screen 0).
class PointerScreenService {
public:
    virtual ~PointerScreenService() = default;
    virtual int MouseX() const = 0;
    virtual int MouseY() const = 0;
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
};
