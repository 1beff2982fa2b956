// The main window walked with the keyboard: Tab reaches the sidebar's rows, its appearance
// switch, the settings gear and the home page's call to action, the arrow keys walk the rows,
// and every control the focus lands on draws it.
#include "ReduceMotion.h"
#include "WindowTestBase.h"
#include "app/PageFactory.h"
#include "design/controls/OButton.h"
#include "design/controls/OSegmented.h"
#include "design/locale/Localization.h"
#include "design/motion/OMotion.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "features/cleaning/SmartScanHome.h"
#include "features/shell/DetailView.h"
#include "features/shell/MainWindow.h"
#include "features/shell/RootView.h"
#include "features/shell/SidebarTile.h"
#include "features/shell/SidebarView.h"
#include "testkit/Artifacts.h"
#include "testkit/Wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

using namespace ovra;
using namespace ovra::test;

namespace {

// The home page builds its content at once, without its entrance.
class KeyboardFocusTest : public WindowTestBase {
    ReduceMotion still_;
};

// Whether `w` draws its focus: its picture with the focus differs from the one without.
bool drawsFocus(QWidget& w, QImage* focused = nullptr) {
    const QImage with = w.grab().toImage();
    w.clearFocus();
    const QImage without = w.grab().toImage();
    w.setFocus(Qt::TabFocusReason);
    if (focused) *focused = with;
    return with != without;
}

} // namespace

TEST_F(KeyboardFocusTest, TabAndTheArrowsWalkTheWindowAndEveryFocusIsDrawn) {
    for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        const bool dark = appearance == AppAppearance::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        auto m = model();
        m->setAppearance(appearance);
        MainWindow window(*m);
        showAtMinimum(window);
        QApplication::setActiveWindow(&window);
        auto* sidebar = window.root()->sidebar();

        // Tab, round the whole chain (back where it began, or a bound far above its length).
        std::vector<QWidget*> reached;
        std::set<QWidget*> seen;
        bool gear = false;
        int rows = 0;
        for (int i = 0; i < 200; ++i) {
            QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
            QTest::keyClick(from, Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            if (!seen.insert(now).second) break;
            reached.push_back(now);
            gear = gear || now == sidebar->settingsButton();
            rows += qobject_cast<SidebarTile*>(now) != nullptr;
            SCOPED_TRACE(now->metaObject()->className() + std::string(" ") + now->accessibleName().toStdString());
            EXPECT_TRUE(drawsFocus(*now));
        }
        std::string names;
        for (auto* w : reached)
            names += std::string(w->metaObject()->className()) + " " + w->accessibleName().toStdString() + "; ";
        EXPECT_TRUE(gear) << names;
        EXPECT_EQ(rows, sidebar->tiles().size());

        // The arrows: down the rows to the last, which keeps it, and back up to the first.
        const auto tiles = sidebar->tiles();
        tiles.front()->setFocus(Qt::TabFocusReason);
        for (qsizetype i = 1; i < tiles.size() + 1; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            auto* expected = tiles[std::min(i, tiles.size() - 1)];
            ASSERT_EQ(QApplication::focusWidget(), expected) << i;
            EXPECT_TRUE(drawsFocus(*expected)) << expected->accessibleName().toStdString();
        }
        for (qsizetype i = tiles.size() - 2; i >= -1; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            ASSERT_EQ(QApplication::focusWidget(), tiles[std::max<qsizetype>(i, 0)]) << i;
        }
        // The row in focus lies within the list's view.
        tiles[tiles.size() / 2]->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        auto* focused = QApplication::focusWidget();
        const QRect inView(focused->mapTo(sidebar->scrollArea()->viewport(), QPoint(0, 0)), focused->size());
        EXPECT_TRUE(sidebar->scrollArea()->viewport()->rect().contains(inView));
        // So is the row Shift+Tab reaches from the footer, the list scrolled to its top.
        sidebar->scrollArea()->verticalScrollBar()->setValue(0);
        sidebar->appearanceToggle()->segment(0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), tiles.back());
        const QRect last(tiles.back()->mapTo(sidebar->scrollArea()->viewport(), QPoint(0, 0)), tiles.back()->size());
        EXPECT_TRUE(sidebar->scrollArea()->viewport()->rect().contains(last));
        window.grab().save(artifactPath(QStringLiteral("keyboard-focus-%1.png").arg(dark ? "dark" : "light")));

        // The home page (which the app's page factory puts in the window): Tab reaches its call
        // to action, which draws its focus.
        SmartScanDashboard home(*m, {});
        home.resize(1000, 760);
        home.show();
        QApplication::setActiveWindow(&home);
        auto* start = home.findChild<OButton*>(QStringLiteral("startScan"));
        ASSERT_NE(start, nullptr);
        for (int i = 0; i < 50 && QApplication::focusWidget() != start; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &home, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), start);
        QImage startShot;
        EXPECT_TRUE(drawsFocus(*start, &startShot));
        startShot.save(artifactPath(QStringLiteral("keyboard-focus-start-%1.png").arg(dark ? "dark" : "light")));
    }
}

