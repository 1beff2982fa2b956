// The texts, fractions, colours and geometry every monitor card computes from the engine's
// publication, the machine facts and the sensor list, with the interface in Chinese.
#include "design/locale/OLocale.h"
#include "design/tokens/OColor.h"
#include "features/monitor/MonitorCards.h"
#include "features/monitor/MonitorTab.h"

#include <QDateTime>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace ovra;
using Range = MetricsHistoryStore::Range;

namespace {

// The language is process-wide state. Resetting it in the destructor also covers a test that an
// ASSERT ends early.
class MonitorCards : public ::testing::Test {
protected:
    MonitorCards() { OLocale::setCurrent(OLang::zhHans); }
    ~MonitorCards() override { OLocale::setCurrent(OLang::system); }
};

// A sample whose parts add up: 6 + 1 + 0 + 1 GiB make the 8 GiB used, half of the 16 GiB total,
// with 4 GiB cached on top. GPU, temperatures, fan, swap and memory pressure stay unset, so tests
// get the "no reading" case unless they fill them in.
SystemSnapshot snapshot() {
    SystemSnapshot s;
    s.cpuUsage = 0.457;
    s.cpuUser = 0.129;
    s.cpuSystem = 0.051;
    s.perCore = {0.1, 0.2, 0.9, 0.125};
    s.load1 = 1.234;
    s.load5 = 0.5;
    s.load15 = 0.25;
    s.memoryTotal = 16LL << 30;
    s.memoryUsed = 8LL << 30;
    s.memoryApp = 6LL << 30;
    s.memoryWired = 1LL << 30;
    s.memoryCompressed = 0;
    s.memoryOther = 1LL << 30;
    s.memoryCached = 4LL << 30;
    // Comes out as 75% on the disk gauge: (1000 - 250) / 1000.
    s.disk = VolumeCapacity(1000, 250, 250);
    s.uptime = 3 * 3600 + 12 * 60 + 5;
    return s;
}

// Fills in the snapshot and nothing else. Core frequencies and the history lists keep their
// defaults, so a test that needs a frequency column or a series adds it afterwards.
EngineState withSnapshot(SystemSnapshot s = snapshot()) {
    EngineState e;
    e.snapshot = s;
    return e;
}

MachineInfo machine() {
    MachineInfo m;
    m.chip = "AMD Ryzen 7 7840U";
    m.model = "ThinkPad T14";
    m.cores = 8;
    m.uptime = "1 分"; // read once at start; the cards take the sample's uptime instead
    return m;
}

} // namespace

