#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/framework/MenuMBS.h"
#include "platform/host/qt/QtTray.h"
#include "tests/host/qt/QtHostTest.h"

using ::testing::ElementsAre;

namespace {

// Builds a fresh menu for every request, marking the item at `marked`, and
// records the commands it is given.
class MenuListener : public AppEventListener {
public:
    int marked = 0;
    int requests = 0;
    std::vector<std::int32_t> commands;

    std::intptr_t ApplicationGetDockTileMenu() override {
        ++requests;
        auto menu = std::make_unique<MenuMBS>();
        if (!menu->NewMenu(1000, "Dockmenu")) return 0;
        for (const char* text : {"Disable Sleep", "Custom...", "-", "Slumbrix Preferences"}) menu->AppendItem(text);
        menu->setCommandID(1, OSTypeFromStringMBS("NSlp"));
        menu->setCommandID(2, OSTypeFromStringMBS("SlpC"));
        menu->setCommandID(4, OSTypeFromStringMBS("Pref"));
        if (marked != 0) menu->setMark(marked, MenuMBS::kDiamondMark);
        last_ = std::move(menu);  // the menu stays valid until the next request
        return last_->Handle();
    }
    bool ProcessCommand(std::int32_t, std::int32_t command, std::int32_t, std::int32_t) override {
        commands.push_back(command);
        return true;
    }

private:
    std::unique_ptr<MenuMBS> last_;
};

QImage plainIcon() {
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(QColor(0x20, 0x30, 0x80));
    return icon;
}

class QtTrayTest : public QtHostTest {
protected:
    QtTrayTest() { tray.listen(&listener); }

    // Opens the tray's menu and returns its entries' texts ("-" for separators).
    QStringList openMenu() {
        QMenu& menu = tray.menu();
        menu.popup(QPoint(40, 40));
        EXPECT_TRUE(waitUntil([&] { return menu.isVisible(); }));
        return actionTexts(menu);
    }

    MenuListener listener;
    QtTray tray{plainIcon()};
};

TEST_F(QtTrayTest, TheMenuMirrorsTheListenersMenuEachTimeItOpens) {
    EXPECT_EQ(openMenu(), QStringList({"Disable Sleep", "Custom...", "-", "Slumbrix Preferences"}));
    tray.menu().close();
    listener.marked = 1;
    EXPECT_EQ(openMenu(), QStringList({"\u25C6 Disable Sleep", "Custom...", "-", "Slumbrix Preferences"}));
    tray.menu().close();
    EXPECT_EQ(listener.requests, 2);
}

TEST_F(QtTrayTest, AChosenItemIsTheListenersCommand) {
    openMenu();
    tray.menu().actions().at(3)->trigger();
    tray.menu().close();
    EXPECT_THAT(listener.commands, ElementsAre(OSTypeFromStringMBS("Pref")));
}

TEST_F(QtTrayTest, WithoutAListenerTheMenuIsEmpty) {
    tray.listen(nullptr);
    EXPECT_TRUE(openMenu().isEmpty());
    tray.menu().close();
}

TEST_F(QtTrayTest, TheBadgeIsPaintedOnTheIconAndPutInTheTooltip) {
    tray.setBadgeLabel("Sleep Off");
    EXPECT_EQ(tray.badgeLabel(), "Sleep Off");
    EXPECT_TRUE(tray.trayIcon().toolTip().contains("Sleep Off"));
    const QImage badged = QtTray::badged(plainIcon(), "Sleep Off");
    EXPECT_NE(badged.pixelColor(16, 28), plainIcon().pixelColor(16, 28)) << "the badge covers the lower edge";
    EXPECT_EQ(badged.pixelColor(16, 4), plainIcon().pixelColor(16, 4)) << "and leaves the top alone";
    tray.setBadgeLabel("");
    EXPECT_FALSE(tray.trayIcon().toolTip().contains("Sleep Off"));
    EXPECT_EQ(QtTray::badged(plainIcon(), ""), plainIcon());
}

TEST_F(QtTrayTest, AClickOnTheIconCallsTheActivationHandler) {
    int shown = 0;
    tray.setActivationHandler([&] { ++shown; });
    emit tray.trayIcon().activated(QSystemTrayIcon::Trigger);
    emit tray.trayIcon().activated(QSystemTrayIcon::Context);  // the menu's business
    EXPECT_EQ(shown, 1);
}

TEST_F(QtTrayTest, WithoutASystemTrayShowingSaysSoOnce) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the test display has no tray";
    testing::internal::CaptureStderr();
    tray.show();
    tray.show();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_THAT(said, ::testing::HasSubstr("slumbrix: no system tray"));
    EXPECT_EQ(said.find("no system tray"), said.rfind("no system tray")) << said;
}

}  // namespace
