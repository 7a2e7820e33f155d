// The hot corners at a desktop scale: this program runs with QT_SCALE_FACTOR
// set (CTest runs it once per scale), as a QGuiApplication on its own X
// server, and reads the pointer and the screen through the program's own
// service. Each corner pixel must be seen as its corner and the pixel beside
// it must not, whatever the scale.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/host/linux/X11UserInput.h"
#include "platform/host/linux/XConnection.h"
#include "tests/host/fixtures/XvfbSession.h"

namespace {
using namespace std::chrono_literals;

// Which corner a pass takes the pointer to be on (1 top-left, 2 top-right,
// 3 bottom-right, 4 bottom-left), 0 for none: the corner's own pixel only.
int cornerAt(int x, int y, int width, int height) {
    if (x == 0 && y == 0) return 1;
    if (x == width - 1 && y == 0) return 2;
    if (x == width - 1 && y == height - 1) return 3;
    if (x == 0 && y == height - 1) return 4;
    return 0;
}

// Moves the pointer to a device pixel and returns the corner the service then
// shows it on, after waiting (a pass apart at a time) for it to arrive there.
int cornerSeenAt(const X11UserInput& input, int x, int y) {
    const std::string move = "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y);
    EXPECT_EQ(std::system(move.c_str()), 0);
    for (int pass = 0; pass < 20 && (input.MouseX() != x || input.MouseY() != y); ++pass)
        std::this_thread::sleep_for(X11UserInput::kSameMoment + 20ms);
    EXPECT_EQ(input.MouseX(), x);
    EXPECT_EQ(input.MouseY(), y);
    return cornerAt(input.MouseX(), input.MouseY(), input.ScreenWidth(), input.ScreenHeight());
}

double scale() {
    const char* factor = std::getenv("QT_SCALE_FACTOR");
    return factor ? std::atof(factor) : 1.0;
}

TEST(CornersAtScale, TheDesktopIsScaled) {
    EXPECT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), scale());
}

TEST(CornersAtScale, EachCornerPixelIsItsCornerAndThePixelBesideItIsNot) {
    XConnection x;
    X11UserInput input(x);
    const int w = input.ScreenWidth();
    const int h = input.ScreenHeight();
    ASSERT_EQ(w, 1280);  // the X server's pixels, not the scaled desktop's
    ASSERT_EQ(h, 800);
    struct Case {
        int corner, x, y, dx, dy;  // the corner's pixel and the way inwards
    };
    const Case kCases[] = {{1, 0, 0, 1, 1}, {2, w - 1, 0, -1, 1}, {3, w - 1, h - 1, -1, -1}, {4, 0, h - 1, 1, -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE("corner " + std::to_string(c.corner));
        EXPECT_EQ(cornerSeenAt(input, c.x, c.y), c.corner);
        EXPECT_EQ(cornerSeenAt(input, c.x + c.dx, c.y), 0);
        EXPECT_EQ(cornerSeenAt(input, c.x, c.y + c.dy), 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    XvfbSession xserver(false);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