TEST_F(MonitorCards, FrequencyTemperatureAndLoadTexts) {
    // The unit is chosen from the unrounded value: 999.6 is below 1000, so it stays in MHz and
    // then rounds to "1000 MHz". 3228 is divided to 3.228 and shown as 3.23, and NaN reads like 0.
    const struct {
        double mhz;
        const char* text;
    } freqs[] = {{0, "0 MHz"}, {999.6, "1000 MHz"}, {1000, "1.00 GHz"}, {3228, "3.23 GHz"}, {std::nan(""), "0 MHz"}};
    for (const auto& f : freqs) EXPECT_EQ(freqText(f.mhz), QString::fromUtf8(f.text)) << f.mhz;

    // The text rounds, the colour follows the unrounded reading; every bound is inclusive.
    const struct {
        double c;
        const char* text;
        ODynColor colour;
    } temps[] = {{85.0, "85°C", OColor::danger},     {84.6, "85°C", OColor::warning}, {70.0, "70°C", OColor::warning},
                 {55.0, "55°C", OColor::accentTeal}, {54.9, "55°C", OColor::success}, {-10, "-10°C", OColor::success}};
    for (const auto& t : temps) {
        EXPECT_EQ(celsiusText(t.c), QString::fromUtf8(t.text)) << t.c;
        // 84.6 prints as 85°C yet stays at the warning colour, because the bound is compared with
        // 84.6. 54.9 does the same just under 55.
        EXPECT_EQ(temperatureColor(t.c), t.colour) << t.c;
    }
    EXPECT_EQ(loadTriple(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(loadTriple(snapshot()), QStringLiteral("1.23  0.50  0.25"));
}

TEST_F(MonitorCards, OverviewBeforeTheFirstSampleAndWithData) {
    const auto empty = overviewData({}, std::nullopt);
    EXPECT_EQ(empty.chip, QStringLiteral("—"));
    EXPECT_EQ(empty.model, QStringLiteral("—"));
    ASSERT_EQ(empty.columns.size(), 3u); // no frequency column yet
    for (const auto& c : empty.columns) EXPECT_EQ(c.value, QStringLiteral("—")) << c.label.toStdString();
    // With no sample the processor, memory and disk gauges fall back to 0%, while the GPU shows a
    // dash, since a machine may have no GPU figure at all. The rings are empty in either case.
    const char* texts[] = {"0%", "0%", "—", "0%"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(empty.gauges[i].valueText, QString::fromUtf8(texts[i]));
        EXPECT_EQ(empty.gauges[i].fraction, 0.0);
    }

    EngineState e = withSnapshot();
    // A known frequency adds a column in front of the other three, so load, cores and uptime move
    // to indexes 1, 2 and 3.
    e.cpuFreqP = 3228;
    const auto d = overviewData(e, machine());
    EXPECT_EQ(d.chip, QStringLiteral("AMD Ryzen 7 7840U"));
    ASSERT_EQ(d.columns.size(), 4u);
    const char* labels[] = {"主频", "负载", "核心", "已运行"};
    const char* values[] = {"3.23 GHz", "1.23", "8", "3 小时 12 分"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.columns[i].label, QString::fromUtf8(labels[i]));
        EXPECT_EQ(d.columns[i].value, QString::fromUtf8(values[i]));
    }
    EXPECT_EQ(d.gauges[0].valueText, QStringLiteral("46%"));
    EXPECT_EQ(d.gauges[1].valueText, QStringLiteral("50%"));
    EXPECT_EQ(d.gauges[2].valueText, QStringLiteral("—")); // no GPU figure: absent, ring empty
    EXPECT_EQ(d.gauges[2].fraction, 0.0);
    EXPECT_EQ(d.gauges[3].valueText, QStringLiteral("75%"));
    EXPECT_EQ(d.gauges[2].title, QStringLiteral("GPU"));

    // The uptime follows the clock: a later sample reads a later uptime.
    auto later = snapshot();
    // One day, two hours and one minute: once days are shown the minutes are dropped. The shorter
    // uptime above, 3 h 12 min 5 s, loses its seconds in the same way.
    later.uptime = 26 * 3600 + 60;
    auto laterState = withSnapshot(later);
    // Without the frequency there would be three columns, and the uptime would no longer be at
    // index 3.
    laterState.cpuFreqP = e.cpuFreqP;
    const auto laterData = overviewData(laterState, machine());
    ASSERT_EQ(laterData.columns.size(), 4u);
    EXPECT_EQ(laterData.columns[3].value.toStdString(), "1 天 2 小时");
}

TEST_F(MonitorCards, GaugeColoursTurnAtTheirBounds) {
    // The first case sits just under a bound and the other two exactly on one, which pins both
    // bounds as inclusive: 0.779 keeps the normal ring, 0.78 warns, 0.9 is danger.
    const struct {
        double cpu;
        ODynColors colours;
    } cases[] = {{0.779, OColor::ringColors()},
                 {0.78, {OColor::warning, OColor::accentPink}},
                 {0.9, {OColor::danger, OColor::accentPink}}};
    for (const auto& c : cases) {
        auto s = snapshot();
        s.cpuUsage = c.cpu;
        s.gpuUsage = 0.95;
        const auto d = overviewData(withSnapshot(s), std::nullopt);
        EXPECT_EQ(d.gauges[0].colors, c.colours) << c.cpu;
        EXPECT_EQ(d.gauges[2].colors, OColor::gpuGauge(0.95)); // the GPU pair at any load
        EXPECT_EQ(d.gauges[2].valueText, QStringLiteral("95%"));
    }
    auto s = snapshot();
    s.disk = {}; // capacity unreadable
    EXPECT_EQ(overviewData(withSnapshot(s), std::nullopt).gauges[3].valueText, QStringLiteral("0%"));
}

TEST_F(MonitorCards, LiveMinuteSeriesAndItsHoverStamps) {
    EngineState e = withSnapshot();
    // Sixty samples stand for one minute at one per second. The processor value is its own index
    // in percent, so a hover text shows which sample it came from: index 47 reads 47%, and 59 - 47
    // = 12 seconds ago.
    for (int i = 0; i < 60; ++i) {
        e.cpuHistory.push_back(i / 100.0);
        e.memHistory.push_back(0.5);
        e.gpuHistory.push_back(0);
        e.netDownHistory.push_back(500'000);
        e.netUpHistory.push_back(2'000'000);
    }
    const double now = 1'700'000'000;
    const auto h = historySeries(Range::minute, e, {}, now);
    ASSERT_EQ(h.times.size(), 60u);
    // The newest sample is stamped now and each earlier one a second less, so index 0 is 59
    // seconds back.
    EXPECT_DOUBLE_EQ(h.times.front(), now - 59);
    EXPECT_DOUBLE_EQ(h.times.back(), now);
    EXPECT_DOUBLE_EQ(h.net.back(), 0.25); // scaled by the upload peak as well
    // Both directions share one peak, here 2,000,000, so the drawn download is 500,000 / 2,000,000
    // = 0.25. The raw series keeps the unscaled figure.
    EXPECT_DOUBLE_EQ(h.netRaw.back(), 500'000);
    EXPECT_TRUE(h.gpu.empty()); // no GPU reading: no line at 0 beside "—"

    const auto rows = historyRows(Range::minute, h, e, [now] { return now; });
    EXPECT_EQ(rows[0].hover(59), QStringLiteral("59% · 刚刚"));
    EXPECT_EQ(rows[0].hover(47), QStringLiteral("47% · 12 秒前"));
    EXPECT_EQ(rows[0].hover(60), QString()); // outside the series
    // The current text comes from the snapshot, 0.457, and not from the last history sample, 0.59.
    // The network row reads 0 for the same reason, although its history holds 500,000.
    EXPECT_EQ(rows[0].current, QStringLiteral("46%"));
    EXPECT_EQ(rows[2].current, QStringLiteral("—"));
    EXPECT_EQ(rows[3].current, QStringLiteral("↓0 KB/s"));
    // A sample whose rounded age is 0 or negative reads "just now" too.
    EXPECT_EQ(hoverStamp(QStringLiteral("1%"), 0, {now + 0.4}, Range::minute, now), QStringLiteral("1% · 刚刚"));
    // Index 3 has no time in a list of one, so the value is returned without a stamp.
    EXPECT_EQ(hoverStamp(QStringLiteral("1%"), 3, {now}, Range::minute, now), QStringLiteral("1%"));

    // Neither a snapshot nor history: each row is empty and shows its fallback text, with a dash
    // for the GPU alone.
    const auto before = historyRows(Range::minute, historySeries(Range::minute, {}, {}, now), {}, [now] { return now; });
    const char* fallbacks[] = {"0%", "0%", "—", "↓0 KB/s"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(before[i].values.empty());
        EXPECT_EQ(before[i].current, QString::fromUtf8(fallbacks[i]));
    }
}

TEST_F(MonitorCards, StoredRangesNeedTwoPointsAndStampLocalTimes) {
    // Built as local times, so the stamps below read 09:05 and 14:05 whatever time zone the tests
    // run in.
    const double t1 = static_cast<double>(QDateTime(QDate(2026, 3, 8), QTime(9, 5)).toSecsSinceEpoch());
    const double t2 = static_cast<double>(QDateTime(QDate(2026, 3, 18), QTime(14, 5)).toSecsSinceEpoch());
    // A single point cannot make a line, so the series stays empty instead of holding one value.
    std::vector<MetricsHistoryPoint> one{{t1, 0.5, 0.62, 0, 0.2, 0.1}};
    EXPECT_TRUE(historySeries(Range::hour, {}, one, t2).cpu.empty());
    std::vector<MetricsHistoryPoint> two{{t1, 0.5, 0.62, 0, 0.2, 0.1}, {t2, 0.6, 0.62, 0, 0.4, 0.3}};
    const auto h = historySeries(Range::week, {}, two, t2);
    ASSERT_EQ(h.cpu.size(), 2u);
    // The network scale has a floor of 1000. 0.4 / 1000 gives 0.0004; dividing by the series' own
    // peak would blow the same trickle up to full height.
    EXPECT_DOUBLE_EQ(h.net[1], 0.0004); // all far below a kilobyte per second: a sliver of the floor
    // The stored points keep 0 where a machine had no GPU reading: drawn only while one reads.
    EXPECT_TRUE(h.gpu.empty());
    auto withGPU = snapshot();
    withGPU.gpuUsage = 0.3;
    EXPECT_EQ(historySeries(Range::week, withSnapshot(withGPU), two, t2).gpu.size(), 2u);
    const std::vector<MetricsHistoryPoint> trickle{{t1, 0.5, 0.62, 0, 58, 0}, {t2, 0.6, 0.62, 0, 0, 0}};
    // The same floor with a larger figure: 58 / 1000 = 0.058.
    EXPECT_DOUBLE_EQ(historySeries(Range::week, {}, trickle, t2).net[0], 0.058);
    // The day in the interface locale's own form and order.
    OLocale::setCurrent(OLang::zhHans);
    EXPECT_EQ(hoverStamp(QStringLiteral("62%"), 0, h.times, Range::week, t2), QStringLiteral("62% · 3/8 09:05"));
    // The hour range shows the time alone. The day and week ranges add the date, since a span that
    // long crosses midnight.
    EXPECT_EQ(hoverStamp(QStringLiteral("62%"), 1, h.times, Range::hour, t2), QStringLiteral("62% · 14:05"));
    EXPECT_EQ(hoverStamp(QStringLiteral("62%"), 1, h.times, Range::day, t2), QStringLiteral("62% · 3/18 14:05"));
    OLocale::setCurrent(OLang::de);
    EXPECT_EQ(hoverStamp(QStringLiteral("62%"), 0, h.times, Range::week, t2), QStringLiteral("62% · 8.3., 09:05"));
    OLocale::setCurrent(OLang::en);
    // The English time has a narrow no-break space before AM, so a plain space here would not
    // compare equal.
    EXPECT_EQ(hoverStamp(QStringLiteral("62%"), 0, h.times, Range::week, t2), QStringLiteral("62% · 3/8, 9:05\u202fAM"));
    // The range labels below are expected in Chinese, and the fixture resets the language only
    // after the test.
    OLocale::setCurrent(OLang::zhHans);
    const char* labels[] = {"1 分钟", "1 小时", "24 小时", "7 天"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(rangeLabel(MetricsHistoryStore::allRanges[i]), QString::fromUtf8(labels[i]));
}

TEST_F(MonitorCards, MemoryTabPressureUsageBreakdownPagingAndSwap) {
    const auto none = memoryData({});
    EXPECT_EQ(none.pressure.level, QStringLiteral("—"));
    EXPECT_DOUBLE_EQ(none.pressure.fill, 0); // unknown: an empty ring
    EXPECT_EQ(none.usage.centre, QStringLiteral("0%"));
    EXPECT_EQ(none.usage.used, QStringLiteral("0 B"));
    EXPECT_EQ(none.usage.caption, QStringLiteral("已用 / 0 B"));
    for (const auto& r : none.breakdown) EXPECT_EQ(r.fraction, 0.0);
    EXPECT_EQ(none.paging[0].value, QStringLiteral("—"));
    EXPECT_TRUE(none.swapRows.empty());
    EXPECT_EQ(none.swapNote, QStringLiteral("未使用交换"));

    // Level 0 counts as a real reading and is normal, just like 1. An unset level is a separate
    // case, checked further down, with its own text and an empty ring.
    const struct {
        int level;
        double fill;
        const char* text;
        ODynColors colours;
    } levels[] = {{4, 0.9, "危险", {OColor::danger, OColor::accentPink}},
                  {2, 0.6, "警告", {OColor::warning, OColor::accentPink}},
                  {1, 0.25, "正常", {OColor::success, OColor::accentTeal}},
                  {0, 0.25, "正常", {OColor::success, OColor::accentTeal}}};
    for (const auto& l : levels) {
        auto s = snapshot();
        s.memoryPressure = l.level;
        const auto d = memoryData(withSnapshot(s));
        EXPECT_DOUBLE_EQ(d.pressure.fill, l.fill);
        EXPECT_EQ(d.pressure.level, QString::fromUtf8(l.text));
        EXPECT_EQ(d.pressure.colors, l.colours);
    }
    {
        // No pressure source and no swap page counts: unknown, never "正常" or "0 B".
        const auto d = memoryData(withSnapshot(snapshot()));
        // Two kinds of absence: with no sample at all the level was a dash, while a sample without
        // a pressure figure says it is unknown.
        EXPECT_EQ(d.pressure.level, QStringLiteral("未知"));
        EXPECT_DOUBLE_EQ(d.pressure.fill, 0.0);
        EXPECT_NE(d.pressure.colors.front(), OColor::success);
        EXPECT_EQ(d.paging[0].value, QStringLiteral("—"));
        EXPECT_EQ(d.paging[1].value, QStringLiteral("—"));
        // App, wired, compressed and other make up used memory; the cached files come on top.
        ASSERT_EQ(d.breakdown.size(), 5u);
        // 6/16 + 1/16 + 0 + 1/16 = 0.5, the same as 8/16 used. Adding the cached row would give
        // 0.75, which is why it is left out of the sum.
        EXPECT_DOUBLE_EQ(d.breakdown[0].fraction + d.breakdown[1].fraction + d.breakdown[2].fraction + d.breakdown[3].fraction,
                         d.usage.fraction);
        EXPECT_EQ(d.breakdown[3].value, QStringLiteral("1 GB"));
    }

    auto s = snapshot();
    // 99.9% rounds to "100%" in the ring's centre and takes the danger colours.
    s.memoryUsed = static_cast<std::int64_t>(0.999 * static_cast<double>(s.memoryTotal));
    s.memoryApp = s.memoryTotal * 2; // more than the total: the full strip
    // Tells the two size styles apart: by thousands this is 1.5 MB, by 1024s it would be about 1.4
    // MB.
    s.pageIns = 1'500'000;
    s.swapTotal = 2LL << 30;
    s.swapUsed = 0;
    const auto d = memoryData(withSnapshot(s));
    EXPECT_EQ(d.usage.centre, QStringLiteral("100%"));
    EXPECT_EQ(d.usage.colors, (ODynColors{OColor::danger, OColor::accentPink}));
    EXPECT_EQ(d.usage.caption, QStringLiteral("已用 / 16 GB"));
    ASSERT_EQ(d.breakdown.size(), 5u);
    const char* kinds[] = {"应用内存", "联动内存", "已压缩", "其他", "缓存文件"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d.breakdown[i].label, QString::fromUtf8(kinds[i]));
    // Twice the total is 32/16 = 2, capped at 1. The cap applies to each row by itself, so wired
    // memory still reads 1/16.
    EXPECT_DOUBLE_EQ(d.breakdown[0].fraction, 1.0);
    EXPECT_DOUBLE_EQ(d.breakdown[1].fraction, 1.0 / 16);
    EXPECT_EQ(d.breakdown[2].color, OColor::memCompressed);
    EXPECT_EQ(d.paging[0].value, QStringLiteral("1.5 MB")); // file-size style, not memory style
    // Swap that exists but is unused still gets its rows, with "0 B" used. The empty state above,
    // with no swap figures, had none and showed a note.
    ASSERT_EQ(d.swapRows.size(), 2u);
    EXPECT_EQ(d.swapRows[0].value, QStringLiteral("0 B"));
    EXPECT_EQ(d.swapFraction, 0.0);

    auto s77 = snapshot();
    // 77% and 79% lie on either side of the 0.78 bound that the processor gauge also uses.
    s77.memoryUsed = s77.memoryTotal * 77 / 100;
    EXPECT_EQ(memoryData(withSnapshot(s77)).usage.colors, OColor::ringColors());
    auto s79 = snapshot();
    s79.memoryUsed = s79.memoryTotal * 79 / 100;
    EXPECT_EQ(memoryData(withSnapshot(s79)).usage.colors, (ODynColors{OColor::warning, OColor::accentPink}));

    // Each span starts one unit after the end of the last: 0, then 50 + 1 = 51, 51 + 0 + 1 = 52,
    // 52 + 25 + 1 = 78. An empty part still takes its gap, and 2.0 is capped to the full 100.
    // Spans are not shortened to fit the width that is left.
    const auto spans = memoryBarSpans({0.5, 0.0, 0.25, 2.0}, 100);
    const std::vector<Span> expected{{0, 50}, {51, 0}, {52, 25}, {78, 100}};
    EXPECT_EQ(spans, expected);
}

TEST_F(MonitorCards, CpuCardRingsSplitOnlyWithMatchingClusterFlags) {
    const std::vector<double> eight{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    // A true flag puts a core in the performance cluster, a false one in the efficiency cluster.
    const auto split = ringClusters(eight, {true, true, true, true, false, false, false, false});
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0].title, QStringLiteral("性能核"));
    EXPECT_EQ(split[1].title, QStringLiteral("能效核"));
    // A core keeps its original number after the split: the first efficiency core is still core 4,
    // with its own value 0.5.
    EXPECT_EQ(split[1].items.front(), (RingItem{4, 0.5}));
    EXPECT_EQ(ringColumns(static_cast<int>(split[0].items.size())), 4);

    const std::vector<double> twelve(12, 0.5);
    // Three flag lists that must not split the cores: none at all, ten flags for twelve cores, and
    // twelve that all name the same kind. Each gives one untitled cluster that holds every core.
    for (const auto& flags : {std::vector<bool>{}, std::vector<bool>(10, true), std::vector<bool>(12, true)}) {
        const auto one = ringClusters(twelve, flags);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_TRUE(one[0].title.isEmpty());
        EXPECT_EQ(one[0].items.size(), 12u);
    }
    EXPECT_EQ(ringColumns(12), 8);
    // Up to eight columns, and at least one even with no cores, so the result can be used as a
    // divisor.
    EXPECT_EQ(ringColumns(0), 1);
    // 12.5 rounds up to 13. The ring's centre carries the number without a percent sign.
    EXPECT_EQ(ringCentre(0.125), QStringLiteral("13"));
    EXPECT_EQ(ringCentre(0.994), QStringLiteral("99"));
    // An idle core keeps a stub of 3 so that its bar stays visible; a NaN reading is drawn the
    // same way.
    EXPECT_DOUBLE_EQ(coreBarHeight(0, 80), 3);
    EXPECT_DOUBLE_EQ(coreBarHeight(1, 80), 80);
    EXPECT_DOUBLE_EQ(coreBarHeight(std::nan(""), 80), 3);
}

TEST_F(MonitorCards, CpuCardHeaderFooterAndSummary) {
    const auto none = cpuCardData({}, std::nullopt, CoreViz::bars, 0, 0);
    EXPECT_FALSE(none.userSystem);
    EXPECT_TRUE(none.perCore.empty()); // skeleton rows, no footer
    EXPECT_TRUE(none.summary.isEmpty());
    EXPECT_EQ(none.loadText, QStringLiteral("平均负载 —"));

    const auto d = cpuCardData(withSnapshot(), machine(), CoreViz::rings, 0, 0);
    EXPECT_EQ(d.userSystem, QStringLiteral("用户 13%  系统 5%"));
    EXPECT_EQ(d.summary, QStringLiteral("8 逻辑核心"));
    EXPECT_EQ(d.loadText, QStringLiteral("平均负载 1.23  0.50  0.25"));
    // The two counts after the machine are performance and efficiency cores. The split is spelled
    // out when both are present; with 8 and 0 it falls back to the plain count of logical cores.
    EXPECT_EQ(coreSummary(machine(), 4, 4), QStringLiteral("8 核 · 4 性能 + 4 能效"));
    EXPECT_EQ(coreSummary(machine(), 8, 0), QStringLiteral("8 逻辑核心"));
    // Machine facts without a core count: the cores shown are counted, and nothing reads "0".
    MachineInfo uncounted;
    EXPECT_EQ(coreSummary(uncounted, 0, 0, 6), QStringLiteral("6 逻辑核心"));
    EXPECT_TRUE(coreSummary(uncounted, 0, 0, 0).isEmpty());

    // The stored name must match exactly, including case. Anything else, such as "Rings" or an
    // empty string, falls back to bars.
    for (const auto& [stored, viz] :
         {std::pair{"rings", CoreViz::rings}, std::pair{"heat", CoreViz::heat}, std::pair{"bars", CoreViz::bars},
          std::pair{"Rings", CoreViz::bars}, std::pair{"", CoreViz::bars}})
        EXPECT_EQ(CoreVizInfo::fromStored(stored), viz) << stored;
}

TEST_F(MonitorCards, HeatMapFallsBackGroupsAndDrawsCells) {
    const std::vector<double> four{0.1, 0.2, 0.3, 0.4};
    // One sample gives no history to draw, so the card falls back to bars.
    EXPECT_TRUE(heatMapData(four, {four}, {}).barsFallback);

    // Samples with fewer cores count the missing ones as 0.
    const std::vector<std::vector<double>> history{{0.5, 0.5}, four};
    // Cores 2 and 3 carry the performance flag, and that group comes first even though its cores
    // have the higher numbers.
    const auto grouped = heatMapData(four, history, {false, false, true, true});
    ASSERT_TRUE(grouped.grouped);
    ASSERT_EQ(grouped.groups.size(), 2u);
    EXPECT_EQ(grouped.groups[0].title, QStringLiteral("性能核"));
    EXPECT_EQ(grouped.groups[0].rows[0].index, 2);
    EXPECT_EQ(grouped.groups[0].rows[1].index, 3);
    EXPECT_EQ(grouped.groups[1].rows[0].index, 0);
    // Core 2 is missing from the first sample, which has two cores, so its series starts with 0.0
    // and then takes 0.3 from the second.
    EXPECT_EQ(grouped.groups[0].rows[0].series, (std::vector<double>{0.0, 0.3}));
    EXPECT_EQ(grouped.groups[0].rows[0].hot, OColor::metricCPU().value(0));
    EXPECT_EQ(grouped.groups[1].rows[0].hot, OColor::metricCPU().value(1));

    const std::vector<double> ten(10, 0.3);
    // Eight flags for ten cores do not match, so all ten rows go into one group. Flags that are
    // all alike do not group either, as checked below.
    const auto flat = heatMapData(ten, {ten, ten}, std::vector<bool>(8, true));
    EXPECT_FALSE(flat.grouped);
    ASSERT_EQ(flat.groups.size(), 1u);
    EXPECT_EQ(flat.groups[0].rows.size(), 10u);
    EXPECT_FALSE(heatMapData(four, history, {true, true, true, true}).grouped);

    // Four values share a width of 200, so each cell is 50 wide plus a 0.6 overlap. The overlay is
    // still 0 at 0.8 and reaches 0.5 at 1.0, while 0 and negative values keep a faint opacity of
    // 0.08.
    const auto cells = heatCells({1.0, 0.8, 0.0, -1.0}, 200);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_DOUBLE_EQ(cells[1].x, 50);
    EXPECT_DOUBLE_EQ(cells[1].w, 50.6); // overlaps its right neighbour
    EXPECT_DOUBLE_EQ(cells[0].opacity, 1.0);
    EXPECT_DOUBLE_EQ(cells[0].overlay, 0.5);
    EXPECT_DOUBLE_EQ(cells[1].overlay, 0.0);
    EXPECT_DOUBLE_EQ(cells[2].opacity, 0.08);
    EXPECT_DOUBLE_EQ(cells[3].opacity, 0.08);
    EXPECT_EQ(heatCells({0.1, 0.2}, 100)[1].x, 50);

    // Copied by value, because the data it is taken from is a temporary that ends with this
    // statement.
    HeatRowData last = heatMapData({0.999}, {{0.5}, {0.999}}, {}).groups[0].rows[0];
    EXPECT_EQ(last.current, QStringLiteral("100%"));
}

TEST_F(MonitorCards, StatisticsThermalAndProcessCards) {
    EXPECT_TRUE(cpuStatRows({}).empty());
    auto e = withSnapshot();
    const auto four = cpuStatRows(e);
    ASSERT_EQ(four.size(), 4u); // no frequencies, no temperature
    EXPECT_EQ(four[0].value, QStringLiteral("46%"));
    EXPECT_EQ(four[1].value, QStringLiteral("13%"));
    EXPECT_EQ(four[3].label, QStringLiteral("平均负载"));
    e.cpuFreqP = 3500;
    e.cpuFreqE = 999.6;
    e.snapshot->cpuTemp = 61.5;
    const auto all = cpuStatRows(e);
    // Four basic rows, two frequencies and one temperature. The frequencies go in at indexes 3 and
    // 4, ahead of the last basic row, and the temperature comes last.
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[3].value, QStringLiteral("3.50 GHz"));
    EXPECT_EQ(all[4].value, QStringLiteral("1000 MHz"));
    EXPECT_EQ(all[6].value, QStringLiteral("62°C"));

    const auto cold = thermalData({});
    EXPECT_TRUE(cold.temps.empty());
    EXPECT_EQ(cold.badge.text, QStringLiteral("—"));
    EXPECT_EQ(cold.badge.color, OColor::textSecondary);
    // A sample from a machine with nothing to judge the thermal state by.
    const auto unjudged = thermalData(withSnapshot(snapshot()));
    EXPECT_EQ(unjudged.badge.text, QStringLiteral("未知"));
    EXPECT_EQ(unjudged.badge.color, OColor::textSecondary);
    auto s = snapshot();
    s.cpuTemp = 85.0;
    // The badge follows this level and the row's colour follows the temperature, so each needs its
    // own value to reach danger.
    s.thermal = ThermalLevel::critical;
    const auto hot = thermalData(withSnapshot(s));
    ASSERT_EQ(hot.temps.size(), 1u); // no GPU temperature, no fan
    EXPECT_EQ(hot.temps[0].valueColor, OColor::danger);
    EXPECT_EQ(hot.badge.text, QStringLiteral("过热"));
    EXPECT_EQ(hot.badge.color, OColor::danger);
    EXPECT_FALSE(hot.fan);
    s.fanRPM = 1840;
    s.gpuTemp = 50;
    const auto fan = thermalData(withSnapshot(s));
    // The fan has a field of its own, so the two entries are the processor and GPU temperatures.
    EXPECT_EQ(fan.temps.size(), 2u);
    EXPECT_EQ(fan.fan, QStringLiteral("1840 RPM"));

    EngineState p;
    EXPECT_EQ(processCardData(p, ProcTab::cpu).title, QStringLiteral("处理器 · 进程榜"));
    EXPECT_EQ(processCardData(p, ProcTab::memory).title, QStringLiteral("内存 · 进程榜"));
    EXPECT_TRUE(processCardData(p, ProcTab::cpu).rows.empty());
    // Process load is already a percentage, so 12.5 is shown as 12.5% and is not multiplied by
    // 100. One decimal is kept, which turns 0.04 into "0.0%".
    p.topByCPU = {{1, "a", 12.5, 0}, {2, "b", 0.04, 0}};
    p.topByMemory = {{3, "c", 0, 512LL << 20}};
    const auto cpu = processCardData(p, ProcTab::cpu);
    EXPECT_EQ(cpu.rows[0].value, QStringLiteral("12.5%"));
    EXPECT_EQ(cpu.rows[1].value, QStringLiteral("0.0%"));
    EXPECT_EQ(processCardData(p, ProcTab::memory).rows[0].value, QStringLiteral("512 MB"));
}

// A sensor without a value sorts after every real reading of its group and reads "—".
TEST_F(MonitorCards, MissingTemperaturesShowADashAndSortLast) {
    using C = TempReading::Category;
    // A comparison with NaN is false both ways, so sorting on the bare values would not give a
    // valid order. Missing readings have to be placed explicitly: c2 at 70, c1 at 55, then c0 and
    // c3 in the order they came.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<TempReading> temps{
        {"c0", "Tctl", nan, C::cpu}, {"c1", "Tccd1", 55, C::cpu}, {"c2", "Tccd2", 70, C::cpu}, {"c3", "Tccd3", nan, C::cpu}};
    const auto groups = sensorGroups(temps);
    ASSERT_EQ(groups.size(), 1u);
    std::vector<std::string> ids;
    for (const auto& r : groups[0].readings) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"c2", "c1", "c0", "c3"}));
    // Exact halves go to the even neighbour: 64.5 becomes 64 and 85.5 becomes 86. Infinity is
    // treated as a missing reading, like NaN.
    const std::pair<double, const char*> texts[] = {
        {nan, "—"}, {std::numeric_limits<double>::infinity(), "—"}, {64.5, "64°C"}, {85.5, "86°C"}};
    for (const auto& [c, text] : texts) EXPECT_EQ(celsiusText(c), QString::fromUtf8(text)) << c;
}

