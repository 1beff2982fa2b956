/*
 * Checks how colour tokens become concrete colours: which of its two hex values a token gives,
 * which scheme a widget or the application counts as, and which colours the current theme
 * supplies. The tests resolve tokens for a light or dark flag, given directly or taken from
 * OAppearance::isDark, and compare the result with literals. The appearance choice, the system
 * scheme provider and the current theme are global state, so tests that depend on a choice or
 * theme first set it through a guard.
 */
#include "DesignTestSupport.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OTheme.h"

#include <QWidget>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace ovra;
using ovra::test::AppearanceGuard;
using ovra::test::ThemeGuard;

namespace {

// QColor::rgb() reports alpha as 0xFF whatever the colour holds, so the mask drops that byte:
// 0xFF5478F0 becomes 0x5478F0. Alpha has to be checked separately.
QRgb rgb(const ODynColor& c, bool dark) { return c.resolve(dark).rgb() & 0xFFFFFF; }

} // namespace

TEST(ColorTokens, FixedTokensResolveTheirLightAndDarkValues) {
    struct Case {
        ODynColor token;
        QRgb light, dark;
    };
    const Case cases[] = {
        {OColor::surface, 0xFFFFFF, 0x181B2A},       {OColor::auroraBlue, 0x5478F0, 0x7C97F2},
        {OColor::success, 0x1FB87A, 0x35DEA0},       {OColor::danger, 0xF24B5E, 0xFF6F80},
        {OColor::canvasBottom, 0xEDEFF7, 0x07080F},  {OColor::hairline, 0xEDEFF6, 0x1D2131},
        {OColor::onAccent, 0xFFFFFF, 0xFFFFFF},      {OColor::brandEnd, 0xD874B0, 0xE6A6CE},
        {OColor::memCompressed, 0xF59E0B, 0xFFC53D}, {OColor::memFree, 0xB4B9C8, 0x4A5066},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rgb(c.token, false), c.light);
        EXPECT_EQ(rgb(c.token, true), c.dark);
        EXPECT_EQ(c.token.resolve(true).alpha(), 255);
    }
}

TEST(ColorTokens, HexInitialiserIgnoresHighBitsAndKeepsAlpha) {
    // The leading 0xFF is dropped, not read as alpha; opacity comes from the second argument. The
    // rest splits into 0x1F = 31, 0xB8 = 184 and 0x7A = 122.
    const QColor c = oHexColor(0xFF1FB87A, 0.5);
    EXPECT_EQ(c.red(), 31);
    EXPECT_EQ(c.green(), 184);
    EXPECT_EQ(c.blue(), 122);
    EXPECT_NEAR(c.alphaF(), 0.5, 0.01);
    EXPECT_EQ(oHexColor(0x123456, std::numeric_limits<double>::quiet_NaN()).alpha(), 0);
}

