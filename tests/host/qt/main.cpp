#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

// The Qt host tests need a QApplication on a real X display (see with-xserver).
int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
