/*
 * Forwards pointer, screen and version queries to the current application's platform services.
 */
#include "platform/framework/System.h"

#include "platform/framework/Application.h"

namespace System {

int MouseX() { return Application::current().platform().pointer.MouseX(); }

int MouseY() { return Application::current().platform().pointer.MouseY(); }

bool Gestalt(const std::string& selector, std::int32_t& answer) {
    return Application::current().platform().version.Gestalt(selector, answer);
}

}  // namespace System

ScreenSize Screen(int index) {
    // Any index but 0 gets a Width and Height of 0.
    if (index != 0) return {};
    const PointerScreenService& pointer = Application::current().platform().pointer;
    return {pointer.ScreenWidth(), pointer.ScreenHeight()};
}
