#pragma once

#include <cstdint>
#include <string>

#include "platform/services/AppEvents.h"

class MenuMBS;

// The icon menu as the test works it: it asks the listener for the menu and
// chooses items by their command code, each as an event of its own.
class FakeAppEvents : public AppEventService {
public:
    void listen(AppEventListener* listener) override { listener_ = listener; }
    AppEventListener* listener() const { return listener_; }

    // Asks the listener for the menu; nullptr when none listens or it gives none.
    const MenuMBS* requestDockMenu();
    // Chooses the item with that command code: ProcessCommand(0, code, 0, 0).
    // False when none listens or the listener did not handle it.
    bool chooseCommand(std::int32_t code);
    // The same by the code's four characters ("Slp1").
    bool chooseCommand(const std::string& fourCharacters);

private:
    AppEventListener* listener_ = nullptr;
};
