/*
 * Checks what the menu-bar panels show. The PanelData tests call plain functions with hand-made
 * snapshots and compare texts, fractions and colours, with no widget involved. The MenuPanelsTest
 * cases fill a fake machine, let an AppModel read it and look for the result in real widgets, by
 * object name or exact label text. A change to the machine reaches a panel once the model
 * refreshes, and the lists of links, volumes, sensors and fans once the queued detail jobs have
 * run too. Language, reduce motion and the pinned frame clock are process-wide, so they stay as
 * set for the next test unless handed back.
 */
#include "AppModelFixture.h"
#include "design/charts/OMiniRing.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/locale/OLocale.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OMotion.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "domain/ByteCount.h"
#include "features/menubar/MenuBarView.h"
#include "features/menubar/MenuMetricPanel.h"
#include "features/menubar/OverviewCardView.h"
#include "features/menubar/PanelBuilders.h"
#include "features/menubar/PanelData.h"
#include "features/menubar/PanelMotion.h"
#include "features/menubar/PanelWidgets.h"
#include "testkit/Artifacts.h"
#include "testkit/NetworkFixtures.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPainter>

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>

namespace ovra {
namespace {

using namespace PanelData;
using test::iface;

TEST(PanelDataTest, ProcessListRows) {
    std::vector<ProcessUsage> six;
    // Processor shares run 250, 150, 50, -50, -150, -250 and memory 6000 down to 1000, so the list
    // is already in order for both kinds and row i is process i.
    for (int i = 0; i < 6; ++i) six.push_back({i, "p" + std::to_string(i), 250.0 - i * 100, (6 - i) * 1000});
    six[4].memoryBytes = 1'000'000; // the fifth never sets the scale
    const auto cpu = processRows(six, ProcKind::cpu);
    // Six processes give four rows, which is why the fifth one's large memory figure must not
    // touch the bars.
    ASSERT_EQ(cpu.size(), 4u);
    EXPECT_EQ(cpu[0].value, "250.0%");
    // A processor bar measures against 100 %, not against the busiest process: 250 % is held at
    // 1.0 and 50 % fills 0.5. Scaled by the first row, 50 % would give 0.2.
    EXPECT_DOUBLE_EQ(cpu[0].fill, 1.0);
    EXPECT_EQ(cpu[2].value, "50.0%");
    EXPECT_DOUBLE_EQ(cpu[2].fill, 0.5);
    EXPECT_DOUBLE_EQ(cpu[3].fill, 0.0); // -50 %: no bar
    const auto mem = processRows(six, ProcKind::memory);
    // Memory has no natural whole in a process list, so the largest row shown sets the scale: 6000
    // / 6000, then 5000 / 6000.
    EXPECT_DOUBLE_EQ(mem[0].fill, 1.0);
    EXPECT_DOUBLE_EQ(mem[1].fill, 5000.0 / 6000);
    std::vector<ProcessUsage> zeros{{1, "a", 0, 0}, {2, "b", 0, 0}};
    // With each row at zero the scale is zero as well; the fill must come out as 0 and not as the
    // NaN of 0 / 0.
    for (const auto& r : processRows(zeros, ProcKind::memory)) EXPECT_DOUBLE_EQ(r.fill, 0);
    EXPECT_TRUE(processRows({}, ProcKind::cpu).empty());
}

TEST(PanelDataTest, CpuTexts) {
    EXPECT_EQ(ringCenterLabel(0.374, "%"), "37%");
    // 37.5 rounds up, while 37.4 just above rounds down, so the two cases pin the rounding step.
    EXPECT_EQ(ringCenterLabel(0.375, "%"), "38%");
    EXPECT_EQ(ringCenterLabel(1.2, "%"), "100%"); // a share never reads above the whole
    EXPECT_EQ(ringCenterLabel(0.375, ""), "38");
    // NaN passes through ordinary comparisons as false, so a plain clamp may let it through; here
    // it has to read as zero.
    EXPECT_EQ(ringCenterLabel(std::numeric_limits<double>::quiet_NaN(), "%"), "0%");
    // The unit is picked from the raw value and the rounding comes after it: 999.5 is below 1000,
    // stays in MHz and then rounds to "1000 MHz".
    const std::pair<double, std::string> freqs[] = {
        {1000, "1.00 GHz"}, {3504, "3.50 GHz"}, {972, "972 MHz"}, {999.5, "1000 MHz"}};
    for (const auto& [mhz, t] : freqs) EXPECT_EQ(freqText(mhz), t);
    EXPECT_EQ(sharePercent(0.999), "100%");
    EXPECT_EQ(sharePercent(0.129), "13%");
    SystemSnapshot s;
    s.load1 = 1.234;
    s.load5 = 0.5;
    s.load15 = 12;
    // Two decimals each, also for whole numbers, with two spaces between the figures.
    EXPECT_EQ(loadAverages(s), "1.23  0.50  12.00");
}

TEST(PanelDataTest, CoreGrid) {
    MachineInfo machine;
    machine.cores = 2;
    auto g = coreGrid({0.25, 0.5}, machine);
    EXPECT_EQ(g.columns, 2);
    // The mean of 0.25 and 0.5 is 0.375, read out as 38 %.
    EXPECT_EQ(g.accessibilityValue, "平均 38%");
    EXPECT_EQ(g.caption, "2 逻辑核心 · 每核实时");
    // Machine facts without a core count: the rings shown are counted, and nothing reads "0".
    EXPECT_EQ(coreGrid({0.25, 0.5, 0.1}, MachineInfo{}).caption, "3 逻辑核心 · 每核实时");
    EXPECT_EQ(coreGrid({}, MachineInfo{}).caption, "");
    EXPECT_TRUE(g.performanceDots.empty());
    machine.cores = 10;
    machine.performanceCores = 6;
    machine.efficiencyCores = 4;
    machine.coreClusters = std::vector<bool>(10, true);
    g = coreGrid(std::vector<double>(10, 0.1), machine);
    // Columns follow the number of rings up to eight: ten rings wrap at 8, while four and two
    // rings get 4 and 2 columns.
    EXPECT_EQ(g.columns, 8);
    EXPECT_EQ(g.performanceDots.size(), 10u);
    EXPECT_EQ(g.caption, "10 核 · 6 性能 + 4 能效");
    // The machine still describes ten cores here but four rings come in. Dots matched by index
    // would then mark the wrong cores, so the whole list is dropped.
    g = coreGrid(std::vector<double>(4, 0.1), machine); // cluster list of another length: no dots
    EXPECT_TRUE(g.performanceDots.empty());
    EXPECT_EQ(g.columns, 4);
    // No machine at all gives no caption, unlike an empty MachineInfo, for which the rings
    // themselves are counted.
    EXPECT_EQ(coreGrid({0.1}, std::nullopt).caption, "");
    // The mean of no cores is shown as 0 %, without dividing by the zero count.
    EXPECT_EQ(coreGrid({}, std::nullopt).accessibilityValue, "平均 0%");
    // The gauge colours change with the fraction itself: 0.8 already warns and 0.95 is in the
    // danger range.
    EXPECT_EQ(OColor::gauge(0.8).front(), OColor::warning);
    EXPECT_EQ(OColor::gauge(0.95).front(), OColor::danger);
}

TEST(PanelDataTest, MemoryComposition) {
    constexpr std::int64_t GB = 1'000'000'000;
    SystemSnapshot s;
    s.memoryTotal = 16 * GB;
    s.memoryApp = 6 * GB;
    s.memoryWired = 2 * GB;
    s.memoryCompressed = 1 * GB;
    s.memoryOther = 2 * GB;
    s.memoryCached = 3 * GB;
    // Segments come in the order app, wired, compressed, other, cached, and each is a share of the
    // total, not of the used part. They add up to 14 of 16 GB here, so the bar keeps an unfilled
    // rest of 0.125.
    const auto segs = memorySegments(s);
    ASSERT_EQ(segs.size(), 5u);
    EXPECT_DOUBLE_EQ(segs[0].fraction, 0.375);
    EXPECT_DOUBLE_EQ(segs[1].fraction, 0.125);
    EXPECT_DOUBLE_EQ(segs[2].fraction, 0.0625);
    EXPECT_DOUBLE_EQ(segs[3].fraction, 0.125); // the rest of used
    EXPECT_DOUBLE_EQ(segs[4].fraction, 0.1875);
    EXPECT_EQ(segs[2].color, OColor::memCompressed);
    // "可用" is the kernel's MemAvailable, never total minus the counted kinds (4 GB here).
    EXPECT_FALSE(availableMemory(s));
    s.memoryAvailable = 9 * GB;
    EXPECT_EQ(availableMemory(s), 9 * GB);
    // A cached figure above the total would push any computed remainder below zero; the available
    // figure has to stay what was reported.
    s.memoryCached = 30 * GB;
    EXPECT_EQ(availableMemory(s), 9 * GB);
    // 4 is danger and 2 is warning; any other known level, also the unlisted 0, 3 and 7, takes the
    // success colour. A level that is not known at all is a different case, tested further down.
    for (int level : {4, 2, 1, 0, 3, 7}) {
        const auto colours = pressureColors(level);
        EXPECT_EQ(colours.front(), level == 4 ? OColor::danger : level == 2 ? OColor::warning : OColor::success);
    }
    // No swap was set on this snapshot, so the fraction must be 0 and not a division by an empty
    // total.
    EXPECT_DOUBLE_EQ(swapFraction(s), 0);
}

TEST(PanelDataTest, NetworkAndDisk) {
    // Both lines share one scale, the highest rate in either list, so their heights can be
    // compared: 5,000,000 / 50,000,000 = 0.1 for the first line while the second reaches 1.0.
    const auto chart = rateChart({1, 5'000'000}, {50'000'000, 2});
    EXPECT_DOUBLE_EQ(chart.scale, 50'000'000);
    EXPECT_DOUBLE_EQ(chart.first[1], 0.1);
    EXPECT_DOUBLE_EQ(chart.second[0], 1.0);
    // The scale does not go below 1. Scaled by its own peak, a lone 0.5 would fill the chart
    // instead of standing at half height.
    EXPECT_DOUBLE_EQ(rateChart({0.5}, {}).first[0], 0.5);
    std::vector<NetworkInterfaceInfo> all(6);
    for (int i = 0; i < 6; ++i) {
        all[i].id = "if" + std::to_string(i);
        all[i].isActive = i != 0;
        all[i].counted = i != 2; // a tunnel: its traffic shows on the link beneath it
    }
    // Of six links, if0 is inactive and if2 is not counted. Four remain and the list stops at
    // three, so if5 falls off the end.
    const auto shown = activeInterfaces(all);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].id, "if1");
    EXPECT_EQ(shown[1].id, "if3");
    NetworkInterfaceInfo i;
    i.ipv6 = "fe80::1";
    EXPECT_EQ(interfaceAddress(i), "fe80::1");
    i.ipv4 = "10.0.0.2";
    // Once both addresses are known the IPv4 one is shown; the IPv6 address is the fallback.
    EXPECT_EQ(interfaceAddress(i), "10.0.0.2");

