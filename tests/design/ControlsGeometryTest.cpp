#include "design/controls/OAdaptiveGrid.h"
#include "design/controls/OSegmented.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <set>

using namespace ovra;

// Equal tiles wrap onto further rows instead of running past the edge.
TEST(AdaptiveGridPlace, TilesWrapToTheWidth) {
    const OAdaptiveGrid::Options tiles{.columnSpacing = 12, .rowSpacing = 12, .tile = QSize(118, 128)};
    struct Case {
        int count, width;
        int perRow, rows;
    } cases[] = {
        {6, 768, 6, 1},                // 6 * 118 + 5 * 12 = 768: all on one row
        {6, 767, 5, 2},                // a pixel short: the sixth wraps
        {6, 624, 4, 2}, {6, 84, 1, 6}, // narrower than one tile: still one per row
        {0, 624, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const auto rects = OAdaptiveGrid::place(tiles, c.width, std::vector<int>(static_cast<std::size_t>(c.count), 5));
        ASSERT_EQ(static_cast<int>(rects.size()), c.count);
        std::set<int> tops;
        int perRow = 0;
        for (const QRect& r : rects) {
            EXPECT_EQ(r.size(), tiles.tile); // the heights given do not matter
            tops.insert(r.top());
            if (r.top() == 0) ++perRow;
            if (c.perRow > 1) {
                EXPECT_LE(r.right(), c.width - 1);
            }
        }
        EXPECT_EQ(perRow, c.perRow);
        EXPECT_EQ(static_cast<int>(tops.size()), c.rows);
        for (std::size_t i = 1; i < rects.size(); ++i) EXPECT_FALSE(rects[i].intersects(rects[i - 1]));
    }
}

// Shared columns: as many as fit (or, when few cells fill, no more than the cells), the gaps take
// the remainder so the last column ends at the right edge, and each row is as tall as its
// tallest cell.
TEST(AdaptiveGridPlace, CellsShareTheWidthRowByRow) {
    struct Case {
        const char* what;
        OAdaptiveGrid::Options options;
        int width;
        std::vector<int> heights;
        std::vector<QRect> expected;
    } cases[] = {
        {"two columns fit, three cells",
         {.minimumWidth = 100, .columnSpacing = 10, .rowSpacing = 8},
         250,
         {40, 60, 30},
         {QRect(0, 0, 120, 60), QRect(130, 0, 120, 60), QRect(0, 68, 120, 30)}},
        {"odd remainder: the last column still ends at the edge",
         {.minimumWidth = 100, .columnSpacing = 10, .rowSpacing = 8},
         251,
         {40, 40},
         {QRect(0, 0, 120, 40), QRect(131, 0, 120, 40)}},
        {"room for three, two cells: empty third column",
         {.minimumWidth = 100, .columnSpacing = 10, .rowSpacing = 8},
         340,
         {40, 20},
         {QRect(0, 0, 106, 40), QRect(117, 0, 106, 40)}},
        {"room for three, two cells filling",
         {.minimumWidth = 100, .columnSpacing = 10, .rowSpacing = 8, .fewCellsFill = true},
         340,
         {40, 20},
         {QRect(0, 0, 165, 40), QRect(175, 0, 165, 40)}},
        {"one cell filling takes the whole width",
         {.minimumWidth = 100, .columnSpacing = 10, .rowSpacing = 8, .fewCellsFill = true},
         340,
         {40},
         {QRect(0, 0, 340, 40)}},
        {"narrower than a column: one column",
         {.minimumWidth = 300, .columnSpacing = 12, .rowSpacing = 12},
         200,
         {10, 20},
         {QRect(0, 0, 200, 10), QRect(0, 22, 200, 20)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OAdaptiveGrid::place(c.options, c.width, c.heights), c.expected);
    }
}

// Hidden cells take no place: the shown ones close up and, when few cells fill, widen.
TEST(AdaptiveGridWidget, HiddenCellsTakeNoPlace) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new OAdaptiveGrid({.minimumWidth = 100, .columnSpacing = 10, .rowSpacing = 8, .fewCellsFill = true});
    auto* a = new QWidget;
    auto* b = new QWidget;
    a->setFixedHeight(30);
    b->setFixedHeight(50);
    grid->setCells({a, b});
    layout->addWidget(grid);
    host.resize(300, 200);
    host.show();
    layout->activate();
    EXPECT_EQ(a->geometry(), QRect(0, 0, 145, 30));
    EXPECT_EQ(b->geometry(), QRect(155, 0, 145, 50));
    EXPECT_EQ(grid->heightForWidth(300), 50);
    a->hide();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(b->geometry(), QRect(0, 0, 300, 50));
    EXPECT_EQ(grid->columns(), 1);
}

// Segments: shared equally, sized by their content, or stretched over the width, from the inset
// and `spacing` apart; painting and hit-testing read these rectangles.
TEST(SegmentedGeometry, SegmentRectangles) {
    using S = OSegmented::Sizing;
    struct Case {
        const char* what;
        OSegmented::Options options;
        double width;
        std::vector<double> content;
        std::vector<QRectF> expected;
        int contentWidth;
    } cases[] = {
        {"shared: two halves of the fixed width",
         {.sizing = S::shared, .width = 260, .height = 28, .inset = 0.5},
         999,
         {10, 90},
         {QRectF(0.5, 0.5, 129.5, 27), QRectF(130, 0.5, 129.5, 27)},
         101},
        {"content: glyph cells with gaps",
         {.sizing = S::content, .height = 28, .inset = 3, .spacing = 2},
         999,
         {30, 30, 30},
         {QRectF(3, 3, 30, 22), QRectF(35, 3, 30, 22), QRectF(67, 3, 30, 22)},
         100},
        {"content: as wide as each text",
         {.sizing = S::content, .height = 26, .inset = 2},
         999,
         {40.5, 30},
         {QRectF(2, 2, 40.5, 22), QRectF(42.5, 2, 30, 22)},
         75},
        {"stretch: the width shared, whatever the content",
         {.sizing = S::stretch, .height = 26, .inset = 2},
         404,
         {40, 90, 30, 30},
         {QRectF(2, 2, 100, 22), QRectF(102, 2, 100, 22), QRectF(202, 2, 100, 22), QRectF(302, 2, 100, 22)},
         194},
        {"none", {.sizing = S::content}, 100, {}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OSegmented::segmentRects(c.options, c.width, c.content), c.expected);
        EXPECT_EQ(OSegmented::contentWidth(c.options, c.content), c.contentWidth);
    }
}

// A click or an arrow key chooses and reports; following a value set elsewhere does not report.
TEST(SegmentedWidget, ChoicesReportAndFollowingIsQuiet) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* control = new OSegmented(QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 0, {.width = 240});
    layout->addWidget(control);
    QSignalSpy changed(control, &OSegmented::changed);
    host.show();
    EXPECT_EQ(control->segment(1)->accessibleName(), QStringLiteral("b"));
    EXPECT_EQ(control->segment(1)->geometry(), QRect(80, 0, 80, 28));

    QTest::mouseClick(control->segment(2), Qt::LeftButton);
    EXPECT_EQ(control->selected(), 2);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), 2);

    QTest::mouseClick(control->segment(2), Qt::LeftButton); // the chosen one again
    EXPECT_TRUE(control->segment(2)->isChecked());
    EXPECT_EQ(changed.size(), 0);

    control->setSelected(0);
    EXPECT_EQ(control->selected(), 0);
    EXPECT_TRUE(control->segment(0)->isChecked());
    EXPECT_FALSE(control->segment(2)->isChecked());
    EXPECT_DOUBLE_EQ(control->highlight(0), 1.0); // no transaction: at once
    EXPECT_DOUBLE_EQ(control->highlight(2), 0.0);
    EXPECT_EQ(changed.size(), 0);

    QApplication::setActiveWindow(&host);
    control->segment(0)->setFocus();
    ASSERT_TRUE(control->segment(0)->hasFocus());
    QTest::keyClick(control->segment(0), Qt::Key_Right);
    EXPECT_EQ(control->selected(), 1);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), 1);
}
