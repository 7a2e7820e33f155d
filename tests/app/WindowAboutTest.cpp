/*
 * Tests the About window opened from the Edit menu: its fixed size, frame and the order, place,
 * font and colour of its eleven controls, and the logo drawn from a picture file. Two link labels
 * set a flag and an underline while the pointer is over them; a mouse click opens a link's whole
 * text only while its flag is set, and deactivating the window clears both. Choosing About again
 * brings the open window forward unchanged, while closing it makes the next one start fresh.
 */
#include <gtest/gtest.h>

#include "app/Addresses.h"
#include "app/WindowAbout.h"
#include "tests/support/ProgramFixture.h"

namespace {

class WindowAboutTest : public ProgramTest {
protected:
    // Chooses the menu item and returns the open About window; the expectations report a missing
    // window rather than aborting the caller.
    WindowAbout& openAbout() {
        EXPECT_TRUE(app().chooseMenuItem("EditAboutSlumbrix"));
        auto* about = program.openWindow<WindowAbout>();
        EXPECT_NE(about, nullptr);
        return *about;
    }
    // Every link the window opens is recorded here in order, so tests compare the whole list after
    // each click.
    const std::vector<std::string>& opened() const { return program.fake.desktop.urls(); }
};

// The link labels show their address wrapped in angle brackets, and a click passes that same
// bracketed text on.
const std::string kWebText = std::string("<") + Addresses::kHomePage + ">";
const std::string kMailText = std::string("<") + Addresses::kContactMail + ">";

}  // namespace

TEST_F(WindowAboutTest, LayoutHasTheLogoTheNameTheVersionAndTwoLinks) {
    // Written before opening because the window reads the logo only when it is made.
    program.fake.pictures.writeFile("Quillmerelogo.png", FakePictures::pngBytes(148, 144));
    WindowAbout& w = openAbout();
    EXPECT_EQ(w.Title(), "About Slumbrix");
    EXPECT_EQ(w.Width(), 250);
    EXPECT_EQ(w.Height(), 325);
    EXPECT_EQ(w.FrameKind(), Window::Frame::Document);
    EXPECT_TRUE(w.CloseButton());
    EXPECT_TRUE(w.MinimizeButton());
    EXPECT_FALSE(w.MaximizeButton());
    EXPECT_FALSE(w.Resizeable());
    EXPECT_TRUE(w.Visible());
    EXPECT_FALSE(w.webflag);
    EXPECT_FALSE(w.mailflag);

    using A = Label::Align;
    struct Expected {
        const char* name;
        int left, top, width, height, textSize;
        A align;
        unsigned color;
    };
    // Listed in the order `controls()` returns them, which is not their order on screen; the
    // canvas has text size 0 and no label checks.
    const Expected controls[] = {
        {"StaticText1", 15, 168, 209, 20, 12, A::Left, 0x000000},
        {"StaticText2", 15, 212, 58, 12, 9, A::Right, 0x000000},
        {"StaticText5", 15, 229, 58, 12, 9, A::Right, 0x000000},
        {"webtext", 77, 212, 155, 12, 9, A::Left, 0x1822CD},
        {"mailtext", 77, 229, 155, 12, 9, A::Left, 0x1822CD},
        {"StaticText6", 15, 246, 219, 12, 9, A::Left, 0x000000},
        {"StaticText7", 15, 263, 209, 12, 9, A::Left, 0x000000},
        {"Canvas1", 55, 4, 148, 144, 0, A::Default, 0},
        {"StaticText8", 15, 187, 209, 20, 12, A::Left, 0x000000},
        {"StaticText9", 213, 293, 32, 12, 9, A::Center, 0x000000},
        {"StaticText11", 74, 287, 110, 20, 14, A::Left, 0x003F7F},
    };
    ASSERT_EQ(w.controls().size(), std::size(controls));
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        const Control& c = *w.controls()[i];
        const Expected& e = controls[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c.Name(), e.name);
        EXPECT_EQ((std::array{c.Left(), c.Top(), c.Width(), c.Height()}), (std::array{e.left, e.top, e.width, e.height}));
        EXPECT_EQ(c.TextSize(), e.textSize);
        EXPECT_EQ(c.TextFont(), "System");
        // Only labels carry alignment, colour and text, so the canvas skips this block.
        if (auto* label = dynamic_cast<const Label*>(&c)) {
            EXPECT_EQ(label->TextAlign(), e.align);
            EXPECT_EQ(label->TextColor(), e.color);
            EXPECT_FALSE(label->Underline());
            EXPECT_FALSE(label->Bold());
            EXPECT_FALSE(label->Text().empty());
        }
    }
    EXPECT_EQ(w.StaticText1()->Text(), "Slumbrix");
    EXPECT_EQ(w.StaticText2()->Text(), "HomePage:");
    EXPECT_EQ(w.StaticText5()->Text(), "Email:");
    EXPECT_EQ(w.webtext()->Text(), kWebText);
    EXPECT_EQ(w.mailtext()->Text(), kMailText);
    // The contact text has to begin with the bracket and a mailto scheme so that opening it starts
    // a mail message.
    EXPECT_EQ(w.mailtext()->Text().rfind("<mailto:", 0), 0u);
    EXPECT_EQ(w.StaticText9()->Text(), "3.1.4");
    ASSERT_NE(w.Canvas1()->Backdrop(), nullptr);
    EXPECT_EQ(w.Canvas1()->Backdrop()->Width(), 148);
}

