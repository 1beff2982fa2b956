// Every whole-number figure on screen, each through the function that makes its text, against
// its rounding rule: one rule for every usage percentage of a tick (glyphs, ring centres,
// overview, shares, per-core average, monitor, hardware GPU and memory): the nearest whole
// percent, halves away from zero, so one tick reads one figure everywhere; half away from zero
// for the glyph degrees and the temperature hero; truncation of the decimal value toward zero
// for the link rates; printf "%.0f" with its exact halves to even (sensor rows, "°C" rows, the
// "℃" chip, MHz). Both the usage rule and truncation take the decimal reading: 0.58 is 58 %,
// although 0.58 × 100 is a hair below 58 in binary.
#include "design/locale/Localization.h"
#include "design/locale/OLocale.h"
#include "features/hardware/HardwareTexts.h"
#include "features/menubar/MenuBarGlyph.h"
#include "features/menubar/MenuBarTexts.h"
#include "features/menubar/PanelData.h"
#include "features/monitor/MonitorCards.h"
#include "features/monitor/NetworkCards.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace ovra;

namespace {

enum class Rule { usage, halfAway, truncate, printfEven };

struct Figure {
    const char* name;
    Rule rule;
    std::function<std::string(double)> text; // the figure's own text of `value`
    std::string suffix;                      // what follows the number
};

std::string s(const QString& q) { return q.toStdString(); }

// The percentage cell of the first overview card, and of the GPU card.
std::string overviewPercent(double f) {
    SystemSnapshot snap;
    snap.cpuUsage = f;
    return PanelData::overviewCards(snap)[0].trailing;
}
std::string overviewGpuPercent(double f) {
    SystemSnapshot snap;
    snap.gpuUsage = f;
    return PanelData::overviewCards(snap)[2].trailing;
}
std::string perCoreAverage(double f) {
    const auto text = PanelData::coreGrid({f, f}, std::nullopt).accessibilityValue;
    return text.substr(text.find(' ') + 1); // "平均 58%" -> "58%"
}
std::string monitorCoreAverage(double f) {
    const auto text = s(coreAverageText({f, f}));
    return text.substr(text.find(' ') + 1);
}
std::string wifiRate(double mbps) {
    WiFiInfo w;
    w.txRate = mbps;
    for (const auto& row : wifiRows(w))
        if (row.label == oLoc(QStringLiteral("速率"))) return s(row.value);
    return "?";
}

const std::vector<Figure>& figures() {
    static const std::vector<Figure> all{
        {"glyph percent", Rule::usage,
         [](double f) { return s(MenuBarGlyph::valueText({.metric = GlyphMetric::cpu, .fraction = f})); }, "%"},
        {"glyph degrees", Rule::halfAway, [](double c) { return MenuBarTexts::glyphDegrees(c); }, "°"},
        {"ring centre", Rule::usage, [](double f) { return PanelData::ringCenterLabel(f, "%"); }, "%"},
        {"temperature hero", Rule::halfAway, [](double c) { return PanelData::heroDegrees(c); }, "°"},
        {"overview percent", Rule::usage, overviewPercent, "%"},
        {"overview GPU percent", Rule::usage, overviewGpuPercent, "%"},
        {"CPU share chip", Rule::usage, [](double f) { return PanelData::sharePercent(f); }, "%"},
        {"per-core average", Rule::usage, perCoreAverage, "%"},
        {"monitor percent", Rule::usage, [](double f) { return s(percentText(f)); }, "%"},
        {"monitor per-core average", Rule::usage, monitorCoreAverage, "%"},
        {"monitor core ring", Rule::usage, [](double f) { return s(ringCentre(f)) + "%"; }, "%"},
        {"hardware link rate", Rule::truncate, [](double f) { return hw::linkRateText(f * 100); }, " Mbps"},
        {"monitor Wi-Fi rate", Rule::truncate, [](double f) { return wifiRate(f * 100); }, " Mbps"},
        {"sensor row", Rule::printfEven, [](double c) { return PanelData::sensorDegrees(c); }, "°"},
        {"tray °C row", Rule::printfEven, [](double c) { return MenuBarTexts::printfWhole(c, "°C"); }, "°C"},
        {"SSD chip", Rule::printfEven, [](double c) { return MenuBarTexts::printfWhole(c, "℃"); }, "℃"},
        {"monitor °C row", Rule::printfEven, [](double c) { return s(celsiusText(c)); }, "°C"},
        {"hardware °C row", Rule::printfEven, [](double c) { return hw::celsiusText(c); }, "°C"},
        {"tray frequency", Rule::printfEven, [](double m) { return PanelData::freqText(m); }, " MHz"},
        {"monitor frequency", Rule::printfEven, [](double m) { return s(freqText(m)); }, " MHz"},
    };
    return all;
}

} // namespace

TEST(FigureRounding, EachFigureFollowsItsRule) {
    OLocale::setCurrent(OLang::zhHans);
    // Percent figures take fractions (the link rates take the hundredfold as Mbit/s, the degree
    // figures as °C), so one column serves all: the whole number each rule makes of it.
    struct Case {
        double fraction;
        int halfAway, truncate;
    };
    const Case percents[] = {
        {0.58, 58, 58},   {0.57, 57, 57}, {0.29, 29, 29}, {0.125, 13, 12},  {0.124, 12, 12},
        {0.999, 100, 99}, {0.005, 1, 0},  {0.0, 0, 0},    {0.5799, 58, 57}, {0.4449, 44, 44},
    };
    // printf "%.0f": exact halves to the even neighbour.
    const std::pair<double, int> printfs[] = {{64.5, 64}, {65.5, 66}, {64.49, 64}, {64.51, 65}, {44.6, 45}, {0.5, 0}, {1.5, 2}};
    for (const auto& f : figures()) {
        SCOPED_TRACE(f.name);
        if (f.rule == Rule::printfEven) {
            for (const auto& [v, whole] : printfs) EXPECT_EQ(f.text(v), std::to_string(whole) + f.suffix) << v;
            continue;
        }
        const bool degrees = f.suffix == "°";
        for (const auto& c : percents) {
            const int want = f.rule == Rule::truncate ? c.truncate : c.halfAway;
            // Degree figures take their value directly; skip the zero a glyph shows as "—°".
            if (degrees) {
                if (c.fraction == 0) continue;
                EXPECT_EQ(f.text(c.fraction * 100), std::to_string(want) + f.suffix) << c.fraction * 100;
            } else {
                EXPECT_EQ(f.text(c.fraction), std::to_string(want) + f.suffix) << c.fraction;
            }
        }
    }
    OLocale::setCurrent(OLang::system);
}

TEST(FigureRounding, TruncationTakesTheDecimalReading) {
    // Products a hair below a whole number count as that number; real fractions still cut.
    const std::pair<double, std::int64_t> cases[] = {
        {0.58 * 100, 58}, {0.29 * 100, 29},   {0.57 * 100, 57},  {57.9, 57},
        {57.999, 57},     {-0.58 * 100, -58}, {99.9999999, 100}, {1e300, 1'000'000'000'000'000}};
    for (const auto& [v, whole] : cases) EXPECT_EQ(truncatedWhole(v), whole) << v;
    EXPECT_EQ(truncatedWhole(std::numeric_limits<double>::quiet_NaN()), 0);
}
