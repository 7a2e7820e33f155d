#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSysInfo>
#include <QTemporaryDir>

#include "platform/host/qt/QtServices.h"
#include "platform/host/qt/SingleInstance.h"
#include "tests/host/qt/QtHostTest.h"

namespace {

TEST(QtPointerScreenTest, ThePointerAndThePrimaryScreenInLogicalPixels) {
    QtPointerScreen pointer;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(pointer.ScreenWidth(), screen.width());
    EXPECT_EQ(pointer.ScreenHeight(), screen.height());
    struct Case {
        const char* name;
        QPoint at;
    };
    const Case kCases[] = {
        {"top-left pixel", {0, 0}},
        {"bottom-right pixel", {screen.width() - 1, screen.height() - 1}},
        {"inside", {123, 45}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QCursor::setPos(screen.topLeft() + c.at);
        ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == screen.topLeft() + c.at; }));
        EXPECT_EQ(pointer.MouseX(), c.at.x());
        EXPECT_EQ(pointer.MouseY(), c.at.y());
    }
}

TEST(QtPicturesTest, TheInstalledFolderServesWhenNoneIsBesideTheProgram) {
    QTemporaryDir installed;
    QtPictures pictures(installed.path().toStdString());
    ASSERT_FALSE(QDir(QCoreApplication::applicationDirPath()).exists("resources"));
    EXPECT_EQ(pictures.resourcesFolder(), installed.path().toStdString());
    EXPECT_EQ(QtPictures("/nonexistent/slumbrix").resourcesFolder(), std::nullopt);
}

TEST(QtPicturesTest, OnlyAReadablePictureOpens) {
    QTemporaryDir folder;
    const QString picture = folder.filePath("Slumbrix32.png");
    QImage image(32, 30, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));
    QFile broken(folder.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    QtPictures pictures(folder.path().toStdString());
    const auto opened = pictures.openPicture(picture.toStdString());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Width(), 32);
    EXPECT_EQ(opened->Height(), 30);
    EXPECT_EQ(opened->path(), picture.toStdString());
    EXPECT_EQ(pictures.openPicture(folder.filePath("broken.png").toStdString()), nullptr);
    EXPECT_EQ(pictures.openPicture(folder.filePath("missing.png").toStdString()), nullptr);
}

TEST(QtDesktopTest, AddressesLoseTheirAngleBrackets) {
    struct Case {
        const char* given;
        const char* opened;
    };
    const Case kCases[] = {
        {"<https://example.org/>", "https://example.org/"},
        {"<mailto:someone@example.org>", "mailto:someone@example.org"},
        {"https://example.org/", "https://example.org/"},
        {"<", "<"},
        {"", ""},
    };
    for (const Case& c : kCases) EXPECT_EQ(strippedAddress(c.given), c.opened) << c.given;
}

TEST(QtDesktopTest, TheClipboardIsTheDesktops) {
    QtEventLoop loop;
    QtDesktop desktop(loop);
    desktop.setClipboardText("12 \xc3\xa9");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("12 \xc3\xa9"));
    QGuiApplication::clipboard()->setText(QStringLiteral("34"));
    EXPECT_EQ(desktop.clipboardText(), "34");
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(desktop.clipboardText(), "");
}

TEST(SingleInstanceTest, ALaterStartAsksTheFirstToShowItself) {
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    int shows = 0;
    first.setShowHandler([&] { ++shows; });
    ASSERT_TRUE(first.claim());
    SingleInstance second(folder.path());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(waitUntil([&] { return shows == 1; }));
}

TEST(SingleInstanceTest, OnlyTheUserMayReachTheRunningOne) {
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_TRUE(first.claim());
    const QFileInfo socket(QDir(folder.path()).filePath("slumbrix.socket"));
    ASSERT_TRUE(socket.exists());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(socket.permissions() & others, QFileDevice::Permissions()) << "the socket lets others in";
}

TEST(SingleInstanceTest, WithoutAPrivateFolderEveryStartRunsAndSaysSo) {
    QTemporaryDir cwd;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    testing::internal::CaptureStderr();
    SingleInstance first{QString()};
    SingleInstance second{QString()};
    const bool firstRuns = first.claim();
    const bool secondRuns = second.claim();
    const std::string said = testing::internal::GetCapturedStderr();
    QDir::setCurrent(before);
    EXPECT_TRUE(firstRuns);
    EXPECT_TRUE(secondRuns);
    EXPECT_THAT(said, ::testing::HasSubstr("no private runtime folder"));
    EXPECT_TRUE(QDir(cwd.path()).isEmpty()) << "a lock or socket landed in the working folder";
}

TEST(SingleInstanceTest, ALockLeftByADeadProcessDoesNotCount) {
    QTemporaryDir folder;
    QFile stale(QDir(folder.path()).filePath("slumbrix.lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray("999999\nslumbrix\n") + QSysInfo::machineHostName().toUtf8() + "\n");  // no such process
    stale.close();
    SingleInstance instance(folder.path());
    EXPECT_TRUE(instance.claim());
}

}  // namespace