    std::vector<StorageHealth> vols(4);
    vols[0] = {"/", "系统", "", {100, 0, 0}, DriveHealth::normal, std::nullopt, true};
    vols[1] = {"/mnt/usb", "USB", "", {100, 0, 0}, DriveHealth::external, std::nullopt, false};
    vols[2] = {"/data", "数据", "", {100, 50, 50}, DriveHealth::warning, true, true};
    vols[3] = {"/mnt/b", "Backup", "", {100, 10, 10}, DriveHealth::normal, std::nullopt, false};
    // Four volumes give three rows, and internal volumes, those with the last flag set, move ahead
    // of external ones: "/data" is third in the input and second in the result.
    const auto v = shownVolumes(vols);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1].id, "/data");
    // The badge needs both a normal health state and an internal volume. "/data" fails on its
    // warning, and Backup fails although its state is normal.
    EXPECT_TRUE(smartBadge(vols[0]));
    EXPECT_FALSE(smartBadge(vols[2]));
    EXPECT_FALSE(smartBadge(vols[3]));
    // "/data" does report TRIM, but its value must not stand in for the first internal volume's
    // missing one.
    EXPECT_FALSE(trimValue(vols)); // the first internal volume reports none
    // A reported "off" is a value of its own and is shown as text, unlike no report at all.
    vols[0].trimEnabled = false;
    EXPECT_STREQ(*trimValue(vols), "未启用");
}

// Each panel's header chip names the panel's own subject, never the processor on every panel.
TEST(PanelDataTest, EachPanelsChipNamesItsOwnSubject) {
    // Each source carries a different text, so a chip that takes the wrong one cannot match by
    // accident.
    MachineInfo m;
    m.model = "ThinkPad T14";
    m.chip = "AMD Ryzen 7 PRO 7840U";
    m.memory = "32 GB";
    const std::optional<MachineInfo> machine = m, noMachine;
    const std::optional<GPUInfo> gpu = GPUInfo{.name = "Radeon 780M"}, noGpu;
    using K = NetworkInterfaceInfo::Kind;
    // The inactive link comes first, so a chip that simply took the front of the list would name
    // the wrong one.
    const std::vector<NetworkInterfaceInfo> links = {iface("docker0", "docker0", K::other, false, {}, {}, 0, 0),
                                                     iface("wlp2s0", "Wi-Fi (wlp2s0)", K::wifi, true, "192.0.2.4", {}, 0, 0)},
                                            noLinks;
    // The external volume stands before the root for the same reason. usbOnly copies an element of
    // volumes, which works because the names in one declaration are initialised from left to
    // right.
    const std::vector<StorageHealth> volumes =
                                         {{"/mnt/usb", "USB", "SanDisk", {100, 0, 0}, DriveHealth::external, std::nullopt, false},
                                          {"/", "系统", "SAMSUNG MZVL21T0", {100, 0, 0}, DriveHealth::normal, true, true}},
                                     usbOnly = {volumes[0]},
                                     unnamedRoot = {{"/", "系统", "", {100, 0, 0}, DriveHealth::normal, true, true}};
    struct Case {
        const char* name;
        std::optional<MenuMetric> metric;
        PanelSubjects subjects;
        std::optional<std::string> chip;
    };
    const Case cases[] = {
        {"overview", std::nullopt, {machine, gpu, links, volumes}, "ThinkPad T14"},
        {"processor", MenuMetric::cpu, {machine, gpu, links, volumes}, "AMD Ryzen 7 PRO 7840U"},
        {"memory", MenuMetric::memory, {machine, gpu, links, volumes}, "32 GB"},
        {"network: the first active link", MenuMetric::network, {machine, gpu, links, volumes}, "Wi-Fi (wlp2s0)"},
        {"network without a link", MenuMetric::network, {machine, gpu, noLinks, volumes}, std::nullopt},
        {"disk: the root volume's drive", MenuMetric::disk, {machine, gpu, links, volumes}, "SAMSUNG MZVL21T0"},
        {"disk: the volume's name without a drive model", MenuMetric::disk, {machine, gpu, links, unnamedRoot}, "系统"},
        {"disk with only an external volume", MenuMetric::disk, {machine, gpu, links, usbOnly}, std::nullopt},
        {"gpu", MenuMetric::gpu, {machine, gpu, links, volumes}, "Radeon 780M"},
        {"gpu unknown", MenuMetric::gpu, {machine, noGpu, links, volumes}, std::nullopt},
        {"temperatures have no one subject", MenuMetric::temperature, {machine, gpu, links, volumes}, std::nullopt},
        {"processor before the machine is read", MenuMetric::cpu, {noMachine, gpu, links, volumes}, std::nullopt},
    };
    // The cases run through one loop, so the case name is printed with a failure to tell which
    // chip was wrong.
    for (const auto& c : cases) EXPECT_EQ(panelSubject(c.metric, c.subjects), c.chip) << c.name;
}