TEST_F(MonitorCards, SensorGroupsOrderSortCapAndBars) {
    using C = TempReading::Category;
    EXPECT_TRUE(sensorGroups({}).empty());
    // The GPU sensor is listed first on purpose: the groups must come out as processor, GPU,
    // other, whatever the input order.
    std::vector<TempReading> temps{
        {"g", "GPU edge", 50, C::gpu}, {"c1", "Tctl", 60, C::cpu}, {"c2", "Tccd1", 60, C::cpu}, {"c3", "Tccd2", 70, C::cpu}};
    // Twelve readings from 30 to 41 go in and the eight hottest stay, 41 down to 34, which are o11
    // to o4.
    for (int i = 0; i < 12; ++i) temps.push_back({"o" + std::to_string(i), "x" + std::to_string(i), 30.0 + i, C::other});
    const auto groups = sensorGroups(temps);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].title, QStringLiteral("处理器"));
    EXPECT_EQ(groups[1].title, QStringLiteral("GPU"));
    EXPECT_EQ(groups[2].title, QStringLiteral("其他"));
    ASSERT_EQ(groups[0].readings.size(), 3u);
    EXPECT_EQ(groups[0].readings[0].id, "c3");
    EXPECT_EQ(groups[0].readings[1].id, "c1"); // equal readings keep their order
    EXPECT_EQ(groups[0].readings[2].id, "c2");
    ASSERT_EQ(groups[2].readings.size(), 8u); // the 8 hottest
    EXPECT_EQ(groups[2].readings.front().id, "o11");
    EXPECT_EQ(groups[2].readings.back().id, "o4");

    // The bar maps 0 to 100 degrees onto its width. 120 is held at the full width, and -10 still
    // leaves a stub of 2.
    EXPECT_DOUBLE_EQ(sensorFillWidth(120, 100), 100);
    EXPECT_DOUBLE_EQ(sensorFillWidth(-10, 100), 2);
    EXPECT_DOUBLE_EQ(sensorFillWidth(50, 100), 50);
}

