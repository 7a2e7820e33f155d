#pragma once

#include <string>

#include "platform/framework/Canvas.h"
#include "platform/framework/Label.h"
#include "platform/framework/Window.h"

// The About window: the maker's logo, the product name, the version and two
// links, to the maker's home page and to a new mail to the maker.
class WindowAbout : public Window {
public:
    static constexpr const char* kClassFullName = "WindowAbout.WindowAbout";
    std::string classFullName() const override { return kClassFullName; }

    // The open About window, or a new, hidden one.
    static WindowAbout* instance();

    // The pointer is over the home-page link / the mail link.
    bool webflag = false;
    bool mailflag = false;

    void Layout() override;
    void CreateControls() override;
    void CreateControls0();

    Label* StaticText1();
    Label* StaticText2();
    Label* StaticText5();
    Label* webtext();
    Label* mailtext();
    Label* StaticText6();
    Label* StaticText7();
    Canvas* Canvas1();
    Label* StaticText8();
    Label* StaticText9();
    Label* StaticText11();

    void webtext_MouseExit(Label& label);
    void webtext_MouseEnter(Label& label);
    void mailtext_MouseExit(Label& label);
    void mailtext_MouseEnter(Label& label);

    void AddMenuHandlers() override;
    void Event_EnableMenuItems() override;
    bool Event_MouseDown(int x, int y) override;
    void Event_Deactivate() override;
    bool FileClose_Action();
};