TEST(PanelDataTest, Temperatures) {
    // A half rounds up here, 64.5 to 65. The sensor rows use sensorDegrees, which turns the same
    // value into "64°", so the two formatters are not interchangeable.
    EXPECT_EQ(heroDegrees(64.5), "65°");
    EXPECT_EQ(heroDegrees(69.6), "70°");
    EXPECT_EQ(heroDegrees(std::nan("")), "—"); // a missing reading, never "0°"
    // The colour goes by the reading and not by the text: 69.6 is shown as "70°" yet keeps the
    // plain colour, and the warning starts at exactly 70.0.
    EXPECT_EQ(temperatureColor(69.6), OColor::textPrimary);
    EXPECT_EQ(temperatureColor(70.0), OColor::warning);
    EXPECT_EQ(temperatureColor(85.0), OColor::danger);
    // Readings outside the bar's range are held at its ends, so no sensor draws a negative or
    // overlong bar.
    EXPECT_DOUBLE_EQ(sensorBarFraction(10), 0);
    EXPECT_DOUBLE_EQ(sensorBarFraction(105), 1);
    EXPECT_DOUBLE_EQ(sensorBarFraction(62.5), 0.5);
    // The words "Temp Sensor", with "MTR" before them if present, become "#" and whatever number
    // follows is kept. A name without a number ends in a bare "#", and a name without those words
    // passes unchanged.
    const std::pair<std::string, std::string> names[] = {{"PMU tdie1", "PMU tdie1"},
                                                         {"GPU MTR Temp Sensor1", "GPU #1"},
                                                         {"NAND Temp Sensor", "NAND #"},
                                                         {"Temp Sensor3", "#3"},
                                                         {"SOC MTR Temp Sensor0", "SOC #0"}};
    for (const auto& [raw, shown] : names) EXPECT_EQ(sensorDisplayName(raw), shown);
    using C = TempReading::Category;
    const std::vector<TempReading> r{{"a", "A", 50, C::cpu}, {"b", "B", 61, C::ssd}, {"c", "C", 50, C::ssd}};
    // "a" and "c" are both at 50, so their input order has to survive the sort; otherwise equal
    // rows could swap places from one tick to the next.
    const auto sorted = sortedSensors(r);
    EXPECT_EQ(sorted[0].id, "b");
    EXPECT_EQ(sorted[1].id, "a");
    EXPECT_EQ(sorted[2].id, "c");
    // (61 + 50) / 2 = 55.5. A category without readings gives no value instead of 0, as the next
    // line checks.
    EXPECT_DOUBLE_EQ(*avgTemp(r, C::ssd), 55.5);
    EXPECT_FALSE(avgTemp(r, C::gpu));
    const ThermalChip serious = thermalChip(ThermalLevel::serious);
    EXPECT_STREQ(serious.text, "偏热");
    EXPECT_STREQ(serious.symbol, "thermometer.high");
    EXPECT_EQ(serious.color, OColor::warning);
    FanInfo fan{0, 2500, 2000, 1000, 4000};
    // Speed is placed between the fan's lowest and highest, not measured from zero: (2500 - 1000)
    // / (4000 - 1000) = 0.5, and the target is (2000 - 1000) / 3000.
    EXPECT_DOUBLE_EQ(fan.fraction(), 0.5);
    EXPECT_NEAR(*fan.targetFraction(), 1.0 / 3, 1e-12);
    EXPECT_EQ(gpuName(std::nullopt), "GPU");
}

TEST(PanelDataTest, OverviewCards) {
    SystemSnapshot s;
    s.cpuUsage = 0.994;
    s.memoryPressure = 4;
    // A total of zero stands for memory not read yet; the card has to show "0%" instead of
    // dividing by it.
    s.memoryTotal = 0;
    const auto cards = overviewCards(s);
    ASSERT_EQ(cards.size(), 5u); // no GPU, no battery
    EXPECT_EQ(cards[0].trailing, "99%");
    EXPECT_EQ(cards[1].trailing, "0%");
    // Pressure is a level and not a measured share, so its bar gets a set length per level: 0.9
    // for level 4, and 0 when the level is unknown.
    EXPECT_DOUBLE_EQ(cards[1].rows[1].fraction, 0.9);
    EXPECT_EQ(cards[1].rows[1].color, OColor::danger);
    EXPECT_EQ(cards[1].rows[2].value, "危险");
    EXPECT_EQ(cards[4].rows.size(), 1u);       // the thermal badge alone
    EXPECT_EQ(cards[4].rows[0].value, "未知"); // no thermal source: unknown, never "正常"
    s.thermal = ThermalLevel::nominal;
    EXPECT_EQ(overviewCards(s)[4].rows[0].value, "正常");
    // Cleared again so that the second half of the test sets the thermal state itself.
    s.thermal.reset();

    s.gpuUsage = 0.5;
    s.gpuTemp = 55.5;
    // Zero means different things below: a processor temperature of 0 gets no row, while a fan at
    // 0 is standing still and keeps its "0 RPM" row.
    s.cpuTemp = 0;
    s.fanRPM = 0;
    s.batteryPercent = 15;
    s.thermal = ThermalLevel::critical;
    const auto more = overviewCards(s);
    // The GPU card goes in at index 2 and moves the cooling card from 4 to 5; the battery card
    // comes last.
    ASSERT_EQ(more.size(), 7u);
    EXPECT_EQ(more[2].title, "GPU");
    EXPECT_EQ(more[2].rows[1].value, "56°C");
    const auto& cooling = more[5];
    ASSERT_EQ(cooling.rows.size(), 3u); // GPU temperature, fan, thermal state
    EXPECT_EQ(cooling.rows[1].value, "0 RPM");
    EXPECT_EQ(cooling.rows[2].color, OColor::danger);
    EXPECT_EQ(more[6].tint, OColor::danger);
    EXPECT_EQ(more[6].symbol, "battery.25");
    // The symbol is the nearest quarter, so the steps lie halfway between quarters: 12 / 25 = 0.48
    // rounds to empty and 13 / 25 = 0.52 rounds to the first quarter. The pairs stand on both
    // sides of each step.
    const std::pair<int, const char*> symbols[] = {{12, "battery.0"},  {13, "battery.25"}, {37, "battery.25"},
                                                   {38, "battery.50"}, {62, "battery.50"}, {63, "battery.75"},
                                                   {87, "battery.75"}, {88, "battery.100"}};
    for (const auto& [p, name] : symbols) EXPECT_STREQ(batterySymbol(p, false), name);
    // Charging overrides the level: even 5 % shows the full battery with a bolt.
    EXPECT_STREQ(batterySymbol(5, true), "battery.100.bolt");
    EXPECT_EQ(batteryColor(16), OColor::warning);
    EXPECT_EQ(batteryColor(31), OColor::success);
    // The track is 108 points wide and the bar is never shorter than 3, so an empty or missing
    // value still leaves a visible stub. 0.5 gives 54, and 1.5 is held at the full track.
    EXPECT_DOUBLE_EQ(overviewBarWidth(0), 3);
    EXPECT_DOUBLE_EQ(overviewBarWidth(std::numeric_limits<double>::quiet_NaN()), 3);
    EXPECT_DOUBLE_EQ(overviewBarWidth(0.5), 54);
    EXPECT_DOUBLE_EQ(overviewBarWidth(1.5), 108);
}

// What the machine does not provide reads as unknown in every language, never as a normal state.
TEST(PanelDataTest, UnknownStatesNeverReadNormal) {
    SystemSnapshot s; // no pressure source, no thermal source
    EXPECT_FALSE(s.memoryPressure);
    EXPECT_FALSE(s.thermal);
    EXPECT_STREQ(thermalChip(std::nullopt).text, "未知");
    EXPECT_EQ(thermalChip(std::nullopt).color, OColor::textSecondary);
    EXPECT_EQ(pressureLevelColor(std::nullopt), OColor::textSecondary);
    EXPECT_NE(pressureColors(std::nullopt).front(), OColor::success);
    for (const OLang lang : OLang::allCases()) {
        if (lang == OLang::system) continue;
        // Card texts are translated as the cards are built, so the language has to be set first
        // and the cards made anew for each one.
        OLocale::setCurrent(lang);
        const auto cards = overviewCards(s);
        const auto& memory = cards[1];
        // The last card is the cooling card only because this snapshot has no battery; with one,
        // the battery card would stand there.
        const auto& cooling = cards.back();
        SCOPED_TRACE(std::string(lang.rawValue()));
        EXPECT_EQ(memory.rows[2].value, oLoc("未知"));
        // Comparing with the translated "unknown" is not enough: a language that used one word for
        // both states would pass that check and still mislead.
        EXPECT_NE(memory.rows[2].value, oLoc("正常"));
        EXPECT_DOUBLE_EQ(memory.rows[1].fraction, 0.0);
        EXPECT_EQ(cooling.rows.back().value, oLoc("未知"));
        EXPECT_NE(cooling.rows.back().value, oLoc("正常"));
    }
    // The language is shared by the whole process. Failed EXPECT checks do not leave the loop, so
    // this line is still reached after them.
    OLocale::setCurrent(OLang::system);
}

