/*
 * Checks menu bar glyphs from their value texts and small graph shapes up to finished images. A
 * GlyphRequest goes to MenuBarGlyph, whose view and squareView give a GlyphLayout, a list of
 * positioned parts that the tests measure without painting, while make, square and combined give a
 * GlyphImage whose pixels are read. Expected numbers are worked out in points for layouts and in
 * pixels for images, at 2 pixels per point for the wide glyph. Plain images are black templates
 * that take the panel's foreground through tinted, and coloured ones keep their own colours. The
 * tests share no mutable state, so they can run in any order; one of them also writes PNG sheets
 * to the artifacts directory.
 */
#include "design/tokens/OColor.h"
#include "features/menubar/GlyphViews.h"
#include "features/menubar/MenuBarGlyph.h"
#include "features/menubar/MenuBarStyle.h"
#include "features/menubar/MenuBarTexts.h"
#include "features/menubar/MiniGraphs.h"
#include "features/menubar/PanelScheme.h"
#include "testkit/Artifacts.h"

#include <QDir>
#include <QPainter>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ovra {
namespace {

using PartKind = GlyphPart::Kind;
// NaN compares false with every number, so a clamp made of ordinary comparisons can let it
// through. The tables below pin down what each helper gives for it instead.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Returns the first part of the kind, or null. The pointer reaches into the layout's own parts, so
// keep the layout in a named variable for as long as the pointer is used; a temporary would leave
// it dangling.
const GlyphPart* find(const GlyphLayout& l, PartKind kind) {
    for (const auto& p : l.parts)
        if (p.kind == kind) return &p;
    return nullptr;
}

TEST(MenuBarStyleTest, RawValuesAreExactAndOrdered) {
    EXPECT_EQ(MenuBarStyleInfo::fromRaw("graph"), MenuBarStyle::graph);
    // Matching is exact: a different case or a stray space gives no style at all, not a near match
    // or a default.
    for (const char* bad : {"Graph", " graph", "graph ", "", "Ring", "icon"}) EXPECT_FALSE(MenuBarStyleInfo::fromRaw(bad)) << bad;
    std::vector<std::string_view> raws;
    for (auto s : MenuBarStyleInfo::allCases) {
        raws.push_back(MenuBarStyleInfo::rawValue(s));
        EXPECT_EQ(MenuBarStyleInfo::needsFraction(s), s == MenuBarStyle::ring);
    }
    // Pins the order of allCases as well as the spelling, so reordering the styles fails here even
    // if each raw value still parses.
    EXPECT_EQ(raws, (std::vector<std::string_view>{"iconValue", "valueOnly", "graph", "rich", "ring"}));
    EXPECT_EQ(MenuBarStyleInfo::title(MenuBarStyle::graph), "迷你图 + 数值");
    EXPECT_EQ(MenuBarStyleInfo::shortTitle(MenuBarStyle::valueOnly), "数值");
}

TEST(MenuBarTextsTest, DegreeRoundingRulesStaySeparate) {
    // Exact halves go to the even neighbour, so 0.5 gives 0 and 1.5 gives 2. A small negative
    // keeps its sign as printf does, hence "-0", while NaN becomes "0" and not "nan".
    const std::pair<double, std::string> cases[] = {{0.125, "0"},   {0.999, "1"}, {1.5, "2"}, {0.0, "0"},
                                                    {-0.125, "-0"}, {0.5, "0"},   {kNaN, "0"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(MenuBarTexts::printfWhole(value, ""), text) << value;
    // printf rounds an exact half to even, the glyph rounds it away from zero.
    EXPECT_EQ(MenuBarTexts::printfWhole(64.5, "°"), "64°");
    // 65.5 becomes 66 under both rounding rules, as 66 is even; it is 64.5 that tells them apart,
    // 64 here and 65 in the glyph.
    EXPECT_EQ(MenuBarTexts::printfWhole(65.5, "°C"), "66°C");
    EXPECT_EQ(MenuBarTexts::printfWhole(45.9, "℃"), "46℃");
    EXPECT_EQ(MenuBarTexts::glyphDegrees(64.5), "65°");
}

TEST(MenuBarTextsTest, DegreeSignsAndMissingTemperatures) {
    // Zero, negative and non-finite readings count as no temperature and give the same dash as an
    // empty optional, so a sensor reporting 0 doesn't show "0°".
    const std::pair<std::optional<double>, std::string> cases[] = {
        {64.6, "65°"}, {79.6, "80°"}, {65.0, "65°"}, {std::nullopt, "—°"}, {0.0, "—°"}, {-3.0, "—°"}, {kNaN, "—°"}, {kInf, "—°"},
    };
    for (const auto& [c, text] : cases) EXPECT_EQ(MenuBarTexts::glyphDegrees(c), text);
}

TEST(MenuBarTextsTest, CompactRatesGuardNonFiniteValues) {
    // The unit is chosen from the raw rate before rounding. 999'500 is still below a million, so
    // it stays in K and rounds up to "1000K"; 1'000'000 is the first to read "1.0M". NaN and
    // negative rates fall to "0B", and infinity is capped at "1000.0M".
    const std::pair<double, std::string> cases[] = {
        {0, "0B"},          {286, "286B"},       {999, "999B"},       {1000, "1K"}, {25'400, "25K"}, {999'499, "999K"},
        {999'500, "1000K"}, {1'000'000, "1.0M"}, {1'500'000, "1.5M"}, {kNaN, "0B"}, {-5, "0B"},      {kInf, "1000.0M"},
    };
    for (const auto& [rate, text] : cases) EXPECT_EQ(MenuBarTexts::compactRate(rate), text) << rate;
}

TEST(MiniGraphsTest, SparklinePoints) {
    EXPECT_TRUE(MiniSparkline::points({}, {40, 15}).empty());
    // One value has no line to draw, so fewer than two give an empty list. MetricGlyph's fallback
    // to its symbol, tested further down, goes with this.
    EXPECT_TRUE(MiniSparkline::points({0.5}, {40, 15}).empty());
    const auto two = MiniSparkline::points({0, 1}, {40, 15});
    ASSERT_EQ(two.size(), 2u);
    // y is (1 - 0.9 * value) * height - 0.5. For a height of 15, value 0 lands at 15 - 0.5 = 14.5
    // and value 1 at 1.5 - 0.5 = 1.0, which leaves room at the top and bottom.
    EXPECT_EQ(two[0], QPointF(0, 14.5));
    EXPECT_EQ(two[1], QPointF(40, 1.0));
    // 2.0 is drawn as 1 and -1.0 as 0. NaN is drawn as 0 too, so a bad sample sits on the baseline
    // and doesn't spoil the path.
    const auto clamped = MiniSparkline::points({2.0, -1.0, kNaN}, {40, 15});
    EXPECT_DOUBLE_EQ(clamped[0].y(), 0.1 * 15 - 0.5);
    EXPECT_DOUBLE_EQ(clamped[1].y(), 14.5);
    EXPECT_DOUBLE_EQ(clamped[2].y(), 14.5);
    // More than 30 values keep the last 30, so of these 60 the first one drawn is index 30, worth
    // 30/59. Thirty points have 29 gaps, which makes the step 40/29.
    std::vector<double> sixty(60);
    for (int i = 0; i < 60; ++i) sixty[i] = i / 59.0;
    const auto kept = MiniSparkline::points(sixty, {40, 15});
    ASSERT_EQ(kept.size(), 30u);
    EXPECT_DOUBLE_EQ(kept.front().y(), (1 - 0.9 * (30 / 59.0)) * 15 - 0.5); // value 30 sits on the left edge
    EXPECT_NEAR(kept[1].x(), 40.0 / 29, 1e-12);
    // The area starts at the bottom left corner and reaches the bottom right one as its last but
    // one element, so the fill goes down to the full height of 15 and not just to the line's
    // lowest point, 14.5.
    const auto area = MiniSparkline::area(two, {40, 15});
    EXPECT_EQ(QPointF(area.elementAt(0)), QPointF(0, 15));
    EXPECT_EQ(QPointF(area.elementAt(area.elementCount() - 2)), QPointF(40, 15));
}

TEST(MiniGraphsTest, HistogramBars) {
    const QRectF frame(0, 0, 38, 15);
    const auto bars = MiniHistogram::bars({0, 0.1, 0.5, 1}, frame);
    ASSERT_EQ(bars.size(), 4u);
    // Height is value * 15 but at least 2, so 0 and 0.1 (1.5 before the minimum) both give 2 and
    // stay visible. Opacity is 0.4 + 0.6 * value, e.g. 0.46 for 0.1, so it follows the value and
    // not the bar's position.
    const double heights[] = {2, 2, 7.5, 15}, opacities[] = {0.4, 0.46, 0.7, 1.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(bars[i].rect.height(), heights[i]);
        EXPECT_NEAR(bars[i].opacity, opacities[i], 1e-12);
        EXPECT_DOUBLE_EQ(bars[i].rect.bottom(), 15);
        EXPECT_DOUBLE_EQ(bars[i].rect.width(), 2);
    }
    // Bars are 2 wide with gaps of 1: five take 5 * 2 + 4 = 14, and (38 - 14) / 2 = 12 is left on
    // either side.
    const auto five = MiniHistogram::bars({1, 1, 1, 1, 1}, frame);
    EXPECT_DOUBLE_EQ(five.front().rect.left(), 12); // 14 wide, centred in 38
    EXPECT_DOUBLE_EQ(five.back().rect.right(), 26);
    // Thirteen bars are the most that fit: 13 * 2 + 12 = 38 fills the frame exactly, so 20 values
    // are cut to 13.
    const auto full = MiniHistogram::bars(std::vector<double>(20, 0.5), frame);
    ASSERT_EQ(full.size(), 13u);
    EXPECT_DOUBLE_EQ(full.front().rect.left(), 0);
    EXPECT_DOUBLE_EQ(full.back().rect.right(), 38);
    EXPECT_TRUE(MiniHistogram::bars({}, frame).empty());
}

TEST(MiniGraphsTest, PieAndRingClampTheirFraction) {
    // The fraction is held between 0.02 and 1. The lower limit keeps a sliver visible at zero, and
    // NaN takes that limit too.
    EXPECT_DOUBLE_EQ(MiniPieGlyph::shown(0), 0.02);
    EXPECT_DOUBLE_EQ(MiniPieGlyph::shown(-1), 0.02);
    EXPECT_DOUBLE_EQ(MiniPieGlyph::shown(kNaN), 0.02);
    EXPECT_DOUBLE_EQ(MiniPieGlyph::shown(1.5), 1.0);
    EXPECT_DOUBLE_EQ(MiniRingGlyph::shown(0.3), 0.3);
    // A sector in a wide rectangle stays a circle of half the height, centred.
    const auto wide = PieSector::path(0.25, QRectF(0, 0, 40, 10)).boundingRect();
    // The radius is 5 and the centre (20, 5). A quarter turn clockwise from 12 o'clock therefore
    // covers x from 20 to 25 and y from 0 to 5.
    EXPECT_NEAR(wide.left(), 20, 1e-9);
    EXPECT_NEAR(wide.top(), 0, 1e-9);
    EXPECT_NEAR(wide.right(), 25, 1e-9);
    EXPECT_NEAR(wide.bottom(), 5, 1e-9);
    // A fraction above 1 is drawn as one whole circle, so the bounds are the full 14 and don't
    // depend on the caller having clamped it.
    const auto full = PieSector::path(3, QRectF(0, 0, 14, 14)).boundingRect();
    EXPECT_NEAR(full.width(), 14, 1e-9);
    // The ring's arc starts at 12 o'clock.
    const auto arc = MiniRingGlyph::arc(0.25, QRectF(1, 1, 13, 13));
    // The rectangle has its centre at (7.5, 7.5) and a radius of 6.5, so the arc begins at (7.5,
    // 1) and a quarter turn clockwise ends at (14, 7.5).
    EXPECT_NEAR(arc.elementAt(0).x, 7.5, 1e-9);
    EXPECT_NEAR(arc.elementAt(0).y, 1, 1e-9);
    EXPECT_NEAR(arc.currentPosition().x(), 14, 1e-9);
    EXPECT_NEAR(arc.currentPosition().y(), 7.5, 1e-9);
}

TEST(GlyphViewsTest, LeadingItemsAndChips) {
    struct Case {
        const char* name;
        GlyphLayout layout;
        PartKind lead;
        QSizeF leadSize; // the chip when there is one
    };
    const std::vector<double> history{0.1, 0.5, 0.9};
    // A chip is its graph plus 1 on each side and 1.5 in height: 40 x 15 becomes 42 x 16.5, and
    // the 38 wide histogram becomes 40. With a single value the graph style falls back to a bare
    // symbol even though the border is on. Pie and ring get no chip either, whereas an empty
    // histogram still does.
    const Case cases[] = {
        {"graph+border", MetricGlyph{"cpu", "13%", history, MenuBarStyle::graph, true}.layout(), PartKind::chip, {42, 16.5}},
        {"graph bare", MetricGlyph{"cpu", "13%", history, MenuBarStyle::graph, false}.layout(), PartKind::sparkline, {40, 15}},
        {"graph one value", MetricGlyph{"cpu", "13%", {0.2}, MenuBarStyle::graph, true}.layout(), PartKind::symbol, {15, 15}},
        {"rich histogram", RichGlyph{RichGlyph::Histogram{}, "13%", true}.layout(), PartKind::chip, {40, 16.5}},
        {"pie", RichGlyph{RichGlyph::Pie{0.4}, "40%", true}.layout(), PartKind::pie, {14, 15}},
        {"ring", RichGlyph{RichGlyph::RingViz{0.4}, "40%", true}.layout(), PartKind::ring, {15, 15}},
        {"net graph", NetGlyph{"1K", "2K", history, MenuBarStyle::graph, true}.layout(), PartKind::chip, {42, 16.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.layout.size.height(), 18);
        // The leading item must be the first entry in parts, with the chip ahead of the graph it
        // holds.
        const auto& lead = c.layout.parts.front();
        EXPECT_EQ(lead.kind, c.lead);
        EXPECT_NEAR(lead.rect.width(), c.leadSize.width(), 1e-9);
        EXPECT_NEAR(lead.rect.height(), c.leadSize.height(), 1e-9);
        EXPECT_NEAR(lead.rect.left(), 0, 1e-9);
        // Leading items are centred in the 18 point height, so a 16.5 high chip starts at 0.75 and
        // a 15 high item at 1.5.
        EXPECT_NEAR(lead.rect.top(), (18 - c.leadSize.height()) / 2, 1e-9);
    }
    // The graph inside a chip: 1 in from the left, 1.5 down, standing on the chip's bottom.
    const auto chipped = MetricGlyph{"cpu", "13%", history, MenuBarStyle::graph, true}.layout();
    const auto* spark = find(chipped, PartKind::sparkline);
    ASSERT_TRUE(spark);
    EXPECT_NEAR(spark->rect.left(), 1, 1e-9);
    EXPECT_NEAR(spark->rect.bottom(), chipped.parts.front().rect.bottom(), 1e-9);
    // 3 points between the leading item and the text.
    const auto* text = find(chipped, PartKind::text);
    // 42 for the chip plus the gap of 3 gives 45. Nothing follows the text, so its right edge is
    // also the width of the glyph.
    EXPECT_NEAR(text->rect.left(), 45, 1e-9);
    EXPECT_NEAR(chipped.size.width(), 45 + text->rect.width(), 1e-9);
}

TEST(GlyphViewsTest, StylesWithoutLeadingItems) {
    // Two history values and a border would be enough for a chip in the graph style; valueOnly
    // ignores both and starts its text at 0.
    const auto valueOnly = MetricGlyph{"cpu", "13%", {0.1, 0.2}, MenuBarStyle::valueOnly, true}.layout();
    ASSERT_EQ(valueOnly.parts.size(), 1u);
    EXPECT_EQ(valueOnly.parts[0].kind, PartKind::text);
    EXPECT_DOUBLE_EQ(valueOnly.parts[0].rect.left(), 0);
    EXPECT_DOUBLE_EQ(valueOnly.size.height(), 18);
    for (auto style : {MenuBarStyle::iconValue, MenuBarStyle::valueOnly, MenuBarStyle::rich, MenuBarStyle::ring}) {
        // The history has the two values a sparkline needs, so its absence comes from the style
        // and not from a lack of data.
        const auto net = NetGlyph{"1K", "2K", {0.1, 0.2}, style, true}.layout();
        EXPECT_FALSE(find(net, PartKind::sparkline));
        int arrows = 0, texts = 0;
        for (const auto& p : net.parts) {
            // The comparison adds 1 or 0, which counts the parts without a branch.
            arrows += p.kind == PartKind::symbol;
            texts += p.kind == PartKind::text;
        }
        EXPECT_EQ(arrows, 2);
        EXPECT_EQ(texts, 2);
    }
    // MetricGlyph draws no ring itself and shows its symbol for that style; pies and rings are
    // built by RichGlyph, which MenuBarGlyph::view has to pick.
    const auto richOrRing = MetricGlyph{"cpu", "13%", {}, MenuBarStyle::ring, true}.layout();
    EXPECT_EQ(richOrRing.parts.front().kind, PartKind::symbol);
    // The two rate rows are right-aligned to each other.
    const auto net = NetGlyph{"1.2M", "0K", {}, MenuBarStyle::graph, true}.layout();
    // The two rates have different lengths, so equal right edges can't come from a shared left
    // edge.
    std::vector<double> rights;
    for (const auto& p : net.parts)
        if (p.kind == PartKind::text) rights.push_back(p.rect.right());
    ASSERT_EQ(rights.size(), 2u);
    EXPECT_NEAR(rights[0], rights[1], 1e-9);
}

TEST(MenuBarGlyphTest, FactoriesPickTheirView) {
    const std::vector<double> h{0.2, 0.4, 0.6};
    // Copies the kind out before the temporary layout is destroyed, so nothing refers to it
    // afterwards. Fields left out of a request keep their defaults; the border is on by default,
    // which is why the first case leads with a chip and the second, with the border off, with the
    // bare histogram.
    const auto lead = [](const GlyphRequest& r) { return MenuBarGlyph::view(r).parts.front().kind; };
    EXPECT_EQ(lead({.metric = GlyphMetric::cpu, .history = h, .style = MenuBarStyle::rich}), PartKind::chip); // histogram chip
    EXPECT_EQ(lead({.metric = GlyphMetric::cpu, .history = h, .style = MenuBarStyle::rich, .border = false}),
              PartKind::histogram);
    EXPECT_EQ(lead({.metric = GlyphMetric::memory, .style = MenuBarStyle::rich}), PartKind::pie);
    EXPECT_EQ(lead({.metric = GlyphMetric::memory, .style = MenuBarStyle::ring}), PartKind::ring);
    // Neither GPU nor disk has a ring, so the style falls back to their symbol. Disk has no graph
    // either, even when the request carries enough history for one.
    EXPECT_EQ(lead({.metric = GlyphMetric::gpu, .style = MenuBarStyle::ring}), PartKind::symbol);
    EXPECT_EQ(lead({.metric = GlyphMetric::disk, .style = MenuBarStyle::ring}), PartKind::symbol);
    EXPECT_EQ(lead({.metric = GlyphMetric::disk, .history = h, .style = MenuBarStyle::graph}), PartKind::symbol);
    EXPECT_EQ(lead({.metric = GlyphMetric::gpu, .history = h, .style = MenuBarStyle::graph}), PartKind::chip);
    EXPECT_EQ(lead({.metric = GlyphMetric::temperature, .celsius = 50, .style = MenuBarStyle::graph}), PartKind::symbol);
    EXPECT_EQ(lead({.metric = GlyphMetric::temperature, .celsius = 50, .style = MenuBarStyle::valueOnly}), PartKind::text);
    EXPECT_EQ(lead({.metric = GlyphMetric::combined}), PartKind::symbol);
    // 12.5 rounds away from zero to 13, unlike printfWhole, which would give 12.
    EXPECT_EQ(MenuBarGlyph::valueText({.metric = GlyphMetric::cpu, .fraction = 0.125}), QStringLiteral("13%"));
    EXPECT_EQ(MenuBarGlyph::valueText({.metric = GlyphMetric::temperature}), QStringLiteral("—°"));
}

TEST(MenuBarGlyphTest, TemperatureTintUsesTheUnroundedValue) {
    // The bands are below 65, from 65 and from 80, tested on the raw reading. 64.6 is shown as
    // "65°" yet keeps the success colour, and 79.6 is shown as "80°" yet stays at warning.
    // Missing, zero and negative readings share the neutral secondary colour.
    const std::pair<std::optional<double>, ODynColor> cases[] = {
        {64.6, OColor::success},
        {79.6, OColor::warning},
        {65.0, OColor::warning},
        {80.0, OColor::danger},
        {std::nullopt, OColor::textSecondary},
        {0.0, OColor::textSecondary},
        {-3.0, OColor::textSecondary},
    };
    for (const auto& [c, colour] : cases) EXPECT_EQ(MenuBarGlyph::tempTint(c).front(), colour);
    const auto coloured = MenuBarGlyph::chip(true, OColor::metricCPU());
    EXPECT_EQ(coloured.fg, OColor::metricCPU().front());
    EXPECT_DOUBLE_EQ(coloured.stroke.alpha, 0.42);
    EXPECT_DOUBLE_EQ(coloured.fill.alpha, 0.08);
    // The metric's colours are passed here as well, but an uncoloured chip ignores them and uses
    // black, as a template image needs.
    const auto plain = MenuBarGlyph::chip(false, OColor::metricCPU());
    EXPECT_EQ(plain.fg.resolve(false), QColor(Qt::black));
    EXPECT_DOUBLE_EQ(plain.stroke.alpha, 0.36);
    EXPECT_DOUBLE_EQ(plain.fill.alpha, 0.07);
    // An empty colour list has no front element to take, so the chip falls back to the primary
    // text colour.
    EXPECT_EQ(MenuBarGlyph::chip(true, {}).fg, OColor::textPrimary);
}

TEST(MenuBarGlyphTest, ImagesAreEighteenPointsAtScaleTwo) {
    const auto img = MenuBarGlyph::make(
        {.metric = GlyphMetric::cpu, .fraction = 0.42, .history = {0.1, 0.2, 0.3}, .style = MenuBarStyle::graph});
    EXPECT_DOUBLE_EQ(img.image.devicePixelRatio(), 2.0);
    EXPECT_EQ(img.image.height(), 36);
    const auto layout = MenuBarGlyph::view(
        {.metric = GlyphMetric::cpu, .fraction = 0.42, .history = {0.1, 0.2, 0.3}, .style = MenuBarStyle::graph});
    // The width is rounded up so that a partly covered last column isn't cut off: 60.3 points make
    // 120.6 and so 121 pixels. Taking off 1e-9 first stops floating point noise on a whole width,
    // such as 120.0000000001, from adding an empty column.
    EXPECT_EQ(img.image.width(), static_cast<int>(std::ceil(layout.size.width() * 2 - 1e-9)));
    EXPECT_NEAR(img.pointSize().height(), 18, 1e-9);
    const auto square = MenuBarGlyph::square({.metric = GlyphMetric::network, .down = 1.5e6, .up = 2e3}, 44);
    // The size passed to square is in pixels, not points: 44 gives 44 x 44 with no further
    // scaling.
    EXPECT_EQ(square.image.size(), QSize(44, 44));
    EXPECT_EQ(MenuBarGlyph::square({.metric = GlyphMetric::cpu}, 22).image.size(), QSize(22, 22));
}

TEST(MenuBarGlyphTest, TemplateImagesAreBlackWithBoundedAlpha) {
    const auto img = MenuBarGlyph::make(
        {.metric = GlyphMetric::cpu, .fraction = 0.5, .history = {0.1, 0.9, 0.5}, .style = MenuBarStyle::rich});
    EXPECT_TRUE(img.isTemplate);
    int opaque = 0;
    for (int y = 0; y < img.image.height(); ++y)
        for (int x = 0; x < img.image.width(); ++x) {
            const QRgb px = img.image.pixel(x, y);
            if (qAlpha(px) == 0) continue;
            // The OR of the channels is zero only when all three are. Fully transparent pixels are
            // skipped above because their colour has no visible effect.
            ASSERT_EQ(qRed(px) | qGreen(px) | qBlue(px), 0) << x << "," << y;
            opaque += qAlpha(px) > 240;
        }
    EXPECT_GT(opaque, 20); // the value text and the newest bars are drawn at full strength
    // Inside the chip, above the bars' tops: only the chip's fill (7 %).
    const QRgb fill = img.image.pixel(6, 6);
    // Pixel 6 is point 3 at 2 pixels per point, and 7 % of 255 is 17.85; the tolerance of 2 covers
    // rounding to whole alpha steps.
    EXPECT_NEAR(qAlpha(fill), 0.07 * 255, 2);
    // Tinted for a dark panel: the same shape in the panel's foreground.
    const auto light = img.tinted(QColor(250, 250, 250));
    // A tinted image has its final colour and is no longer a template. Tinting replaces the colour
    // and leaves alpha alone, so the faint fill stays as faint as before.
    EXPECT_FALSE(light.isTemplate);
    EXPECT_EQ(qAlpha(light.image.pixel(6, 6)), qAlpha(fill));
    EXPECT_GT(qRed(light.image.pixel(6, 6)), 0);
    const auto coloured =
        MenuBarGlyph::make({.metric = GlyphMetric::memory, .fraction = 0.5, .style = MenuBarStyle::rich, .colored = true});
    EXPECT_FALSE(coloured.isTemplate);
    // Tinting leaves a coloured image unchanged, so callers can call tinted on either kind without
    // checking isTemplate first.
    EXPECT_EQ(coloured.tinted(Qt::white).image, coloured.image);
}

TEST(MenuBarGlyphTest, CombinedGlyphIsTheGaugeAlone) {
    const auto plain = MenuBarGlyph::combined(false);
    EXPECT_TRUE(plain.isTemplate);
    EXPECT_EQ(plain.image.height(), 36);
    const auto coloured = MenuBarGlyph::combined(true, true);
    EXPECT_FALSE(coloured.isTemplate);
    // Resolved for dark to match the second argument of combined above; the light variant would
    // give a different colour to search for.
    const QColor primary = OColor::textPrimary.resolve(true);
    bool found = false;
    for (int y = 0; y < coloured.image.height() && !found; ++y)
        for (int x = 0; x < coloured.image.width() && !found; ++x) {
            const QColor c = QColor::fromRgba(coloured.image.pixel(x, y));
            // Antialiased edges are partly transparent, so a match must be fully opaque. The
            // margin of 3 allows for small rounding in the channels, and both loops stop at the
            // first hit.
            found = c.alpha() == 255 && std::abs(c.red() - primary.red()) < 3 && std::abs(c.blue() - primary.blue()) < 3;
        }
    EXPECT_TRUE(found);
}

// Square cells stand side by side in a tray: every value keeps clear of the cell's sides, and
// the network cell shows each rate after its arrow, as the wide glyph's rows do.
TEST(MenuBarGlyphTest, SquareCellsKeepTheirValuesApartAndTheArrows) {
    const double s = MenuBarGlyph::squareSide, inset = MenuBarGlyph::squareInset;
    for (auto m : {GlyphMetric::cpu, GlyphMetric::memory, GlyphMetric::gpu, GlyphMetric::disk, GlyphMetric::network,
                   GlyphMetric::temperature})
        for (auto style : MenuBarStyleInfo::allCases) {
            // The number reads as metric and style: the last digit is the style, as there are
            // fewer than ten, and the digits before it are the metric.
            SCOPED_TRACE(static_cast<int>(m) * 10 + static_cast<int>(style));
            // The values are picked to be wide: a full fraction reads "100%", the rates "999K" and
            // "98K", and the temperature "100°".
            const GlyphRequest r{
                .metric = m, .fraction = 1.0, .history = {0.2, 0.9}, .down = 999e3, .up = 98e3, .celsius = 100, .style = style};
            for (const auto& part : MenuBarGlyph::squareView(r).parts)
                if (part.kind == PartKind::text) {
                    // The slack of 0.01 absorbs rounding in measured text widths.
                    EXPECT_GE(part.rect.left(), inset - 0.01) << part.text.toStdString();
                    EXPECT_LE(part.rect.right(), s - inset + 0.01) << part.text.toStdString();
                }
        }
    const auto net = MenuBarGlyph::squareView({.metric = GlyphMetric::network, .down = 1.5e6, .up = 2e3});
    std::vector<std::string> symbols;
    QStringList texts;
    for (const auto& part : net.parts) {
        if (part.kind == PartKind::symbol) symbols.push_back(part.symbol);
        if (part.kind == PartKind::text) texts << part.text;
    }
    // Up comes first in both lists although the request names down first. The order of the parts
    // is what ties an arrow to its rate here.
    EXPECT_EQ(symbols, (std::vector<std::string>{"tray.arrow.up", "tray.arrow.down"}));
    EXPECT_EQ(texts, (QStringList{"2K", "1.5M"}));
}

// Plain glyphs in the panel's foreground stand out by at least 4.5:1 on a black panel (dark
// mode) and on a white one (light mode), in every style, as wide glyphs and as square cells.
TEST(MenuBarGlyphTest, PlainGlyphsReachTheContrastOfTheirPanel) {
    for (bool dark : {false, true}) {
        const QColor panel = dark ? Qt::black : Qt::white;
        const QColor fg = OColor::textPrimary.resolve(dark);
        for (auto m : {GlyphMetric::cpu, GlyphMetric::memory, GlyphMetric::gpu, GlyphMetric::disk, GlyphMetric::network,
                       GlyphMetric::temperature, GlyphMetric::combined})
            for (auto style : MenuBarStyleInfo::allCases) {
                SCOPED_TRACE(std::to_string(dark) + "/" + std::to_string(static_cast<int>(m)) + "/" +
                             std::to_string(static_cast<int>(style)));
                const GlyphRequest r{.metric = m,
                                     .fraction = 0.42,
                                     .history = {0.1, 0.5, 0.3},
                                     .down = 12e3,
                                     .up = 3e3,
                                     .celsius = 55,
                                     .style = style,
                                     .dark = dark};
                for (const auto& glyph : {MenuBarGlyph::make(r), MenuBarGlyph::square(r, 22), MenuBarGlyph::square(r, 44)}) {
                    // The request leaves colored at its default, so the glyphs are templates and
                    // take fg.
                    QImage drawn = glyph.tinted(fg).image;
                    // With a ratio of 2 drawImage would paint the glyph at half its pixel size and
                    // blend neighbouring pixels, which changes the contrast being measured.
                    drawn.setDevicePixelRatio(1); // pixel for pixel
                    // RGB32 has no transparency, so a pixel read back is the glyph already blended
                    // with the panel, as it appears on screen.
                    QImage shown(drawn.size(), QImage::Format_RGB32);
                    shown.fill(panel);
                    QPainter p(&shown);
                    p.drawImage(QPoint(0, 0), drawn);
                    p.end();
                    // 1 is the contrast of a colour with itself, the lowest ratio there is. The
                    // strongest pixel decides the result, so soft edges and faint chip fills don't
                    // pull it down.
                    double best = 1;
                    for (int y = 0; y < shown.height(); ++y)
                        for (int x = 0; x < shown.width(); ++x)
                            best = std::max(best, PanelSchemes::contrast(QColor(shown.pixel(x, y)), panel));
                    EXPECT_GE(best, 4.5);
                }
            }
    }
}

// Strips of every style of every metric, plain and coloured, light and dark.
TEST(MenuBarGlyphTest, StripsOfEveryStyle) {
    const QString out = ovra::test::artifactsDir();
    std::vector<double> history;
    // Swings between 0.1 and 0.9 with a period of about 25 samples, so the 30 values a sparkline
    // keeps show a little more than one full wave.
    for (int i = 0; i < 60; ++i) history.push_back(0.5 + 0.4 * std::sin(i / 4.0));
    for (bool dark : {false, true}) {
        std::vector<std::vector<GlyphImage>> rows;
        for (auto style : MenuBarStyleInfo::allCases)
            for (bool colored : {false, true}) {
                std::vector<GlyphImage> row;
                const GlyphRequest base{.history = history,
                                        .down = 1.25e6,
                                        .up = 48e3,
                                        .celsius = 67.4,
                                        .style = style,
                                        .colored = colored,
                                        .dark = dark};
                for (auto m : {GlyphMetric::cpu, GlyphMetric::memory, GlyphMetric::gpu, GlyphMetric::disk, GlyphMetric::network,
                               GlyphMetric::temperature, GlyphMetric::combined}) {
                    // Copied for each metric so that the fraction set for disk doesn't carry over
                    // to the next one.
                    auto r = base;
                    r.metric = m;
                    r.fraction = m == GlyphMetric::disk ? 0.71 : 0.42;
                    row.push_back(MenuBarGlyph::make(r));
                    row.push_back(MenuBarGlyph::square(r, 44));
                }
                rows.push_back(std::move(row));
            }
        const QColor panel = dark ? QColor(0x20, 0x22, 0x2c) : QColor(0xee, 0xee, 0xf2);
        const QColor fg = dark ? QColor(0xf4, 0xf6, 0xfc) : QColor(0x17, 0x1a, 0x28);
        const int rowH = 52, width = 1400;
        // Five styles, plain and coloured, make 10 rows: 20 + 52 * 10 = 540 pixels, with the 20
        // split into 10 above and 10 below.
        QImage sheet(width, 20 + rowH * static_cast<int>(rows.size()), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(panel);
        QPainter p(&sheet);
        int y = 10;
        for (const auto& row : rows) {
            int x = 10;
            for (const auto& g : row) {
                const auto shown = g.tinted(fg);
                const QSizeF pts = shown.pointSize() * 2; // drawn at 2 px per point
                // Centres the glyph in a band 44 pixels high: a wide one is 18 * 2 = 36 pixels
                // tall and moves down by 4. The row height of 52 leaves 8 between bands.
                p.drawImage(QRectF(x, y + (44 - pts.height()) / 2, pts.width(), pts.height()), shown.image);
                x += static_cast<int>(pts.width()) + 14;
            }
            y += rowH;
        }
        // The painter must finish before the image is saved, while both are still in scope.
        p.end();
        // Saving is the one thing asserted here; the drawn glyphs aren't compared with anything. A
        // failed save of the light sheet ends the test before the dark one is drawn.
        ASSERT_TRUE(sheet.save(QDir(out).filePath(dark ? "menubar-glyphs-dark.png" : "menubar-glyphs-light.png")));
    }
}

} // namespace
} // namespace ovra

namespace ovra {
namespace {

// A machine without a GPU utilisation source: the tray cell shows the GPU symbol and "—", in
// every style, wide and square; never a ring, pie or graph at 0 %.
TEST(MenuBarGlyphTest, GpuWithoutASourceReadsUnavailable) {
    // Three samples are enough for a graph and the request's fraction is a valid 0, so it is the
    // available flag alone that must keep the graphics and "0%" away.
    const std::vector<double> h{0.0, 0.0, 0.0};
    for (const auto style :
         {MenuBarStyle::iconValue, MenuBarStyle::valueOnly, MenuBarStyle::graph, MenuBarStyle::rich, MenuBarStyle::ring}) {
        SCOPED_TRACE(static_cast<int>(style));
        const GlyphRequest r{.metric = GlyphMetric::gpu, .fraction = 0, .history = h, .available = false, .style = style};
        EXPECT_EQ(MenuBarGlyph::valueText(r), QStringLiteral("—"));
        for (const auto& layout : {MenuBarGlyph::view(r), MenuBarGlyph::squareView(r)})
            for (const auto& part : layout.parts) {
                EXPECT_NE(part.kind, GlyphPart::Kind::pie);
                EXPECT_NE(part.kind, GlyphPart::Kind::ring);
                EXPECT_NE(part.kind, GlyphPart::Kind::sparkline);
                if (part.kind == GlyphPart::Kind::text) {
                    EXPECT_NE(part.text, QStringLiteral("0%"));
                }
            }
        // An unavailable metric must still give a picture, so that its tray cell isn't left blank.
        EXPECT_FALSE(MenuBarGlyph::make(r).image.isNull());
    }
    // The request leaves available at its default, so a measured zero is shown as a value and
    // stays distinct from the dash.
    EXPECT_EQ(MenuBarGlyph::valueText({.metric = GlyphMetric::gpu, .fraction = 0.0}), QStringLiteral("0%")); // a real idle GPU
}

} // namespace
} // namespace ovra