TEST_F(MonitorCards, GpuTabShowsDashWhereNoFigureExists) {
    const auto none = gpuData({});
    EXPECT_EQ(none.usageText, QStringLiteral("—"));
    EXPECT_EQ(none.fraction, 0.0);
    EXPECT_EQ(none.chip, QStringLiteral("GPU 不可用"));
    ASSERT_EQ(none.rows.size(), 1u);
    EXPECT_EQ(none.rows[0].value, QStringLiteral("—"));

    auto s = snapshot();
    s.gpuTemp = 45.4;
    EngineState e = withSnapshot(s);
    e.gpuHistory = {0.1, 0.2}; // from before the reading went away
    auto d = gpuData(e);
    // The history holds two samples, but without a current usage figure no line is drawn next to
    // the dash.
    EXPECT_TRUE(d.history.empty());
    EXPECT_EQ(d.usageText, QStringLiteral("—"));
    // The temperature gets its row even though the usage is unknown.
    ASSERT_EQ(d.rows.size(), 2u);
    EXPECT_EQ(d.rows[1].value, QStringLiteral("45°C"));
    // Never the processor's name under the GPU ring.
    EXPECT_EQ(d.chip, QStringLiteral("GPU 不可用"));
    for (const auto& [usage, text] :
         {std::pair{0.5, "50%"}, std::pair{0.994, "99%"}, std::pair{0.999, "100%"}, std::pair{1.0, "100%"}}) {
        s.gpuUsage = usage;
        d = gpuData(withSnapshot(s));
        EXPECT_EQ(d.chip, QStringLiteral("GPU"));
        // The same two samples that were dropped above are kept once the snapshot has a usage
        // figure.
        EXPECT_EQ(gpuData(EngineState{.snapshot = s, .gpuHistory = {0.1, 0.2}}).history.size(), 2u);
        EXPECT_EQ(d.usageText, QString::fromUtf8(text));
        EXPECT_EQ(d.rows[0].value, QString::fromUtf8(text));
    }
}

TEST_F(MonitorCards, TabsRawValuesAndTitles) {
    const char* titles[] = {"总览", "处理器", "内存", "网络", "GPU"};
    // The titles are matched by position, so they must stay in the order of allCases.
    for (std::size_t i = 0; i < MonitorTabInfo::allCases.size(); ++i) {
        const auto t = MonitorTabInfo::allCases[i];
        EXPECT_EQ(MonitorTabInfo::fromRaw(MonitorTabInfo::rawValue(t)), t);
        EXPECT_EQ(MonitorTabInfo::title(t), QString::fromUtf8(titles[i]));
    }
    // Raw names are matched exactly: other case, a trailing space or an empty string gives no tab,
    // where the stored core view falls back to a default.
    for (const char* raw : {"CPU", "Overview", "", "gpu "}) EXPECT_FALSE(MonitorTabInfo::fromRaw(raw)) << raw;
}
