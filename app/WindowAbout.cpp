/*
 * Builds the About window: Layout sets up the window, and CreateControls0 adds fixed-position
 * labels, the two link labels and the logo canvas. The link labels follow the pointer through
 * webflag and mailflag: entering one underlines it and sets its flag, and leaving clears both. A
 * mouse-down anywhere in the window opens the text of the label whose flag is set. Deactivation
 * clears both underlines and flags, so a click after the window returns opens nothing until the
 * pointer enters a link again.
 */
#include "app/WindowAbout.h"

#include "app/Addresses.h"
#include "app/BundlePictures.h"
#include "app/MenuBar1.h"
#include "platform/framework/WindowInstance.h"

namespace {

// Used by the two link labels; the tagline colour goes to StaticText11.
constexpr unsigned kLinkColor = 0x1822CD;
constexpr unsigned kTaglineColor = 0x003F7F;

// A link label under the pointer is underlined and its flag set.
void pointAt(Label& link, bool& flag, bool over) {
    link.setUnderline(over);
    flag = over;
}

// Wraps an address as <address> for a link label's text.
std::string bracketed(const char* address) { return std::string("<") + address + ">"; }

// One label of the window: its place, text size, text, alignment and colour.
Label* addLabel(Window& window, const char* name, int left, int top, int width, int height, int textSize,
                const std::string& text, Label::Align align = Label::Align::Left, unsigned color = 0x000000) {
    // The name given here is the string the accessors below use to find the control again.
    Label* label = window.addControl<Label>(name);
    label->setTextSize(textSize);
    label->setBounds(left, top, width, height);
    label->setText(text);
    label->setTextAlign(align);
    label->setTextColor(color);
    return label;
}

}  // namespace

WindowAbout* WindowAbout::instance() { return windowInstance<WindowAbout>(); }

void WindowAbout::Layout() {
    setTitle("About Slumbrix");
    setWidth(250);
    setHeight(325);
    setFrame(Frame::Document);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(false);
    setResizeable(false);
    // Built hidden; the About command's Show makes it visible.
    setVisible(false);
}

void WindowAbout::CreateControls() { CreateControls0(); }

void WindowAbout::CreateControls0() {
    addLabel(*this, "StaticText1", 15, 168, 209, 20, 12, "Slumbrix");
    addLabel(*this, "StaticText2", 15, 212, 58, 12, 9, "HomePage:", Label::Align::Right);
    addLabel(*this, "StaticText5", 15, 229, 58, 12, 9, "Email:", Label::Align::Right);

    Label* web = addLabel(*this, "webtext", 77, 212, 155, 12, 9, bracketed(Addresses::kHomePage), Label::Align::Left,
                          kLinkColor);
    // These handlers set and clear webflag, which Event_MouseDown reads.
    web->onMouseEnter = [this, web] { webtext_MouseEnter(*web); };
    web->onMouseExit = [this, web] { webtext_MouseExit(*web); };

    Label* mail = addLabel(*this, "mailtext", 77, 229, 155, 12, 9, bracketed(Addresses::kContactMail),
                           Label::Align::Left, kLinkColor);
    // Same for mailflag.
    mail->onMouseEnter = [this, mail] { mailtext_MouseEnter(*mail); };
    mail->onMouseExit = [this, mail] { mailtext_MouseExit(*mail); };

    addLabel(*this, "StaticText6", 15, 246, 219, 12, 9, "Decides when your computer sleeps.");
    addLabel(*this, "StaticText7", 15, 263, 209, 12, 9, "Copyright Quillmere. All rights reserved.");

    Canvas* logo = addControl<Canvas>("Canvas1");
    logo->setBackdrop(x_Quillmerelogo());
    logo->setBounds(55, 4, 148, 144);

    addLabel(*this, "StaticText8", 15, 187, 209, 20, 12, "Hot corners and sleep control");
    addLabel(*this, "StaticText9", 213, 293, 32, 12, 9, "3.1.4", Label::Align::Center);
    addLabel(*this, "StaticText11", 74, 287, 110, 20, 14, "Sleep well.", Label::Align::Left, kTaglineColor);
}

Label* WindowAbout::StaticText1() { return findControl<Label>("StaticText1"); }
Label* WindowAbout::StaticText2() { return findControl<Label>("StaticText2"); }
Label* WindowAbout::StaticText5() { return findControl<Label>("StaticText5"); }
Label* WindowAbout::webtext() { return findControl<Label>("webtext"); }
Label* WindowAbout::mailtext() { return findControl<Label>("mailtext"); }
Label* WindowAbout::StaticText6() { return findControl<Label>("StaticText6"); }
Label* WindowAbout::StaticText7() { return findControl<Label>("StaticText7"); }
Canvas* WindowAbout::Canvas1() { return findControl<Canvas>("Canvas1"); }
Label* WindowAbout::StaticText8() { return findControl<Label>("StaticText8"); }
Label* WindowAbout::StaticText9() { return findControl<Label>("StaticText9"); }
Label* WindowAbout::StaticText11() { return findControl<Label>("StaticText11"); }

void WindowAbout::webtext_MouseExit(Label& label) { pointAt(label, webflag, false); }
void WindowAbout::webtext_MouseEnter(Label& label) { pointAt(label, webflag, true); }
void WindowAbout::mailtext_MouseExit(Label& label) { pointAt(label, mailflag, false); }
void WindowAbout::mailtext_MouseEnter(Label& label) { pointAt(label, mailflag, true); }

void WindowAbout::AddMenuHandlers() {
    // Close is bound here on the window; the application's own commands are bound in Startup.
    AddMenuHandler("FileClose", [this] { return FileClose_Action(); });
}

void WindowAbout::Event_EnableMenuItems() { FileClose()->setEnabled(true); }

// At most one flag is set from pointer movement, because the link labels do not overlap: the web
// link spans 212 to 224 and the mail link 229 to 241.
bool WindowAbout::Event_MouseDown(int, int) {
    DesktopService& desktop = Application::current().platform().desktop;
    if (webflag) desktop.ShowURL(webtext()->Text());
    if (mailflag) desktop.ShowURL(mailtext()->Text());
    return false;
}

// Without this, a link left underlined when the window lost focus would still be opened by the
// next click.
void WindowAbout::Event_Deactivate() {
    webtext()->setUnderline(false);
    mailtext()->setUnderline(false);
    webflag = false;
    mailflag = false;
}

bool WindowAbout::FileClose_Action() {
    Close();
    return false;
}
