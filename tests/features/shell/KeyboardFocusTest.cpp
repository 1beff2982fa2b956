// The main window walked with the keyboard: Tab reaches the sidebar's rows, its appearance
// switch, the settings gear and the home page's call to action, the arrow keys walk the rows,
// and every control the focus lands on draws it.
#include "ReduceMotion.h"
#include "WindowTestBase.h"
#include "design/controls/OButton.h"
#include "design/locale/Localization.h"
#include "design/motion/OMotion.h"
#include "design/tokens/AppAppearance.h"
#include "features/cleaning/SmartScanHome.h"
#include "features/shell/MainWindow.h"
#include "features/shell/RootView.h"
#include "features/shell/SidebarTile.h"
#include "features/shell/SidebarView.h"
#include "testkit/Artifacts.h"
#include "testkit/Wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>
#include <set>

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
