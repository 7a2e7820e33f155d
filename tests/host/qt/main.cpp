#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>

#include "tests/host/fixtures/XvfbSession.h"

// The Qt host tests run on a private X server with a window manager, through
// Qt's xcb platform; listing the tests needs neither.
int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    XvfbSession xserver;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