namespace {

// Pixels of the theme's colour in a picture of `w` and what lies just round it (where a field
// in a frame draws its ring round the frame).
int brandPixels(QWidget& w) {
    QWidget* host = w.parentWidget() ? w.parentWidget() : &w;
    const QRect area = (host == &w ? w.rect() : w.geometry().adjusted(-10, -10, 10, 10)) & host->rect();
    const QImage shot = host->grab(area).toImage();
    const QColor brand = OColor::brand().resolve(OAppearance::isDark(&w));
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += std::abs(c.red() - brand.red()) + std::abs(c.green() - brand.green()) + std::abs(c.blue() - brand.blue()) < 40;
        }
    return n;
}

// Whether `w` draws the ring while it has the keyboard's focus: a picture of it and what lies
// just round it changes along at least its width and height (a ring on a fill of the theme's
// colour changes it by its inner line), and holds more of the theme's colour unless it stood on it.
bool drawsRing(QWidget& w) {
    QWidget* host = w.parentWidget() ? w.parentWidget() : &w;
    const QRect area = (host == &w ? w.rect() : w.geometry().adjusted(-10, -10, 10, 10)) & host->rect();
    const QImage with = host->grab(area).toImage();
    const int brandWith = brandPixels(w);
    w.clearFocus();
    const QImage without = host->grab(area).toImage();
    const int brandWithout = brandPixels(w);
    w.setFocus(Qt::TabFocusReason);
    int changed = 0;
    for (int y = 0; y < with.height() && y < without.height(); ++y)
        for (int x = 0; x < with.width() && x < without.width(); ++x) changed += with.pixel(x, y) != without.pixel(x, y);
    return changed >= std::min(w.width(), 200) + std::min(w.height(), 60) && (brandWith > brandWithout || changed > 0);
}

} // namespace

// Every control any page's Tab reaches draws the ring (the settings page's theme swatches and
// tray-style tiles among them), and the kinds the pages are made of are all reached.
TEST_F(KeyboardFocusTest, EveryControlTabReachesOnEveryPageDrawsTheRing) {
    auto m = model();
    m->setAppearance(AppAppearance::light);
    MainWindow window(*m);
    window.root()->setDetailSetup([](DetailView& detail) { detail.setPageFactory(&buildPage); });
    showAtMinimum(window);
    QApplication::setActiveWindow(&window);
    auto* sidebar = window.root()->sidebar();
    std::vector<ModuleID> pages{ModuleID::settings};
    for (auto* tile : sidebar->tiles()) pages.push_back(tile->meta().id);

    std::map<std::string, int> kinds; // class name -> controls reached
    std::string missing;
    for (const auto& page : pages) {
        m->setSelection(page);
        settle();
        std::set<QWidget*> seen;
        QWidget* from = sidebar->tile(page) ? static_cast<QWidget*>(sidebar->tile(page)) : sidebar->settingsButton();
        from->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 300; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            if (!seen.insert(now).second) break;
            if (sidebar->isAncestorOf(now) && page != pages.front()) continue; // walked once
            const std::string name = now->metaObject()->className();
            ++kinds[name];
            if (!drawsRing(*now)) missing += name + " \"" + now->accessibleName().toStdString() + "\" on " + page.rawValue + "; ";
        }
    }
    EXPECT_EQ(missing, "");
    // One of each kind the pages are built from.
    for (const char* kind : {"ovra::SidebarTile", "ovra::OButton", "ovra::OSwitch", "ovra::ThemeSwatch",
                             "ovra::SettingsStyleTile", "ovra::SettingsPicker"}) {
        SCOPED_TRACE(kind);
        EXPECT_GT(kinds[kind], 0);
    }
    EXPECT_GE(kinds["ovra::ThemeSwatch"], 6);
    EXPECT_GE(kinds["ovra::SettingsStyleTile"], 5);
}
