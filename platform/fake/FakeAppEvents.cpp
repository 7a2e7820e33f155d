/*
 * Forwards the test's dock-menu requests and command choices to the listener, each inside an
 * Application::EventScope. With no listener, both give an empty result.
 */
#include "platform/fake/FakeAppEvents.h"

#include "platform/framework/Application.h"
#include "platform/framework/MenuMBS.h"

const MenuMBS* FakeAppEvents::requestDockMenu() {
    if (listener_ == nullptr) return nullptr;
    Application::EventScope scope;
    return MenuMBS::fromHandle(listener_->ApplicationGetDockTileMenu());
}

bool FakeAppEvents::chooseCommand(std::int32_t code) {
    if (listener_ == nullptr) return false;
    Application::EventScope scope;
    return listener_->ProcessCommand(0, code, 0, 0);
}

bool FakeAppEvents::chooseCommand(const std::string& fourCharacters) {
    // OSTypeFromStringMBS turns the four characters into the numeric code.
    return chooseCommand(OSTypeFromStringMBS(fourCharacters));
}
