/*
 * Checks the geometry and colours of a disk-usage map drawn two ways, as sunburst rings and as
 * treemap tiles. The layout tests build small node trees, run the layout on them and compare the
 * arcs or rectangles with values worked out by hand; one uses pseudo-random sizes instead and
 * checks properties such as proportional area and no overlap. The hit tests feed a finished layout
 * back in with a point, so the index they get refers to the vector that layout returned. The label
 * tests need no tree: they blend colours first and then measure contrast on the result.
 */
#include "SpaceMapTree.h"
#include "design/tokens/OColor.h"
#include "features/spacemap/SpaceMapGlyphs.h"
#include "features/spacemap/SunburstLayout.h"
#include "features/spacemap/TreemapLayout.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <tuple>

using namespace ovra;
using namespace ovra::test;

namespace {

// One arc flattened to plain values, with the node replaced by its name, so that expected layouts
// can be written as literal tables.
struct ArcRow {
    std::string name;
    // Rings count from 1 at the innermost; the root itself gets no arc.
    int depth;
    // Degrees, clockwise from 12 o'clock.
    double start, end;
    // Chosen by the position of the top-level ancestor among its siblings, and shared by
    // everything beneath that ancestor.
    int color;
};

std::vector<ArcRow> rows(const std::vector<SunburstArc>& arcs) {
    std::vector<ArcRow> out;
    for (const auto& a : arcs) out.push_back({a.node->name, a.depth, a.start, a.end, a.colorIndex});
    return out;
}

// Row order matters here as well as content. The size check must be fatal because the loop indexes
// both vectors; it leaves only this helper, so a caller looping over cases still runs the
// remaining ones.
void expectArcs(const std::vector<SunburstArc>& arcs, const std::vector<ArcRow>& want) {
    const auto got = rows(arcs);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].depth, want[i].depth);
        // Angles come from floating-point division (359.64 has no exact binary form), hence a
        // tolerance instead of equality.
        EXPECT_NEAR(got[i].start, want[i].start, 1e-9);
        EXPECT_NEAR(got[i].end, want[i].end, 1e-9);
        EXPECT_EQ(got[i].color, want[i].color);
    }
}

} // namespace

// A child's sweep is its share of the parent's sweep: "big" gets 600/1000 of 360 = 216 degrees,
// and "a" inside it gets 300/600 of 216 = 108. Siblings run from largest to smallest, so "small"
// comes last although it is declared first, and the pooled folder takes its place by size like the
// others.
TEST(SunburstArcs, AnglesDepthsAndColoursFollowSizes) {
    // Children out of order, a nested folder taking half of its parent, and the pooled "其他".
    const auto tree =
        buildTree(folder("root", 1000,
                         {
                             file("small", 100),
                             folder("big", 600, {file("a", 300), folder("b", 200, {file("deep", 200)}), file("c", 100)}),
                             folder("其他", 300, {file("x", 150), file("y", 150)}),
                         }));
    // Arcs are expected depth first: a folder is followed by all its contents before its next
    // sibling, and the contents start at the folder's own start angle.
    expectArcs(buildSunburstArcs(*tree), {
                                             {"big", 1, 0, 216, 0},
                                             {"a", 2, 0, 108, 0},
                                             {"b", 2, 108, 180, 0},
                                             {"deep", 3, 108, 180, 0},
                                             {"c", 2, 180, 216, 0},
                                             {"其他", 1, 216, 324, 1},
                                             {"x", 2, 216, 270, 1},
                                             {"y", 2, 270, 324, 1},
                                             {"small", 1, 324, 360, 2},
                                         });
}