// The clicks at (100,215) and (100,232) fall inside the web label (x 77 to 232, y 212 to 224) and
// the mail label (y 229 to 241).
TEST_F(WindowAboutTest, PointingAtALinkUnderlinesItAndAClickOpensItsWholeText) {
    WindowAbout& w = openAbout();
    w.webtext()->mouseEnter();
    EXPECT_TRUE(w.webtext()->Underline());
    EXPECT_TRUE(w.webflag);
    w.mouseDown(100, 215);
    EXPECT_EQ(opened(), std::vector<std::string>{kWebText});

    w.webtext()->mouseExit();
    EXPECT_FALSE(w.webtext()->Underline());
    EXPECT_FALSE(w.webflag);
    w.mailtext()->mouseEnter();
    EXPECT_TRUE(w.mailtext()->Underline());
    EXPECT_TRUE(w.mailflag);
    w.mouseDown(100, 232);
    EXPECT_EQ(opened(), (std::vector<std::string>{kWebText, kMailText}));

    w.mailtext()->mouseExit();
    EXPECT_FALSE(w.mailflag);
    w.mouseDown(20, 20);
    // With both flags cleared, the click at (20,20) must leave the list at two entries.
    EXPECT_EQ(opened().size(), 2u) << "a click with the pointer on no link opens nothing";
}

// Both labels are entered before the main window is activated, so deactivation has to reset each
// of them.
TEST_F(WindowAboutTest, DeactivationClearsBothUnderlinesAndFlags) {
    WindowAbout& w = openAbout();
    w.webtext()->mouseEnter();
    w.mailtext()->mouseEnter();
    mainWindow().activate();
    EXPECT_FALSE(w.isActive());
    EXPECT_FALSE(w.webtext()->Underline());
    EXPECT_FALSE(w.mailtext()->Underline());
    EXPECT_FALSE(w.webflag);
    EXPECT_FALSE(w.mailflag);
    // A click at the web label's spot after deactivation opens nothing, showing that opening
    // follows the flag, not the position.
    w.mouseDown(100, 215);
    EXPECT_TRUE(opened().empty());
}

// The flag is set again after deactivation and must survive the window being brought forward; only
// a new window starts with flags off.
TEST_F(WindowAboutTest, AboutAgainBringsTheSameWindowForwardAndANewOneAfterClosingStartsFresh) {
    WindowAbout& first = openAbout();
    first.webtext()->mouseEnter();
    mainWindow().activate();
    first.webtext()->mouseEnter();
    EXPECT_EQ(&openAbout(), &first);
    EXPECT_TRUE(first.isActive());
    EXPECT_TRUE(first.webflag);

    first.closeBox();
    EXPECT_EQ(program.openWindow<WindowAbout>(), nullptr);
    WindowAbout& second = openAbout();
    EXPECT_FALSE(second.webflag);
    EXPECT_FALSE(second.webtext()->Underline());
}

// Closing the About window must leave the main window visible and active, with `PrefWindowActive`
// still 1.
TEST_F(WindowAboutTest, FileCloseIsEnabledInFrontAndClosesOnlyTheAboutWindow) {
    openAbout();
    app().prepareMenus();
    EXPECT_TRUE(app().menuBar()->find("FileClose")->Enabled());
    EXPECT_FALSE(app().chooseMenuItem("FileClose"));
    EXPECT_EQ(program.openWindow<WindowAbout>(), nullptr);
    EXPECT_TRUE(mainWindow().Visible());
    EXPECT_TRUE(mainWindow().isActive());
    EXPECT_EQ(app().PrefWindowActive, 1);
}

// A missing logo leaves the backdrop null without stopping the window from showing; the file is
// looked up again for each new window.
TEST_F(WindowAboutTest, AMissingLogoLeavesTheCanvasEmptyAndALaterWindowTriesAgain) {
    WindowAbout& w = openAbout();
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(w.Canvas1()->Backdrop(), nullptr);
    w.closeBox();
    program.fake.pictures.writeFile("Quillmerelogo.png", FakePictures::pngBytes(148, 144));
    EXPECT_NE(openAbout().Canvas1()->Backdrop(), nullptr);
}
