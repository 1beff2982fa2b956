// What assistive technology reads from the painted charts: the elements each one exposes, with
// their roles, labels and values, read through QAccessible as a screen reader would.
#include "domain/ByteCount.h"
#include "features/monitor/MonitorPanels.h"
#include "features/spacemap/SunburstView.h"
#include "features/spacemap/TreemapView.h"
#include "spacemap/SpaceMapTree.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;

namespace {

// What a screen reader gets from one element. The defaulted comparison lets whole lists be
// compared in one expectation.
struct Element {
    QAccessible::Role role;
    QString name;
    QString value;
    friend bool operator==(const Element&, const Element&) = default;
};

// Lets a failed comparison print readable elements; GoogleTest would otherwise show raw bytes.
std::ostream& operator<<(std::ostream& os, const Element& e) {
    return os << "{role " << static_cast<int>(e.role) << ", \"" << e.name.toStdString() << "\", \"" << e.value.toStdString()
              << "\"}";
}

Element read(QAccessibleInterface* a) {
    // A missing interface becomes a recognisable element, so the comparison fails with a message
    // instead of a crash.
    if (!a) return {QAccessible::NoRole, QStringLiteral("<none>"), {}};
    return {a->role(), a->text(QAccessible::Name), a->text(QAccessible::Value)};
}

// The widget's element followed by its children's, in order.
std::vector<Element> tree(QWidget* w) {
    auto* a = QAccessible::queryAccessibleInterface(w);
    std::vector<Element> out{read(a)};
    if (a)
        for (int i = 0; i < a->childCount(); ++i) out.push_back(read(a->child(i)));
    return out;
}

// Joins name and size with a full-width comma, as the treemap labels do. The size goes through
// formattedBytes so that the expectation does not fix a number format of its own.
QString sized(const char* name, std::int64_t bytes) {
    return QString::fromUtf8(name) + QStringLiteral("，") + QString::fromStdString(formattedBytes(bytes));
}

void moveTo(QWidget* w, QPoint at) {
    // The event carries the local and the global position, and sendEvent handles it before
    // returning, so the hover state can be read straight away.
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace

TEST(AccessibleCharts, EachChartNamesItsElements) {
    const auto root = flatFolder({6'000'000, 3'000'000, 1'000'000});
    // The largest child, 6 of 10 million bytes; it is also the first segment, which the hovering
    // case points at.
    const auto& f0 = root->children[0];

    CoreRingsView rings;
    // The sum 1.825 over four cores is 0.45625, which the label rounds to 46 %. The grouping into
    // clusters does not affect the mean.
    rings.setClusters(ringClusters({0.125, 0.5, 0.9, 0.3}, {true, true, false, false})); // mean 45.6 %
    CoreRingsView idleRings;
    idleRings.setClusters({});
    CoreHeatView heat;
    heat.setData(heatMapData({0.2, 0.4}, {{0.1, 0.3}, {0.2, 0.4}}, {}));

    SunburstView top({}, nullptr);
    // The second argument decides what the centre offers: empty means there is no way up and the
    // centre names the folder, while a callback turns it into the button for going back.
    top.setNode(root, {});
    SunburstView below({}, nullptr);
    below.setNode(root, [] {});
    SunburstView hovering({}, nullptr);
    hovering.setNode(root, [] {});
    // The ring needs a size and a processed show before ringPoint can give a point that lies on a
    // segment.
    hovering.resize(900, 500);
    hovering.show();
    QApplication::processEvents();
    moveTo(hovering.ring(), hovering.ringPoint(0));

    TreemapView treemap({});
    treemap.resize(400, 300);
    treemap.setNode(root);

    const QAccessible::Role chart = QAccessible::Chart, button = QAccessible::Button;
    struct Case {
        const char* what;
        QWidget* widget;
        std::vector<Element> expected;
    } cases[] = {
        {"per-core rings: one element, children ignored", &rings, {{chart, "每核心占用", "平均 46%"}}},
        {"per-core rings without cores", &idleRings, {{chart, "每核心占用", "平均 0%"}}},
        {"heat map: one element", &heat, {{chart, "每核心负载历史热力图", {}}}},
        {"sunburst at the top: the centre names the folder", top.ring(), {{chart, {}, {}}, {button, "root", {}}}},
        {"sunburst below the top: the centre goes up", below.ring(), {{chart, {}, {}}, {button, "返回上一级", {}}}},
        {"sunburst with a segment hovered: its name",
         hovering.ring(),
         {{chart, {}, {}}, {button, QString::fromStdString(f0->name), {}}}},
        {"treemap: a button per block, name and size",
         &treemap,
         {{chart, {}, {}},
          {button, sized("f0", 6'000'000), {}},
          {button, sized("f1", 3'000'000), {}},
          {button, sized("f2", 1'000'000), {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The full list is compared, so an extra or missing child fails just as a wrong label
        // does.
        EXPECT_EQ(tree(c.widget), c.expected);
    }
    ASSERT_EQ(hovering.hovered(), f0.get()) << "the pointer did not reach the first segment";

    // A block's element sits where the block is drawn, so pointing at it finds it.
    auto* map = QAccessible::queryAccessibleInterface(&treemap);
    const auto& first = treemap.tiles().front().rect;
    // childAt takes screen coordinates, so the tile's corner is mapped to global. The offset of 4
    // pixels keeps the point off the edge of the block.
    const QPoint inside = treemap.mapToGlobal(QPoint(static_cast<int>(first.x + 4), static_cast<int>(first.y + 4)));
    auto* hit = map->childAt(inside.x(), inside.y());
    ASSERT_NE(hit, nullptr);
    // Children follow the order of tiles(), so the first tile's element has index 0.
    EXPECT_EQ(map->indexOfChild(hit), 0);
    EXPECT_EQ(hit->parent(), map);

    // A new folder with fewer children: the elements follow at once.
    treemap.setNode(buildTree(folder("solo", 5, {file("only", 5)})));
    EXPECT_EQ(tree(&treemap), (std::vector<Element>{{chart, {}, {}}, {button, sized("only", 5), {}}}));
}