TEST(ColorTokens, WidgetsResolveTheirForcedSchemeElseTheAppChoice) {
    AppearanceGuard light(AppAppearance::light);
    QWidget window;
    auto* forced = new QWidget(&window);
    auto* inner = new QWidget(forced);
    // The property sits on the middle widget while the lookup below starts from its child, so the
    // scheme must be found by way of an ancestor.
    forced->setProperty(OAppearance::schemeProperty, "dark");
    EXPECT_EQ(OColor::surface.resolve(OAppearance::isDark(&window)).rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(OColor::surface.resolve(OAppearance::isDark(inner)).rgb() & 0xFFFFFF, 0x181B2Au);
    // Switching while the window is alive shows that a widget without a forced scheme follows the
    // current choice, not the one it was created under.
    OAppearance::setChoice(AppAppearance::dark);
    EXPECT_TRUE(OAppearance::isDark(&window));
}

TEST(ColorTokens, SystemChoiceFollowsTheProviderElseThePalette) {
    AppearanceGuard system(AppAppearance::system);
    OAppearance::setSystemSchemeProvider([] { return std::optional<OColorScheme>(OColorScheme::dark); });
    EXPECT_TRUE(OAppearance::isDark());
    // An installed provider may still have no answer; an empty optional hands the decision to the
    // palette.
    OAppearance::setSystemSchemeProvider([] { return std::optional<OColorScheme>(); });
    EXPECT_FALSE(OAppearance::isDark()); // the default offscreen palette is light
    OAppearance::setSystemSchemeProvider({});
}

TEST(ColorTokens, AppearanceRawValuesAreExact) {
    EXPECT_EQ(AppAppearanceInfo::fromRaw("dark"), AppAppearance::dark);
    EXPECT_EQ(AppAppearanceInfo::fromRaw("Dark"), std::nullopt);
    EXPECT_EQ(AppAppearanceInfo::fromRaw(""), std::nullopt);
    EXPECT_EQ(AppAppearanceInfo::rawValue(AppAppearanceInfo::allCases[0]), "system");
    EXPECT_EQ(AppAppearanceInfo::colorScheme(AppAppearance::system), std::nullopt);
    EXPECT_EQ(AppAppearanceInfo::icon(AppAppearance::dark), "moon.fill");
}

TEST(ColorTokens, RingIndexWrapsBothWays) {
    ThemeGuard aurora(OTheme::aurora());
    EXPECT_EQ(OColor::ring(0), OColor::ringRose);
    EXPECT_EQ(OColor::ring(5), OColor::ringLav);
    // The expected values fit a ring of four, where -1 and -5 both land on index 3 and 5 lands on
    // 1. In C++ -5 % 4 is -1, so a plain remainder would index before the start.
    EXPECT_EQ(OColor::ring(-1), OColor::ringMint);
    EXPECT_EQ(OColor::ring(-5), OColor::ringMint);
    EXPECT_EQ(OColor::metricCPU(), (ODynColors{OColor::ringPeri, OColor::ringLav}));
    EXPECT_EQ(OColor::gpuGauge(0.0), OColor::gpuGauge(1.0));
}

TEST(ColorTokens, EmptyRingListFallsBackToTheAccent) {
    const ODynColor accent{0x112233, 0x445566};
    // With no ring colours, wrapping an index would divide by zero, so lookups must yield the
    // accent instead.
    ThemeGuard bare(OTheme{"bare", "空", {}, {}, accent, false});
    EXPECT_EQ(OColor::ring(3), accent);
    EXPECT_EQ(OColor::netUp(), accent);
    EXPECT_EQ(OColor::memApp(), accent);
    EXPECT_EQ(OColor::metricNetwork(), (ODynColors{accent, accent}));
    EXPECT_EQ(OColor::gauge(0.1), ODynColors{accent});
    EXPECT_EQ(OColor::orGradient({}), ODynColors{accent});
}

TEST(ColorTokens, GaugeThresholdsAreAtLeast) {
    ThemeGuard aurora(OTheme::aurora());
    const ODynColors danger{OColor::danger, OColor::accentPink};
    const ODynColors warning{OColor::warning, OColor::accentPink};
    struct Case {
        double f;
        ODynColors want;
    };
    // Both limits are inclusive: 0.78 already warns and 0.9 is already danger. NaN compares false
    // with any threshold and so belongs with the low values.
    const Case cases[] = {
        {0.9, danger},
        {1.3, danger},
        {0.78, warning},
        {0.8999, warning},
        {0.7799, OTheme::aurora().ring},
        {-1, OTheme::aurora().ring},
        {std::numeric_limits<double>::quiet_NaN(), OTheme::aurora().ring},
        {std::numeric_limits<double>::infinity(), danger},
    };
    for (const auto& c : cases) EXPECT_EQ(OColor::gauge(c.f), c.want) << c.f;
}

TEST(ColorTokens, ThemeDerivedMembersFollowTheCurrentTheme) {
    ThemeGuard terminal(OTheme::terminal());
    EXPECT_EQ(rgb(OColor::brand(), false), 0x1FB87Au);
    EXPECT_EQ(rgb(OColor::brand(), true), 0x35DEA0u);
    EXPECT_EQ(OColor::brandGradientColors(), OTheme::terminal().gradient);
    const QLinearGradient g = OColor::brandGradient(QRectF(0, 0, 10, 20), false);
    EXPECT_EQ(g.start(), QPointF(0, 0));
    EXPECT_EQ(g.finalStop(), QPointF(10, 20));
    EXPECT_EQ(g.stops().size(), 3);
    // Replaces the theme inside the guard's scope: brand must change at once, while a fixed token
    // such as surface must not.
    OThemeStore::setCurrent(OTheme::ocean());
    EXPECT_EQ(rgb(OColor::brand(), false), 0x2AA9C4u);
    EXPECT_EQ(rgb(OColor::surface, false), 0xFFFFFFu);
}