// The divisor is the parent's recorded size, not the sum of its children: with 715 and 1 in a
// parent of 720, the arcs end at 358 and the rest stays empty. A parent of size 0 is divided by 1
// instead, so a child of 1 sweeps 360. Nothing is clamped, so a child of 20 in a parent of 10
// sweeps 720. Colours wrap after eight, so the ninth child, index 8, is back at 0.
TEST(SunburstArcs, MinimumShareAndEdgeCases) {
    struct Case {
        const char* what;
        std::shared_ptr<DiskNode> tree;
        std::vector<ArcRow> want;
    };
    // 1000 total: 0.36 degrees is dropped and leaves its angle empty; exactly 0.5 is kept.
    const Case cases[] = {
        {"below half a degree", flatFolder({600, 399, 1}, 1000), {{"f0", 1, 0, 216, 0}, {"f1", 1, 216, 359.64, 1}}},
        {"exactly half a degree", flatFolder({715, 1}, 720), {{"f0", 1, 0, 357.5, 0}, {"f1", 1, 357.5, 358, 1}}},
        {"all zero", flatFolder({0, 0}, 0), {}},
        {"no children", flatFolder({}, 10), {}},
        {"size below one counts as one", flatFolder({1}, 0), {{"f0", 1, 0, 360, 0}}},
        {"child larger than its parent", flatFolder({20}, 10), {{"f0", 1, 0, 720, 0}}},
        {"equal sizes keep their order",
         flatFolder({5, 5, 5}, 15),
         {{"f0", 1, 0, 120, 0}, {"f1", 1, 120, 240, 1}, {"f2", 1, 240, 360, 2}}},
        {"ninth child reuses the first colour",
         flatFolder({9, 9, 9, 9, 9, 9, 9, 9, 9}, 81),
         {{"f0", 1, 0, 40, 0},
          {"f1", 1, 40, 80, 1},
          {"f2", 1, 80, 120, 2},
          {"f3", 1, 120, 160, 3},
          {"f4", 1, 160, 200, 4},
          {"f5", 1, 200, 240, 5},
          {"f6", 1, 240, 280, 6},
          {"f7", 1, 280, 320, 7},
          {"f8", 1, 320, 360, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectArcs(buildSunburstArcs(*c.tree), c.want);
    }
}

TEST(SunburstArcs, StopsAtFourRings) {
    TreeShape shape = file("leaf", 10);
    // Wraps from the inside out: d6 goes around the leaf first and d1 ends up outermost. Every
    // level has size 10 and so fills the full circle, which leaves the depth limit as the only
    // reason for an arc to be missing.
    for (int i = 6; i >= 1; --i) shape = folder("d" + std::to_string(i), 10, {shape});
    const auto arcs = buildSunburstArcs(*buildTree(folder("root", 10, {shape})));
    ASSERT_EQ(arcs.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(arcs[static_cast<std::size_t>(i)].depth, i + 1);
    EXPECT_EQ(arcs.back().node->name, "d4");
}

TEST(SunburstArcs, HitTestingInvertsTheLayout) {
    const auto tree = buildTree(folder("root", 100, {folder("a", 50, {file("a1", 50)}), file("b", 50)}));
    const auto arcs = buildSunburstArcs(*tree);
    // Ring 1 spans radii 80 to 110 and ring 2 spans 110 to 140; four bands of 30 on a hole of 80
    // reach 200, half of the 400 given.
    const RingGeometry g{400, 4}; // hole 80, band 30
    struct Case {
        // Offsets from the centre with y growing downwards, so a negative dy points to 12 o'clock.
        double dx, dy;
        SunburstHitKind kind;
        const char* name;
    };
    const Case cases[] = {
        {0, 0, SunburstHitKind::centre, nullptr},
        {0, -76, SunburstHitKind::centre, nullptr},  // inside the disc (radius hole - 3)
        {0, -78.5, SunburstHitKind::none, nullptr},  // the gap around the disc
        {10, -95, SunburstHitKind::arc, "a"},        // ring 1, right of 12 o'clock
        {10, -125, SunburstHitKind::arc, "a1"},      // ring 2
        {-10, -95, SunburstHitKind::arc, "b"},       // ring 1, left of 12 o'clock
        {-10, -125, SunburstHitKind::none, nullptr}, // "b" is a file: nothing outside it
        {0, 109, SunburstHitKind::none, nullptr},    // the 1.5-point gap between rings 1 and 2
        {0, -210, SunburstHitKind::none, nullptr},   // outside the rings
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        // The radius selects the ring and the angle selects the arc within it. For (-10, -95) the
        // radius is about 95.5, in ring 1, and the angle is about 354 degrees, inside the 180 to
        // 360 of "b".
        const auto hit = hitTestSunburst(arcs, g, c.dx, c.dy);
        EXPECT_EQ(hit.kind, c.kind);
        if (c.name) {
            EXPECT_EQ(arcs[static_cast<std::size_t>(hit.arc)].node->name, c.name);
        }
    }
}

// The relation holds in both directions and includes the node itself. A bare string prefix is not
// enough: "/data/photos-old" begins with "/data/photos" but is a sibling, so the match has to end
// at a path separator. A null second node is related to nothing.
TEST(SunburstArcs, RelationIsByPathPrefixOnWholeComponents) {
    const auto a = DiskNode::make("/data/photos", "photos", true, 1);
    const auto inside = DiskNode::make("/data/photos/2024", "2024", true, 1);
    const auto sibling = DiskNode::make("/data/photos-old", "photos-old", true, 1);
    EXPECT_TRUE(isRelatedNode(*a, inside.get()));
    EXPECT_TRUE(isRelatedNode(*inside, a.get()));
    EXPECT_TRUE(isRelatedNode(*a, a.get()));
    EXPECT_FALSE(isRelatedNode(*a, sibling.get()));
    EXPECT_FALSE(isRelatedNode(*a, nullptr));
}

TEST(SunburstArcs, PercentRoundsHalvesAwayFromZero) {
    EXPECT_EQ(roundedPercent(36.5), 37);
    EXPECT_EQ(roundedPercent(36.49), 36);
    EXPECT_EQ(roundedPercent(250.0), 250);
    // NaN has no nearest integer, so it is defined to give 0.
    EXPECT_EQ(roundedPercent(std::nan("")), 0);

    // A share is rounded once, on the exact quotient of the sizes.
    const std::tuple<std::int64_t, std::int64_t, long long> shares[] = {{1005, 1000, 101},
                                                                        {1004, 1000, 100},
                                                                        {5, 1000, 1},
                                                                        {4, 1000, 0},
                                                                        {365, 1000, 37},
                                                                        {1, 3, 33},
                                                                        {2, 3, 67},
                                                                        {0, 10, 0},
                                                                        {7, 0, 0},
                                                                        {-1005, 1000, -101},
                                                                        {1'000'000'000'000'005, 1'000'000'000'000'000, 100}};
    // The order of arithmetic matters: in doubles, 1005/1000 * 100 comes out just under 100.5 and
    // would round to 100 instead of 101. A whole of 0 gives 0 percent rather than a division by
    // zero, and negative halves round away from zero too, so -100.5 becomes -101.
    for (const auto& [part, whole, percent] : shares) EXPECT_EQ(sharePercent(part, whole), percent) << part << " of " << whole;
}

namespace {

std::vector<TreemapRect> rectsOf(const std::vector<TreemapTile>& tiles) {
    std::vector<TreemapRect> out;
    for (const auto& t : tiles) out.push_back(t.rect);
    return out;
}

} // namespace

// The list is cut where the two halves weigh most nearly the same, the longer side is divided in
// that ratio, and each half repeats this. For 5 3 2 in 100x50, 5 against 3+2 cuts at x = 50; the
// remaining 50x50 is then cut by width into 30 and 20. For 1 1 8, the two ones share a strip 20
// wide, which is taller than wide and so is cut by height.
TEST(Squarify, BisectsByWeight) {
    struct Case {
        const char* what;
        std::shared_ptr<DiskNode> node;
        TreemapRect area;
        std::vector<TreemapRect> want;
    };
    const Case cases[] = {
        {"5 3 2 in a wide area", flatFolder({5, 3, 2}), {0, 0, 100, 50}, {{0, 0, 50, 50}, {50, 0, 30, 50}, {80, 0, 20, 50}}},
        {"1 1 8: no early split", flatFolder({1, 1, 8}), {0, 0, 100, 100}, {{0, 0, 20, 50}, {0, 50, 20, 50}, {20, 0, 80, 100}}},
        {"four equal",
         flatFolder({1, 1, 1, 1}),
         {0, 0, 100, 100},
         {{0, 0, 50, 50}, {0, 50, 50, 50}, {50, 0, 50, 50}, {50, 50, 50, 50}}},
        {"one zero-size child fills the area", flatFolder({0}), {0, 0, 100, 50}, {{0, 0, 100, 50}}},
        {"two zero-size children draw nothing", flatFolder({0, 0}), {0, 0, 100, 50}, {}},
        {"a zero among others gets nothing", flatFolder({4, 0}), {0, 0, 100, 50}, {{0, 0, 100, 50}}},
        {"no children", flatFolder({}), {0, 0, 100, 50}, {}},
        {"no width", flatFolder({1, 2}), {0, 0, 0, 50}, {}},
        {"not a number", flatFolder({1, 2}), {0, 0, std::nan(""), 50}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared exactly, without a tolerance, so new cases need sizes and areas whose results
        // are exact in doubles. Tiles come in the order of the children, which are not sorted
        // here.
        EXPECT_EQ(rectsOf(squarify(c.node->children, c.area)), c.want);
    }
}

TEST(Squarify, AreasProportionalWithoutOverlapOnRealisticSizes) {
    // The fixed seed repeats the same sizes on every run with a given standard library. Sizes
    // start at 1, so no item is dropped for being empty and the tile count below must equal the
    // item count.
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::int64_t> size(1, 1 << 20);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::shared_ptr<DiskNode>> items;
        std::int64_t total = 0;
        const int n = 2 + round * 3;
        for (int i = 0; i < n; ++i) {
            const auto s = size(rng) * (i < 3 ? 40 : 1); // a few large items, as in a real folder
            total += s;
            items.push_back(DiskNode::make("/x/" + std::to_string(i), std::to_string(i), false, s));
        }
        // Largest first, the order the aspect-ratio check below relies on; stable, so equal sizes
        // keep their order.
        std::stable_sort(items.begin(), items.end(), [](auto& a, auto& b) { return a->size > b->size; });
        const TreemapRect area{0, 0, 900, 600};
        const auto tiles = squarify(items, area);
        ASSERT_EQ(tiles.size(), items.size());
        double covered = 0;
        double worstAspect = 0;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const auto& r = tiles[i].rect;
            // The expected area is taken from the tile's own node, so this check does not depend
            // on the order of the tiles.
            const double want = static_cast<double>(tiles[i].node->size) / static_cast<double>(total) * 900 * 600;
            EXPECT_NEAR(r.width * r.height, want, want * 1e-9 + 1e-6);
            EXPECT_GE(r.x, -1e-9);
            EXPECT_GE(r.y, -1e-9);
            EXPECT_LE(r.x + r.width, 900 + 1e-6);
            EXPECT_LE(r.y + r.height, 600 + 1e-6);
            covered += r.width * r.height;
            for (std::size_t j = i + 1; j < tiles.size(); ++j) {
                const auto& o = tiles[j].rect;
                // Extent of the overlap on each axis; zero or negative means the tiles only touch
                // or lie apart. They overlap only if both are positive: tiles at x 0 to 50 and 50
                // to 80 give min(50, 80) - max(0, 50) = 0.
                const double ox = std::min(r.x + r.width, o.x + o.width) - std::max(r.x, o.x);
                const double oy = std::min(r.y + r.height, o.y + o.height) - std::max(r.y, o.y);
                EXPECT_FALSE(ox > 1e-6 && oy > 1e-6) << i << " overlaps " << j;
            }
            worstAspect = std::max(worstAspect, std::max(r.width / r.height, r.height / r.width));
        }
        // Together with the bounds and overlap checks, a full sum means the tiles leave no holes.
        EXPECT_NEAR(covered, 900.0 * 600.0, 1e-3);
        // Bisection keeps the items of a sorted folder far from slivers.
        if (n <= 12) {
            EXPECT_LT(worstAspect, 12.0) << "round " << round;
        }
    }
}

// The drawn block is the tile less 3 points in width and height, but at least 2 in each, so a 1x1
// tile still shows. The first label rectangle is taller than the second yet gets no labels, so its
// width of 64 is what rules it out. Hit testing uses the drawn block: the first tile is 50 wide
// but its block ends at 47, so x = 48 hits nothing and gives -1.
TEST(Squarify, BlocksKeepAGapAndAMinimumSize) {
    EXPECT_EQ(treemapBlock({10, 20, 100, 50}), (TreemapRect{10, 20, 97, 47}));
    EXPECT_EQ(treemapBlock({0, 0, 1, 1}), (TreemapRect{0, 0, 2, 2}));
    EXPECT_FALSE(treemapShowsLabels({0, 0, 64, 40}));
    EXPECT_TRUE(treemapShowsLabels({0, 0, 64.5, 34.5}));
    const auto node = flatFolder({5, 3, 2});
    const auto tiles = squarify(node->children, {0, 0, 100, 50});
    EXPECT_EQ(hitTestTreemap(tiles, 10, 10), 0);
    EXPECT_EQ(hitTestTreemap(tiles, 48, 10), -1); // the gap right of the first block
    EXPECT_EQ(hitTestTreemap(tiles, 85, 40), 2);
    EXPECT_EQ(hitTestTreemap(tiles, 500, 40), -1);
}

namespace {

// The ratio does not depend on which colour is the text: it runs from 1 for equal colours to 21
// for black and white. The greys 0x767676 and 0x777777 lie on either side of 4.5, which is why the
// label test below uses them as its boundary.
TEST(TreemapLabels, ContrastRatioFollowsTheWcagFormula) {
    struct Case {
        std::uint32_t a, b;
        double ratio;
    } cases[] = {
        {0xFFFFFF, 0x000000, 21.0}, {0x000000, 0xFFFFFF, 21.0}, {0xFFFFFF, 0xFFFFFF, 1.0},
        {0xFFFFFF, 0x767676, 4.54}, {0xFFFFFF, 0x777777, 4.48}, {0xFFFFFF, 0x86E6DC, 1.46},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(contrastRatio(oHexColor(c.a), oHexColor(c.b)), c.ratio, 0.01) << std::hex << c.a << " on " << c.b;
    // Alpha 0 must return the background and full alpha the foreground, both exactly; 128 of 255
    // is slightly over half, hence the tolerance further down.
    EXPECT_EQ(composited(QColor(255, 255, 255, 0), oHexColor(0x123456)), oHexColor(0x123456));
    EXPECT_EQ(composited(oHexColor(0xABCDEF), oHexColor(0x123456)), oHexColor(0xABCDEF));
    const QColor half = composited(QColor(255, 255, 255, 128), QColor(0, 0, 0));
    EXPECT_NEAR(half.redF(), 0.5, 0.01);
}

// White on a tile only where it reads at 4.5:1; under that the dark text colour, at the same
// opacity. The light tiles of the palette on the light canvas are the case that could not be read.
TEST(TreemapLabels, WhiteOnlyWhereItReachesFourPointFiveToOne) {
    const QColor dark = OColor::textPrimary.resolve(false);
    const QColor lightCanvas = OColor::canvasTop.resolve(false);
    struct Case {
        const char* what;
        QColor tile;
        double opacity;
        bool white;
    } cases[] = {
        {"black tile", oHexColor(0x000000), 1.0, true},
        {"just above 4.5:1", oHexColor(0x767676), 1.0, true},
        {"just under 4.5:1", oHexColor(0x777777), 1.0, false},
        {"white tile", oHexColor(0xFFFFFF), 1.0, false},
        // The size line is drawn at 85 %: lighter, so it needs a darker tile to stay white.
        {"85 % white on a tile that carries full white", oHexColor(0x767676), 0.85, false},
        {"85 % white on a dark tile", oHexColor(0x303030), 0.85, true},
        {"mint tile on the light canvas", composited(oHexColor(0x86E6DC, 0.78), lightCanvas), 1.0, false},
        {"periwinkle tile on the light canvas", composited(oHexColor(0x7C97F2, 0.78), lightCanvas), 1.0, false},
        {"hovered lavender tile on the light canvas", composited(oHexColor(0xCBB0FF, 0.95), lightCanvas), 1.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The requested opacity comes back as the label's alpha. It also affects the choice of
        // colour: on 0x767676 opaque white reaches 4.54, but at 85 % it blends with the tile and
        // drops to about 3.8, so the dark colour is chosen.
        const QColor label = treemapLabelColor(c.tile, c.opacity);
        EXPECT_NEAR(label.alphaF(), c.opacity, 0.01);
        QColor opaque = label;
        // QColor equality includes alpha, so the label is made opaque before its base colour is
        // compared.
        opaque.setAlpha(255);
        EXPECT_EQ(opaque, c.white ? QColor(Qt::white) : dark);
        if (!c.white) {
            // Confirms that dark was needed: white at the same opacity, blended onto the tile,
            // really does miss 4.5.
            EXPECT_LT(contrastRatio(composited(QColor(255, 255, 255, qRound(c.opacity * 255)), c.tile), c.tile), 4.5);
        }
    }
    // Every colour of the palette on the light canvas now reads at 4.5:1 or better.
    for (std::uint32_t hex : {0x7C97F2u, 0xA790F0u, 0xC79AE8u, 0xE6A6CEu, 0x86E6DCu, 0x8FB0FFu, 0xCBB0FFu, 0xAEC2FFu}) {
        // The tile is translucent, so contrast has to be measured on what the eye sees, the tile
        // already blended with the canvas; the label is blended onto that in turn.
        const QColor tile = composited(oHexColor(hex, 0.78), lightCanvas);
        EXPECT_GE(contrastRatio(composited(treemapLabelColor(tile), tile), tile), 4.5) << std::hex << hex;
    }
}

} // namespace
