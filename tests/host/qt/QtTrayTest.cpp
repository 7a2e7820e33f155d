/*
 * Tests the tray. The menu is rebuilt from the MenuListener each time it opens, and a Quit entry
 * is always added at the end. The tests also check the check marks on menu items, the commands
 * that chosen items send, and the badge drawn over a corner of the icon together with its tooltip
 * text. Each icon look is drawn once per tray size and then reused. The remaining tests cover the
 * activation handler and the warning given when there is no system tray. The fixture attaches the
 * listener and a plain single-colour icon, and openMenu pops the menu up and waits until it is
 * visible.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "platform/framework/MenuMBS.h"
#include "platform/host/qt/QtTray.h"
#include "platform/host/qt/UserEvent.h"
#include "tests/host/qt/QtHostTest.h"
#include "tests/host/qt/TrayMenuListener.h"

using ::testing::ElementsAre;

namespace {

QImage filled(int size, QColor color) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QIcon plainIcon() { return QIcon(QPixmap::fromImage(filled(32, QColor(0x20, 0x30, 0x80)))); }

class QtTrayTest : public QtHostTest {
protected:
    // Every test starts with the listener attached.
    QtTrayTest() { tray.listen(&listener); }

    // Opens the tray's menu and returns its entries' texts ("-" for separators).
    QStringList openMenu() {
        QMenu& menu = tray.menu();
        // Opening the menu is what makes the tray ask the listener for entries, so
        // listener.requests grows by one per opening.
        menu.popup(QPoint(40, 40));
        EXPECT_TRUE(waitUntil([&] { return menu.isVisible(); }));
        return actionTexts(menu);
    }

    MenuListener listener;
    QtTray tray{plainIcon()};
};

TEST_F(QtTrayTest, TheMenuMirrorsTheListenersMenuEachTimeItOpensAndEndsWithQuit) {
    const QStringList expected = {"Disable Sleep", "Custom...", "-", "Slumbrix Preferences", "-", "Quit"};
    EXPECT_EQ(openMenu(), expected);
    tray.menu().close();
    // marked is a one-based entry index, and 0 means no entry is marked.
    listener.marked = 1;
    EXPECT_EQ(openMenu(), expected) << "the mark is no part of the caption";
    tray.menu().close();
    // Two openings make two requests.
    EXPECT_EQ(listener.requests, 2);
}

TEST_F(QtTrayTest, TheMarkedItemIsTheOneCheckedActionInTheCheckColumn) {
    // The items the mark can be on are checkable (and one that bears it), so
    // the menu keeps one check column whether or not one is marked; the
    // commands are not choices.
    for (int marked : {0, 1, 2, 4}) {
        SCOPED_TRACE(marked);
        listener.marked = marked;
        const QStringList texts = openMenu();
        const QList<QAction*> actions = tray.menu().actions();
        for (int i = 0; i < actions.size(); ++i) {
            const QAction* action = actions.at(i);
            // Entry 0 is always checkable. For marked = 4, entry 3 is also checkable and is the
            // only checked one, while separators and Quit are neither.
            EXPECT_EQ(action->isCheckable(), i == 0 || i + 1 == marked) << texts.at(i).toStdString();
            EXPECT_EQ(action->isChecked(), i + 1 == marked) << texts.at(i).toStdString();
        }
        tray.menu().close();
    }
}

TEST_F(QtTrayTest, AMarkThatMovesWhileTheMenuIsOpenShowsAfterTheNextProgramEvent) {
    openMenu();
    QAction* first = tray.menu().actions().at(0);
    listener.marked = 1;
    // A program event with the menu open updates the existing action's check state in place.
    userEvent([] {});  // a pass, say
    EXPECT_TRUE(first->isChecked());
    EXPECT_EQ(tray.menu().actions().at(0), first) << "the open menu was rebuilt for a mark";
    tray.menu().close();
    listener.marked = 0;
    const int requests = listener.requests;
    userEvent([] {});
    // With the menu closed, the same kind of event makes no request.
    EXPECT_EQ(listener.requests, requests) << "the menu was asked for while nobody looks at it";
}

TEST_F(QtTrayTest, AChosenItemIsTheListenersCommand) {
    openMenu();
    // Index 3 is the fourth entry, whose command is the OSType built from "Pref".
    tray.menu().actions().at(3)->trigger();
    tray.menu().close();
    EXPECT_THAT(listener.commands, ElementsAre(OSTypeFromStringMBS("Pref")));
}

TEST_F(QtTrayTest, QuitIsThePlatformsItemAndQuitsTheApplication) {
    openMenu();
    // The last action is the tray's own Quit, which quits the application rather than sending the
    // listener a command.
    tray.menu().actions().last()->trigger();
    tray.menu().close();
    EXPECT_TRUE(listener.commands.empty()) << "the listener was given a command for Quit";
    EXPECT_TRUE(app.quitting());
}

TEST_F(QtTrayTest, WithoutAListenersMenuTheMenuHoldsOnlyQuit) {
    // No listener; a listener that makes no menu.
    for (bool listening : {false, true}) {
        SCOPED_TRACE(listening);
        tray.listen(listening ? &listener : nullptr);
        // failing makes the listener produce no menu. Only the pass with the listener attached
        // asks for one, so the total is one request.
        listener.failing = true;
        EXPECT_EQ(openMenu(), QStringList({"Quit"}));
        tray.menu().close();
    }
    EXPECT_EQ(listener.requests, 1);
}

// Pixels of `area` in which two pictures differ by at least a third of the
// range in some colour channel.
int clearlyDifferent(const QImage& a, const QImage& b, const QRect& area) {
    int count = 0;
    // The loops are inclusive because a QRect's bottom() and right() are its last row and column.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            const int most = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                       std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
            if (most >= 85) ++count;
        }
    }
    return count;
}

QImage atSize(const QSystemTrayIcon& tray, int size) {
    // Converting to ARGB32 lets pixels and whole images compare in one format.
    return tray.icon().pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(QtTrayTest, TheBadgeIsASignOverTheIconsCornerAndItsWordsAreInTheTooltip) {
    const QImage picture(QString(SLUMBRIX_RESOURCES) + "/SlumbrixTray.png");
    ASSERT_FALSE(picture.isNull());
    QtTray real{QIcon(QPixmap::fromImage(picture))};
    const QImage plain = atSize(real.trayIcon(), 22);
    real.setBadgeLabel("Sleep Off");
    EXPECT_EQ(real.badgeLabel(), "Sleep Off");
    EXPECT_TRUE(real.trayIcon().toolTip().contains("Sleep Off"));
    const QImage badged = atSize(real.trayIcon(), 22);
    ASSERT_EQ(badged.size(), QSize(22, 22));
    ASSERT_EQ(plain.size(), QSize(22, 22));

    // At a panel's 22 px the sign changes most of its corner and nothing else.
    const QRect sign = QtTray::signArea(22);
    EXPECT_GE(sign.width(), 22 / 2) << "a sign under half the icon does not read at this size";
    // At least two thirds of the sign's pixels must change clearly; a 12 by 12 sign would need 96.
    EXPECT_GE(clearlyDifferent(badged, plain, sign), sign.width() * sign.height() * 2 / 3);
    QImage outside = badged;
    QPainter painter(&outside);
    // Source mode copies plain's pixels, alpha included, without blending, so the result equals
    // plain only if nothing outside the sign changed.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(sign.topLeft(), plain.copy(sign));
    painter.end();
    EXPECT_EQ(outside, plain) << "the badge changed the icon outside its corner";

    // An empty label removes the badge, and the icon matches the plain one again.
    real.setBadgeLabel("");
    EXPECT_FALSE(real.trayIcon().toolTip().contains("Sleep Off"));
    EXPECT_EQ(atSize(real.trayIcon(), 22), plain);
}

TEST_F(QtTrayTest, EachLookIsDrawnOnceAndTheSameIconComesBackWithTheBadge) {
    // A new icon at each badge change would leave its pictures in Qt's
    // pixmap cache until the cache is full.
    tray.setBadgeLabel("Sleep Off");
    // cacheKey identifies the icon's shared data, so equal keys mean the same icon came back.
    const qint64 badged = tray.trayIcon().icon().cacheKey();
    tray.setBadgeLabel("");
    const qint64 plain = tray.trayIcon().icon().cacheKey();
    EXPECT_NE(plain, badged);
    for (int i = 0; i < 3; ++i) {
        tray.setBadgeLabel("Sleep Off");
        EXPECT_EQ(tray.trayIcon().icon().cacheKey(), badged);
        tray.setBadgeLabel("");
        EXPECT_EQ(tray.trayIcon().icon().cacheKey(), plain);
    }
}

TEST_F(QtTrayTest, TheIconIsDrawnForEachSizeATrayAsksFor) {
    tray.setBadgeLabel("Sleep Off");
    const QList<QSize> sizes = tray.trayIcon().icon().availableSizes();
    for (int size : {16, 22, 24, 32, 48, 64}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(sizes.contains(QSize(size, size)));
        // Drawn at this size, not scaled down from a bigger picture: the
        // sign's bar and disc keep their pure colours.
        const QImage image = atSize(tray.trayIcon(), size);
        ASSERT_EQ(image.size(), QSize(size, size));
        const QPoint middle = QtTray::signArea(size).center();
        EXPECT_EQ(image.pixelColor(middle), QColor(Qt::white)) << "the bar";
        // The disc is sampled an eighth of the size below the top of the sign, where it must be
        // strongly red.
        const QColor disc = image.pixelColor(middle.x(), QtTray::signArea(size).top() + size / 8);
        EXPECT_GE(disc.red() - std::max(disc.green(), disc.blue()), 150) << "the disc";
    }
}

TEST_F(QtTrayTest, EachSizeIsDrawnFromTheArtForThatSizeWhereItHasOne) {
    // Art with its own 16 px drawing (green) beside a bigger one (blue).
    QIcon art;
    // There is no 22 px drawing, so that size must come from the 64 px blue one.
    art.addPixmap(QPixmap::fromImage(filled(16, Qt::green)));
    art.addPixmap(QPixmap::fromImage(filled(64, Qt::blue)));
    QtTray own{art};
    EXPECT_EQ(atSize(own.trayIcon(), 16).pixelColor(2, 2), QColor(Qt::green));
    EXPECT_EQ(atSize(own.trayIcon(), 22).pixelColor(2, 2), QColor(Qt::blue));
}

TEST_F(QtTrayTest, AClickOnTheIconCallsTheActivationHandler) {
    int shown = 0;
    tray.setActivationHandler([&] { ++shown; });
    emit tray.trayIcon().activated(QSystemTrayIcon::Trigger);
    // Only Trigger counts, so the Context activation leaves the count at one.
    emit tray.trayIcon().activated(QSystemTrayIcon::Context);  // the menu's business
    EXPECT_EQ(shown, 1);
}

TEST_F(QtTrayTest, WithoutASystemTrayShowingSaysSoOnce) {
    // The test depends on the display having no tray.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the test display has no tray";
    testing::internal::CaptureStderr();
    tray.show();
    tray.show();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_THAT(said, ::testing::HasSubstr("slumbrix: no system tray"));
    // The first and last occurrences coincide, and HasSubstr has shown the text is present, so the
    // warning appears exactly once.
    EXPECT_EQ(said.find("no system tray"), said.rfind("no system tray")) << said;
}

}  // namespace