// "可用" is MemAvailable as free(1) shows it, not total minus the counted kinds.
TEST(PanelDataTest, AvailableMemoryIsMemAvailable) {
    SystemSnapshot s;
    s.memoryTotal = 16'000;
    s.memoryApp = 3'000;
    s.memoryWired = 1'000;
    // The counted kinds leave 16,000 - 6,000 = 10,000, chosen apart from the reported 9,000 so
    // that the two ways of getting the figure cannot be confused.
    s.memoryCached = 2'000;
    EXPECT_FALSE(availableMemory(s)); // the kernel did not say
    s.memoryAvailable = 9'000;
    EXPECT_EQ(availableMemory(s), 9'000);
}

// Sensor rows: warmest first, a sensor without a value last with "—".
TEST(PanelDataTest, MissingTemperaturesShowADashAndSortLast) {
    using C = TempReading::Category;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The input mixes the hard cases: a NaN, which has no order against any number, an infinity,
    // which would otherwise rank as the warmest, and two equal readings whose order must hold.
    const std::vector<TempReading> readings{{"a", "a", nan, C::cpu},
                                            {"b", "b", 41.0, C::cpu},
                                            {"c", "c", 64.5, C::cpu},
                                            {"d", "d", inf, C::other},
                                            {"e", "e", 41.0, C::cpu}};
    std::vector<std::string> order;
    for (const auto& r : sortedSensors(readings)) order.push_back(r.id);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "e", "a", "d"}));
    // Halves go to the even neighbour here: 64.5 becomes 64 and 65.5 becomes 66. Anything that is
    // not a finite number shows the dash.
    const std::pair<double, const char*> texts[] = {{64.5, "64°"}, {65.5, "66°"}, {nan, "—"}, {inf, "—"}, {-inf, "—"}};
    for (const auto& [celsius, text] : texts) EXPECT_EQ(sensorDegrees(celsius), text) << celsius;
    // Four processor sensors, three with a value: the missing one is left out of both the sum and
    // the count.
    EXPECT_DOUBLE_EQ(*avgTemp(readings, C::cpu), (41.0 + 64.5 + 41.0) / 3);
    // With nothing but missing readings in the category there is no mean, rather than a NaN passed
    // on to the panel.
    EXPECT_FALSE(avgTemp({{"x", "x", nan, C::ssd}}, C::ssd));
}

// Searches all descendants for an exact object name and gives null when there is none. The root
// itself is not looked at. Object names are therefore part of what the tests rely on.
template <class W>
W* findNamed(QWidget* root, const char* name) {
    return root->findChild<W*>(QString::fromUtf8(name));
}

// Gathers the text of plain labels first and of rolling figures after them, so the list is not in
// screen order. Checks on it ask for a whole label text, not for part of one.
QStringList labelTexts(QWidget* root) {
    QStringList out;
    for (auto* l : root->findChildren<OLabel*>()) out << l->text();
    for (auto* f : root->findChildren<RollingFigure*>()) out << f->text();
    return out;
}

// Counts the widgets given a parent anywhere in the application while it lives (each one's
// parent hears of it): a body built and thrown away counts its inner widgets.
class WidgetsMade : public QObject {
public:
    // A filter on the application object sees the events of every object in its thread, so widgets
    // made deep inside a helper are noticed without knowing their parents.
    WidgetsMade() { QCoreApplication::instance()->installEventFilter(this); }
    ~WidgetsMade() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The event arrives while the child may still be under construction, so nothing beyond its
        // being a widget is asked. Moving an existing widget to another parent counts as well.
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child()->isWidgetType()) ++count_;
        // False lets the event go on to its receiver; counting must not change how the widgets
        // behave.
        return false;
    }

private:
    int count_ = 0;
};

// Panels over a fixture machine; rendered in light and dark as artifacts.
class MenuPanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without motion a new value stands at once, so the figures can be checked right after a
        // tick.
        OMotion::setReduceMotion(true);
        auto& m = *fixture.machine;
        auto& s = m.next;
        s.cpuUsage = 0.42;
        s.cpuUser = 0.3;
        s.cpuSystem = 0.12;
        // The number of entries is the number of rings on the processor panel, so changing it
        // changes that panel's shape.
        s.perCore = {0.2, 0.5, 0.8, 0.95, 0.1, 0.3, 0.4, 0.6, 0.7, 0.2};
        s.load1 = 2.1;
        s.load5 = 1.8;
        s.load15 = 1.2;
        s.cpuTemp = 64.5;
        s.gpuTemp = 58.2;
        s.gpuUsage = 0.375;
        s.memoryTotal = 16'000'000'000;
        s.memoryUsed = 11'000'000'000;
        s.memoryApp = 6'000'000'000;
        s.memoryWired = 2'000'000'000;
        s.memoryCompressed = 1'000'000'000;
        s.memoryCached = 3'000'000'000;
        s.memoryPressure = 2;
        s.swapTotal = 4'000'000'000;
        s.swapUsed = 1'000'000'000;
        s.pageIns = 123'456'789;
        s.pageOuts = 9'876'543;
        s.disk = VolumeCapacity(500'000'000'000, 120'000'000'000, 120'000'000'000);
        s.netDownBytesPerSec = 2'500'000;
        s.netUpBytesPerSec = 48'000;
        s.diskReadBytesPerSec = 12'000'000;
        s.diskWriteBytesPerSec = 3'000'000;
        s.batteryPercent = 64;
        s.batteryCharging = true;
        s.fanRPM = 2400;
        s.thermal = ThermalLevel::fair;
        using C = TempReading::Category;
        m.detail.temperatures = {{"k1", "Package id 0", 64.5, C::cpu},
                                 {"n1", "NAND Temp Sensor", 44.6, C::ssd},
                                 {"n2", "Composite", 47.2, C::ssd},
                                 {"g1", "GPU MTR Temp Sensor1", 58.2, C::gpu},
                                 {"b1", "Battery", 31.0, C::battery}};
        m.detail.fans = {{0, 2500, 2000, 1000, 4000}, {1, 1800, std::nullopt, std::nullopt, std::nullopt}};
        using K = NetworkInterfaceInfo::Kind;
        m.detail.interfaces = {iface("wlan0", "Wi-Fi", K::wifi, true, "192.168.1.23", {}, 2'400'000, 45'000),
                               iface("enp3s0", "Ethernet (enp3s0)", K::ethernet, true, {}, "fd00::1234:5678", 0, 0)};
        // Gives the snapshot the rates of the same links the detail lists, as the network panel
        // takes its rows' rates from the snapshot.
        test::readRates(s, m.detail.interfaces);
        m.detail.storage = {
            {"/", "系统磁盘", "NVMe", {500'000'000'000, 120'000'000'000, 120'000'000'000}, DriveHealth::normal, true, true},
            {"/media/usb",
             "U 盘",
             "",
             {64'000'000'000, 10'000'000'000, 10'000'000'000},
             DriveHealth::external,
             std::nullopt,
             false}};
        m.detail.gpu = GPUInfo{"AMD Radeon RX 6600", 28, 37.5, 2'100'000'000};
        // The machine has to be filled before this line: the model reads it once as it starts, and
        // panels built without a tick show that reading.
        model = fixture.makeModel();
    }
    void TearDown() override {
        // Both settings are shared by the whole process, and a clock left pinned would freeze the
        // motion of later tests.
        OMotion::setReduceMotion(false);
        OFrameClock::pin(std::nullopt);
    }
    // Reads first and then changes the machine, so the values set in one round are seen by the
    // next. With tick(4) the model reads totals of 0.42, 0.30, 0.35 and 0.40; the last gives a
    // user share of 0.40 - 0.12 = 0.28. Values set by a test before tick() are therefore read in
    // its first round.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            model->refreshMetrics();
            fixture.runDetailJobs();
            fixture.machine->next.netDownBytesPerSec *= 1.3;
            // user and system add up to the total, as the sampler's shares do
            fixture.machine->next.cpuUsage = 0.3 + 0.05 * i;
            fixture.machine->next.cpuUser = fixture.machine->next.cpuUsage - fixture.machine->next.cpuSystem;
        }
    }
    // Draws the panel into an image in both colour schemes and writes the files. No pixel is
    // compared; the check is that saving works.
    void render(QWidget& panel, const QString& name) {
        const QString out = ovra::test::artifactsDir();
        for (bool dark : {false, true}) {
            panel.setProperty(OAppearance::schemeProperty, dark ? "dark" : "light");
            // The scheme is set as a property first, so that polishing and the size that follows
            // already belong to it.
            panel.ensurePolished();
            panel.adjustSize();
            // Twice the pixels with a ratio of 2: the panel still draws in its own coordinates,
            // but at double sharpness.
            QImage image(panel.size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            // Drawing the children alone leaves out the panel's own background, so the surface
            // colour is laid down beforehand.
            image.fill(OColor::surface.resolve(dark));
            panel.render(&image, {}, {}, QWidget::DrawChildren);
            // ASSERT leaves just this function; the calling test goes on after a failed save.
            ASSERT_TRUE(image.save(QDir(out).filePath(name + (dark ? "-dark.png" : "-light.png"))));
        }
    }

    // Members are destroyed in reverse order, so the model goes before the fixture that made it.
    test::AppModelFixture fixture;
    std::unique_ptr<AppModel> model;
    int opened = 0, quits = 0;
    // The callbacks count into this test object, so a panel that uses them must not outlive the
    // test.
    PanelActions actions() {
        return {.openMonitor = [this] { ++opened; }, .quit = [this] { ++quits; }};
    }
};

TEST_F(MenuPanelsTest, BodyFollowsTheTicksAndTheFooterActs) {
    MenuMetricPanel panel(*model, MenuMetric::cpu, actions());
    EXPECT_EQ(panel.width(), 320);
    EXPECT_TRUE(findNamed<QWidget>(&panel, "openMonitor"));
    EXPECT_FALSE(findNamed<QWidget>(&panel, "loading")); // the model ticks once as it starts
    // The address is kept, not the content: a rebuilt body could look the same and would still
    // fail the comparison after the tick.
    QWidget* first = panel.body();
    tick();
    EXPECT_EQ(panel.body(), first) << "a tick of the same shape keeps the body";
    EXPECT_TRUE(findNamed<QWidget>(panel.body(), "perCoreRings"));
    findNamed<QAbstractButton>(&panel, "openMonitor")->click();
    findNamed<QAbstractButton>(&panel, "quit")->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quits, 1);
}

// A tick that keeps a panel's shape gives the widgets on screen their new values: the same
// objects show new figures, and no widget is made anywhere for it (not even one thrown away).
// A tick that changes the shape (a section comes or goes, a count changes) builds the body anew.
TEST_F(MenuPanelsTest, TicksUpdateTheWidgetsInPlaceUntilTheShapeChanges) {
    tick();
    using Change = std::function<void(test::FakeMonitorSources&)>;
    using Check = std::function<bool(QWidget*)>;
    // Makes a check out of a text, so that the table below can hold it next to plain lambdas of
    // the same type.
    const auto shows = [](const char* text) {
        return Check([t = QString::fromUtf8(text)](QWidget* w) { return labelTexts(w).contains(t); });
    };
    const auto showsNot = [](const char* text) {
        return Check([t = QString::fromUtf8(text)](QWidget* w) { return !labelTexts(w).contains(t); });
    };
    const auto named = [](const char* name, bool present) {
        return Check([name, present](QWidget* w) { return (findNamed<QWidget>(w, name) != nullptr) == present; });
    };
    // Gives null when there are no cards, since value() does not run past the end of an empty
    // list.
    const auto firstCard = [](QWidget* w) { return w->findChildren<OverviewCardView*>().value(0); };
    struct Case {
        const char* name;
        std::optional<MenuMetric> metric; // none: the overview
        Change values;                    // new figures, the same shape
        Check showsValues;
        Change shape;
        Check showsShape;
    };
    // Each row pairs a change of figures alone with one that adds or removes something: a ring, a
    // bar, a link, a section or a card. Both come with a check that holds only after that change.
    const Case cases[] = {
        {"cpu", MenuMetric::cpu, [](auto& m) { m.next.load1 = 3.5; }, shows("3.50  1.80  1.20"),
         [](auto& m) { m.next.perCore.resize(6); },
         [](QWidget* w) { return findNamed<QWidget>(w, "perCoreRings")->findChildren<OMiniRing*>().size() == 6; }},
        {"memory", MenuMetric::memory, [](auto& m) { m.next.memoryUsed = 12'500'000'000; },
         Check([](QWidget* w) { return labelTexts(w).contains(QString::fromStdString(formattedMemory(12'500'000'000))); }),
         [](auto& m) { m.next.swapTotal = 0; }, named("swapBar", false)},
        {"network", MenuMetric::network, [](auto& m) { m.detail.interfaces[0].ipv4 = "192.168.1.77"; }, shows("192.168.1.77"),
         [](auto& m) { m.detail.interfaces.pop_back(); }, showsNot("Ethernet (enp3s0)")},
        {"temperature", MenuMetric::temperature, [](auto& m) { m.next.cpuTemp = 71.2; }, shows("71°"),
         [](auto& m) { m.detail.fans.clear(); }, showsNot("风扇")},
        {"gpu", MenuMetric::gpu, [](auto& m) { m.next.gpuUsage = 0.5; }, shows("50%"), [](auto& m) { m.next.gpuUsage.reset(); },
         named("gpuUnavailable", true)},
        {"disk", MenuMetric::disk, [](auto& m) { m.detail.storage[1].name = "备份盘"; }, shows("备份盘"),
         [](auto& m) { m.detail.storage.pop_back(); }, showsNot("备份盘")},
        {"overview", std::nullopt, [](auto& m) { m.next.cpuUser = 0.25; },
         Check([firstCard](QWidget* w) { return firstCard(w)->shownFraction(0) == 0.25; }),
         [](auto& m) { m.next.gpuUsage.reset(); }, [](QWidget* w) { return w->findChildren<OverviewCardView*>().size() == 6; }},
    };
    // Ticks until the machine's detail was read again, so a change of either kind shows.
    const auto publish = [this](const Change& change) {
        change(*fixture.machine);
        // Not every refresh reads the detail again, so the count of reads tells when it happened.
        // Twelve rounds are the limit, which keeps the loop finite if no read comes.
        const int reads = fixture.machine->detailReads;
        for (int i = 0; i < 12 && fixture.machine->detailReads == reads; ++i) {
            model->refreshMetrics();
            fixture.runDetailJobs();
        }
    };
    // Each case changes the machine, so both halves are put back before the next one starts.
    // Otherwise a removed link or volume would be missing for the cases that follow.
    const auto original = fixture.machine->next;
    const auto originalDetail = fixture.machine->detail;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.machine->next = original;
        fixture.machine->detail = originalDetail;
        // An empty change still makes the model read the restored values, so the panel is not
        // built on the previous case's figures.
        publish([](auto&) {});
        std::unique_ptr<QWidget> panel;
        if (c.metric)
            panel = std::make_unique<MenuMetricPanel>(*model, *c.metric, actions());
        else
            panel = std::make_unique<MenuBarView>(*model, actions());
        // Asked afresh at each call, because the panel may hold another body after a tick.
        const auto body = [&] {
            auto* metric = qobject_cast<MenuMetricPanel*>(panel.get());
            return metric ? metric->body() : static_cast<MenuBarView*>(panel.get())->body();
        };
        QWidget* const first = body();
        const auto widgets = panel->findChildren<QWidget*>();
        // The new figure must not be on screen yet; otherwise finding it later would prove
        // nothing.
        EXPECT_FALSE(c.showsValues(first));
        // Counting starts after the panel is built, so its own construction is not included, and
        // the count is read before the change of shape that does make widgets.
        WidgetsMade made;
        publish(c.values);
        EXPECT_EQ(made.count(), 0) << "widgets made by ticks of the same shape";
        EXPECT_EQ(body(), first);
        // The lists hold addresses, so they match only if each widget survived and none was moved.
        EXPECT_EQ(panel->findChildren<QWidget*>(), widgets) << "the same widgets, in the same order";
        EXPECT_TRUE(c.showsValues(first));
        EXPECT_FALSE(c.showsShape(first));
        publish(c.shape);
        // From here the old body is compared by address alone; its content is looked up in the
        // current one.
        EXPECT_NE(body(), first);
        EXPECT_TRUE(c.showsShape(body()));
    }
}

TEST_F(MenuPanelsTest, EveryMetricPanelShowsItsFigures) {
    // Kept in a variable for the whole test: the watch is tied to this handle, and the panels
    // below are built without being shown.
    const auto processes = model->watchProcesses(); // as while a panel that lists them shows
    tick(4);
    struct Case {
        MenuMetric metric;
        const char* name;
        QStringList texts;
    };
    // The same readings appear in different forms: 64.5 is "64°C" on the processor panel and "65°"
    // as the large temperature figure. "46°" is the mean of the two drive sensors, (44.6 + 47.2) /
    // 2 = 45.9, and "38%" is a GPU share of 0.375.
    const Case cases[] = {
        {MenuMetric::cpu, "menubar-panel-cpu", {"处理器", "用户", "28%", "12%", "2.10  1.80  1.20", "64°C", "GPU", "已运行"}},
        {MenuMetric::memory, "menubar-panel-memory", {"内存", "警告", "应用内存", "可用", "交换区", "换入分页"}},
        {MenuMetric::network,
         "menubar-panel-network",
         {"网络", "下载", "上传", "峰值", "本次累计", "Wi-Fi", "192.168.1.23", "fd00::1234:5678"}},
        {MenuMetric::temperature,
         "menubar-panel-temperature",
         {"温度", "处理器", "65°", "GPU", "固态硬盘", "46°", "NAND #", "风扇 1", "2500 转"}},
        {MenuMetric::gpu, "menubar-panel-gpu", {"AMD Radeon RX 6600", "28 核心", "显存占用", "利用率", "38%", "58°"}},
        {MenuMetric::disk,
         "menubar-panel-disk",
         {"磁盘", "读取", "写入", "系统磁盘", "U 盘", "固态温度", "46℃", "TRIM", "已启用"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuMetricPanel panel(*model, c.metric, actions());
        const auto texts = labelTexts(&panel);
        for (const auto& t : c.texts)
            EXPECT_TRUE(texts.contains(t)) << t.toStdString() << " in " << texts.join('|').toStdString();
        render(panel, QString::fromUtf8(c.name));
        EXPECT_EQ(panel.width(), 320);
    }
}

// The processor and memory panels list the busiest processes: the process table is read while
// one of them shows, at once as it opens, and not while it is closed or only other panels show.
// (The monitor's first tick, as the model starts, reads them whatever shows.)
TEST_F(MenuPanelsTest, TheProcessPanelsHaveTheProcessesReadWhileShown) {
    tick(2);
    // Two more ticks have passed without adding a reading, as no panel is open.
    EXPECT_EQ(fixture.machine->processReads, 1);
    const auto& monitor = model->monitor();
    // The first row's process of the panel's list ("p0 #<reading>"); none without a list.
    const auto firstRow = [](MenuMetricPanel& panel) {
        // The fake machine puts the number of the reading into the name, so a row tells which
        // reading it came from, and not just that there is one.
        const auto lists = panel.body()->findChildren<ProcessList*>();
        return lists.size() == 1 && !lists[0]->rows().empty() ? lists[0]->rows()[0].name : std::string("none");
    };
    struct Case {
        MenuMetric metric;
        bool lists;
    };
    const Case cases[] = {{MenuMetric::cpu, true},          {MenuMetric::memory, true}, {MenuMetric::network, false},
                          {MenuMetric::temperature, false}, {MenuMetric::gpu, false},   {MenuMetric::disk, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.metric));
        const int reads = fixture.machine->processReads;
        const int per = c.lists ? 1 : 0;
        // The first case goes from reading 1 to 2 on opening and to 4 after two ticks, so the
        // memory panel is built on "p0 #4" and ends at 7. The four panels without a list leave the
        // count at 7.
        const auto row = [&](int reading) { return c.lists ? "p0 #" + std::to_string(reading) : std::string("none"); };
        MenuMetricPanel panel(*model, c.metric, actions());
        // Lets show() run its normal course, with its events, without putting a window on the
        // screen.
        panel.setAttribute(Qt::WA_DontShowOnScreen);
        EXPECT_EQ(monitor.processWatchCount(), 0) << "built, not shown";
        EXPECT_EQ(firstRow(panel), row(reads)) << "the last reading's rows";
        panel.show();
        EXPECT_EQ(monitor.processWatchCount(), per);
        EXPECT_EQ(fixture.machine->processReads, reads + per) << "read as it opens";
        EXPECT_EQ(firstRow(panel), row(reads + per));
        tick(2); // the tray's ticks every 2 s: each reads them while shown
        // One reading on opening and one for each of the two ticks make three; for panels without
        // a list, per is 0 and nothing is added.
        EXPECT_EQ(fixture.machine->processReads, reads + 3 * per);
        EXPECT_EQ(firstRow(panel), row(reads + 3 * per));
        panel.hide();
        EXPECT_EQ(monitor.processWatchCount(), 0);
        // The model keeps ticking after the panel is closed, so this shows that hiding ends the
        // readings and not just the redraws.
        tick(2);
        EXPECT_EQ(fixture.machine->processReads, reads + 3 * per);
    }
}

TEST_F(MenuPanelsTest, RowsComeAndGoWithTheirData) {
    // Everything optional is taken away before the tick and the panels are built after it, so they
    // start from a machine without these sources.
    fixture.machine->next.swapTotal = 0;
    fixture.machine->next.gpuUsage.reset();
    fixture.machine->next.cpuTemp.reset();
    fixture.machine->detail.temperatures.clear();
    fixture.machine->detail.fans.clear();
    fixture.machine->detail.interfaces.clear();
    fixture.machine->detail.storage.clear();
    tick();
    MenuMetricPanel memory(*model, MenuMetric::memory, actions());
    EXPECT_FALSE(findNamed<QWidget>(&memory, "swapBar"));
    MenuMetricPanel cpu(*model, MenuMetric::cpu, actions());
    EXPECT_FALSE(findNamed<QWidget>(&cpu, "gpuSegment"));
    EXPECT_FALSE(findNamed<QWidget>(&cpu, "freqLine"));
    EXPECT_FALSE(labelTexts(&cpu).contains(QStringLiteral("温度")));
    MenuMetricPanel temp(*model, MenuMetric::temperature, actions());
    EXPECT_FALSE(findNamed<QWidget>(&temp, "sensorList"));
    EXPECT_FALSE(labelTexts(&temp).contains(QStringLiteral("风扇")));
    MenuMetricPanel disk(*model, MenuMetric::disk, actions());
    EXPECT_FALSE(findNamed<QWidget>(&disk, "diskChips"));
    MenuBarView overview(*model, actions());
    // A GPU card needs a usage figure, so one of the seven cards is gone. The battery figure was
    // left in place.
    EXPECT_EQ(overview.findChildren<OverviewCardView*>().size(), 6); // no GPU card; the battery stays
}

// The network panel's rows and its total come from one reading of the counters: every tick
// moves both, also between the detail passes that list the links (held back here), and the
// rows of the links the total counts add up to it. A tunnel, whose traffic its physical link
// carries as well, has no row.
TEST_F(MenuPanelsTest, NetworkRowsMoveWithTheTotalOnEveryTick) {
    using K = NetworkInterfaceInfo::Kind;
    auto& m = *fixture.machine;
    m.detail.interfaces = {iface("eth0", "Ethernet (eth0)", K::ethernet, true, "10.0.0.2", {}, 0, 0),
                           iface("wg0", "WireGuard", K::vpn, true, "10.8.0.2", {}, 0, 0),
                           iface("wlan0", "Wi-Fi (wlan0)", K::wifi, true, "192.168.1.23", {}, 0, 0)};
    test::readRates(m.next, m.detail.interfaces);
    model->refreshMetrics();
    // The last detail pass of this test: it publishes the three links, and from here on the detail
    // jobs stay queued.
    fixture.runDetailJobs();
    MenuMetricPanel panel(*model, MenuMetric::network, actions());
    // The texts of the row that shows `name`: its name, address and rate lines.
    const auto row = [&](const char* name) {
        // Goes from the name label up two parents to reach the whole row and reads its texts. An
        // empty list means that no label with this name exists, which is how the tunnel's missing
        // row is checked.
        for (auto* l : panel.findChildren<OLabel*>())
            if (l->text() == QString::fromUtf8(name)) return labelTexts(l->parentWidget()->parentWidget());
        return QStringList();
    };
    const auto down = [](double rate) { return QString::fromStdString("↓ " + compactRate(rate)); };
    const struct {
        // In the second round the total is 12,000 + 4,400 = 16,400; the tunnel's 3,000 must not be
        // added. The last round brings rates back to zero, which rows and total have to follow
        // too.
        double eth, tunnel, wlan;
    } ticks[] = {{12'000, 0, 0}, {12'000, 3'000, 4'400}, {0, 0, 999}, {1'500'000, 900, 250'000}, {0, 0, 0}};
    const int detailReads = m.detailReads;
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.eth);
        // A copy, so the fixture's detail keeps its zero rates. Rates that show up in the rows can
        // then have come only through the snapshot.
        auto links = m.detail.interfaces;
        links[0].downBytesPerSec = t.eth;
        links[1].downBytesPerSec = t.tunnel;
        links[2].downBytesPerSec = t.wlan;
        test::readRates(m.next, links);
        model->refreshMetrics(); // a detail pass may be asked for; none publishes
        EXPECT_TRUE(row("Ethernet (eth0)").contains(down(t.eth))) << row("Ethernet (eth0)").join('|').toStdString();
        EXPECT_TRUE(row("Wi-Fi (wlan0)").contains(down(t.wlan)));
        EXPECT_TRUE(row("WireGuard").isEmpty());
        double rows = 0;
        for (const auto& link : activeInterfaces(model->networkInterfaces())) rows += link.downBytesPerSec;
        // Compared exactly, which works because the rates are whole numbers that a double holds
        // without rounding.
        EXPECT_EQ(rows, model->liveSnapshot()->netDownBytesPerSec);
        EXPECT_TRUE(labelTexts(&panel).contains(QString::fromStdString(formattedRate(t.eth + t.wlan))));
    }
    // Proves that no detail was read during the rounds, so nothing but the refresh moved the rows.
    EXPECT_EQ(m.detailReads, detailReads);
}

TEST_F(MenuPanelsTest, MemoryPanelShowsAvailableAndSwappedBytes) {
    // Chosen unlike any other amount in the fixture, so finding this text can only mean the
    // available figure.
    fixture.machine->next.memoryAvailable = 7'654'321'000;
    fixture.machine->next.pageOuts.reset(); // a kernel that does not count swapped pages
    tick();
    MenuMetricPanel memory(*model, MenuMetric::memory, actions());
    const auto texts = labelTexts(&memory);
    EXPECT_TRUE(texts.contains(QString::fromStdString(formattedMemory(7'654'321'000)))) << texts.join('|').toStdString();
    // The amount set in SetUp is formatted as it stands: the snapshot's paging counters are bytes,
    // not numbers of pages.
    EXPECT_TRUE(texts.contains(QString::fromStdString(formattedBytes(123'456'789)))); // swapped in
    EXPECT_TRUE(texts.contains(QStringLiteral("—")));                                 // swapped out: unknown
    // Total minus the counted kinds (4 GB) must not show as available.
    EXPECT_FALSE(texts.contains(QString::fromStdString(formattedMemory(4'000'000'000))));
}

TEST_F(MenuPanelsTest, WithoutAGpuSourceTheGpuReadsUnavailable) {
    // The GPU has two sources, the usage in the snapshot and the facts in the detail; both are
    // taken away.
    fixture.machine->next.gpuUsage.reset();
    fixture.machine->detail.gpu.reset();
    tick();
    MenuMetricPanel gpu(*model, MenuMetric::gpu, actions());
    const auto texts = labelTexts(&gpu);
    EXPECT_TRUE(findNamed<QWidget>(&gpu, "gpuUnavailable"));
    EXPECT_TRUE(texts.contains(QStringLiteral("GPU")));
    // A zero would claim an idle GPU where there is no reading at all.
    EXPECT_FALSE(texts.contains(QStringLiteral("0%"))) << texts.join('|').toStdString();
    render(gpu, QStringLiteral("menubar-panel-gpu-none"));
}

TEST_F(MenuPanelsTest, CpuPanelUptimeFollowsTheClock) {
    fixture.machine->next.uptime = 3 * 3600 + 12 * 60;
    tick();
    {
        // The inner block ends this panel before the clock moves on. The second panel is built
        // after the next tick, so each text is checked on a freshly built panel.
        MenuMetricPanel cpu(*model, MenuMetric::cpu, actions());
        EXPECT_TRUE(labelTexts(&cpu).contains(QStringLiteral("3 小时 12 分")));
    }
    fixture.machine->next.uptime = 3 * 3600 + 14 * 60;
    tick();
    MenuMetricPanel cpu(*model, MenuMetric::cpu, actions());
    EXPECT_TRUE(labelTexts(&cpu).contains(QStringLiteral("3 小时 14 分"))) << labelTexts(&cpu).join('|').toStdString();
}

// The large rings keep their whole stroke inside the widget that holds them, and a ring's centre
// label stands in its middle.
TEST_F(MenuPanelsTest, LargeRingsKeepTheirStrokeAndCentreTheirLabel) {
    tick(2);
    for (auto metric : {MenuMetric::cpu, MenuMetric::memory, MenuMetric::gpu}) {
        SCOPED_TRACE(static_cast<int>(metric));
        MenuMetricPanel panel(*model, metric, actions());
        panel.show(); // lays the rows out
        int large = 0;
        for (auto* ring : panel.findChildren<OMiniRing*>()) {
            // Leaves out the small per-core rings. The count kept below makes sure that this
            // filter does not skip all of them and pass with nothing checked.
            if (ring->width() < 60) continue;
            ++large;
            // The line is centred on the ring's edge, so half of 7 points lies outside it: 3.5,
            // taken as 4 in whole pixels. A parent smaller than this would cut the stroke.
            const QRect stroke = ring->geometry().adjusted(-4, -4, 4, 4); // half the 7-point line, rounded up
            EXPECT_TRUE(ring->parentWidget()->rect().contains(stroke))
                << "ring at " << ring->x() << "," << ring->y() << " in " << ring->parentWidget()->width() << "x"
                << ring->parentWidget()->height();
            if (auto* centre = ring->center()) {
                // Compared in the ring's own coordinates, hence with rect() and not with the
                // ring's place in its parent.
                EXPECT_EQ(centre->geometry().center(), ring->rect().center());
            }
        }
        // The memory panel has two large rings; the processor and GPU panels have one each.
        EXPECT_EQ(large, metric == MenuMetric::memory ? 2 : 1);
    }
}

// A long translation in the pressure ring's 44-point centre shrinks instead of being cut.
TEST_F(MenuPanelsTest, ThePressureCaptionFitsInEveryLanguage) {
    tick();
    for (OLang lang : {OLang(OLang::ja), OLang(OLang::de), OLang(OLang::ru), OLang(OLang::zhHans)}) {
        // Set before the panel is made, as its texts are translated while it is built; the caption
        // looked up below must come from the same language.
        OLocale::setCurrent(lang);
        MenuMetricPanel panel(*model, MenuMetric::memory, actions());
        // Gives the labels their final widths without showing the panel; the comparison at the end
        // depends on them.
        panel.adjustSize();
        const QString caption = oLoc(QStringLiteral("压力"));
        OLabel* label = nullptr;
        for (auto* l : panel.findChildren<OLabel*>())
            if (l->text() == caption) label = l;
        ASSERT_TRUE(label) << caption.toStdString();
        // A label narrower than its minimum hint would cut the text, so the hint has to fit the
        // width it was given.
        EXPECT_LE(label->minimumSizeHint().width(), label->width()) << caption.toStdString();
    }
}

TEST_F(MenuPanelsTest, OverviewPanel) {
    tick(3);
    MenuBarView panel(*model, actions());
    EXPECT_EQ(panel.width(), 300);
    const auto cards = panel.findChildren<OverviewCardView*>();
    // The fixture has both a GPU and a battery, hence all seven cards, with the battery last.
    ASSERT_EQ(cards.size(), 7);
    // The battery stands at 64 %, but charging decides the symbol.
    EXPECT_EQ(cards[6]->card().symbol, "battery.100.bolt");
    EXPECT_EQ(cards[6]->card().rows[1].value, "充电中");
    render(panel, QStringLiteral("menubar-panel-overview"));
    findNamed<QAbstractButton>(&panel, "openMonitor")->click();
    EXPECT_EQ(opened, 1);
}

// Between two ticks the overview's bars glide to their new fractions and a temperature figure
// rolls its digits, on the frame clock; only a shown panel keeps redrawing for it.
TEST_F(MenuPanelsTest, BarsGlideAndFiguresRollBetweenTicksWhileShown) {
    OMotion::setReduceMotion(false);
    // With the clock pinned, time passes only where the test moves it, so each point of the glide
    // can be checked exactly.
    OFrameClock::pin(50);
    tick();
    MenuBarView overview(*model, actions());
    MenuMetricPanel temperature(*model, MenuMetric::temperature, actions());
    overview.show();
    temperature.show();
    // Looks the card up again at each call, so it also holds if the body was replaced in between.
    const auto userBar = [&] { return overview.body()->findChildren<OverviewCardView*>().value(0)->shownFraction(0); };
    const double before = userBar();
    EXPECT_DOUBLE_EQ(before, 0.3);
    // The first value has nothing to glide from and stands at once, so no frames are asked for.
    EXPECT_FALSE(overview.ticker()->running());

    fixture.machine->next.cpuUser = 0.7;
    fixture.machine->next.cpuTemp = 71.2;
    model->refreshMetrics();
    EXPECT_DOUBLE_EQ(userBar(), 0.3) << "the new card starts where the old one stood";
    EXPECT_TRUE(overview.ticker()->running());
    EXPECT_TRUE(temperature.ticker()->running());
    // A figure's motion is found by its caption, which is why the translated text serves as the
    // key.
    const auto figure = [&](double at) { return temperature.motion().figure(std::string(oLoc("处理器")), {}, at); };
    EXPECT_EQ(figure(50), digitRoll(QStringLiteral("65°"), QStringLiteral("71°"), 0));
    // A quarter of a second into the move: the way from 0.3 to 0.7 is 0.4, and the curve says how
    // much of it is done. The figure rolls over the same time on its own curve.
    OFrameClock::pin(50.25);
    EXPECT_NEAR(userBar(), 0.3 + 0.4 * PanelMotionCurves::barFill.value(0.25), 1e-9);
    EXPECT_EQ(figure(50.25), digitRoll(QStringLiteral("65°"), QStringLiteral("71°"), PanelMotionCurves::digitRoll.value(0.25)));
    OFrameClock::pin(50.5);
    EXPECT_DOUBLE_EQ(userBar(), 0.7);
    // Once settled, the old text is forgotten: both sides of the roll are "71°" and its progress
    // is 1.
    EXPECT_EQ(figure(50.5), digitRoll(QStringLiteral("71°"), QStringLiteral("71°"), 1));
    EXPECT_FALSE(overview.motion().animating(50.5));

    // A hidden panel starts no redraws; with reduce motion the new value stands at once.
    overview.hide();
    // The model goes on reading while the panel is hidden; the change must not start the ticker,
    // since nobody would see the frames.
    fixture.machine->next.cpuUser = 0.1;
    model->refreshMetrics();
    EXPECT_FALSE(overview.ticker()->running());
    overview.show();
    // Switched on while the panel is shown, so the next change has a visible panel and still needs
    // no frames.
    OMotion::setReduceMotion(true);
    fixture.machine->next.cpuUser = 0.5;
    model->refreshMetrics();
    EXPECT_DOUBLE_EQ(userBar(), 0.5);
    EXPECT_FALSE(overview.ticker()->running());
}

// The panel's frames are paced by how far its bars move: a change worth less than half a device
// pixel on the track waits for the glide's end, a larger one takes the next display frame.
// The two lines of a rate chart morph together: one timer wakes for the frames of both, and
// each wake-up repaints both lines in one pass, the same number of wake-ups as one line takes.
TEST(DualChartTest, BothLinesMorphOnOneTimersFrames) {
    OMotion::setReduceMotion(false);
    OFrameClock::pin(100);
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(300, 48);
    // Made without a parent and handed to the host on the next line, which then owns it and
    // deletes it.
    auto* chart = new PanelBuilders::DualChart({{0.2, 0.3, 0.4}, {0.1, 0.1, 0.2}});
    chart->setParent(&host);
    chart->setGeometry(0, 0, 300, 48);
    host.show();
    // Lets the first paints happen before the filters go in, so that they are not counted as
    // frames of the morph.
    QCoreApplication::processEvents();
    struct Paints : QObject {
        int first = 0, second = 0;
        QObject* a;
        QObject* b;
        Paints(QObject* a, QObject* b) : a(a), b(b) {}
        bool eventFilter(QObject* o, QEvent* e) override {
            // Counts paint events per line by their receiver. The event is passed on, so the lines
            // still draw.
            if (e->type() == QEvent::Paint) ++(o == a ? first : second);
            return false;
        }
    } paints(chart->first(), chart->second());
    chart->first()->installEventFilter(&paints);
    chart->second()->installEventFilter(&paints);
    // Each case morphs from where the last left it, settled in between.
    const struct {
        std::vector<double> first, second;
    } cases[] = {
        {{0.9, 0.1, 0.8}, {0.7, 0.0, 0.6}},   // both far: every step of the grid
        {{0.9, 0.1, 0.8}, {0.1, 0.9, 0.2}},   // the second alone
        {{0.5, 0.5, 0.5}, {0.12, 0.88, 0.2}}, // the first far, the second a pixel
    };
    double t = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first[0] << " " << c.second[0]);
        // Starts well after the last frame of the previous case, so no earlier morph is still
        // running. The clock is pinned before the data is set because the morph begins at that
        // moment.
        t += 5;
        OFrameClock::pin(t);
        chart->setData({c.first, c.second});
        // Each timer's due time, as a timer set at `t` for nextWakeMs would fire.
        std::map<OTicker*, double> due;
        // Collects whatever tickers the chart has anywhere below it, so a second one would show up
        // as a second entry.
        for (OTicker* ticker : chart->findChildren<OTicker*>())
            if (ticker->running()) due[ticker] = t + ticker->nextWakeMs() / 1000.0;
        EXPECT_EQ(due.size(), 1u) << "one timer for both lines";
        int wakeUps = 0;
        // Plays the event loop by hand: take the earliest timer, move the clock to its due time
        // and fire it. The limit of 100 ends the loop if a ticker never stops.
        while (!due.empty() && wakeUps < 100) {
            auto next = std::min_element(due.begin(), due.end(), [](auto& x, auto& y) { return x.second < y.second; });
            OTicker* ticker = next->first;
            t = next->second;
            OFrameClock::pin(t);
            const int first = paints.first, second = paints.second;
            ticker->tick();
            // A repaint is only asked for by the tick and delivered later as an event, so both
            // queues are emptied before the paints are counted.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            ++wakeUps;
            // Both lines are painted once per wake-up, also in the cases where one of them hardly
            // moves or does not move at all.
            EXPECT_EQ(paints.first - first, 1) << "wake-up " << wakeUps;
            EXPECT_EQ(paints.second - second, 1) << "wake-up " << wakeUps;
            // A ticker that still runs gets its next due time from the current moment; a stopped
            // one leaves the map, and an empty map ends the morph.
            if (ticker->running())
                next->second = t + ticker->nextWakeMs() / 1000.0;
            else
                due.erase(next);
        }
        // The morph's 0.95 s on the 50 ms grid: 19 frames, the last its end.
        EXPECT_LE(wakeUps, 20);
        EXPECT_GE(wakeUps, 2);
    }
    // There is no fixture to clean up after this test, so it hands the shared clock back itself.
    OFrameClock::pin(std::nullopt);
    OMotion::setReduceMotion(true);
}

// The bar's track is 108 points wide. From 0.3 to 0.301 the bar moves about 0.1 point, so the
// single frame comes when the glide ends, 400 ms later. From 0.3 to 0.6 it moves 32.4 points and
// asks for the next display frame after 16 ms.
TEST_F(MenuPanelsTest, APanelTakesAFrameOnlyForAVisibleMove) {
    OMotion::setReduceMotion(false);
    OFrameClock::pin(50);
    tick();
    MenuBarView overview(*model, actions());
    overview.show();
    struct Case {
        double cpuUser;
        int wakeMs;
    };
    const Case cases[] = {{0.301, 400}, {0.6, 16}};
    double at = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpuUser);
        OFrameClock::pin(at);
        // Each case first brings the bar to 0.3, so that both changes are measured from the same
        // place.
        fixture.machine->next.cpuUser = 0.3;
        model->refreshMetrics();
        // One second is longer than the glide, so the move to 0.3 has settled before the change
        // under test begins.
        at += 1;
        OFrameClock::pin(at);
        fixture.machine->next.cpuUser = c.cpuUser;
        model->refreshMetrics();
        // The wake-up time is compared only once the ticker runs; a stopped ticker ends the test
        // here.
        ASSERT_TRUE(overview.ticker()->running());
        EXPECT_EQ(overview.ticker()->nextWakeMs(), c.wakeMs);
        at += 1;
    }
}

} // namespace
} // namespace ovra
