/*
 * Checks the functions that turn raw hardware and benchmark values into the words, colours, badges
 * and scales of the interface, with no page or background work. Most tests are tables of inputs on
 * both sides of a threshold, so a moved limit or a changed rounding fails on a named value.
 * Expected texts are Chinese, the wording met with the language left at system. Tests that check
 * translations switch the process-wide language and put it back to system at the end, since the
 * tests after them depend on it.
 */
#include "design/charts/OSpeedGauge.h"
#include "design/locale/Localization.h"
#include "design/locale/OLocale.h"
#include "design/locale/StringsBundle.h"
#include "design/tokens/OColor.h"
#include "features/hardware/HardwareTexts.h"

#include <cmath>
#include <gtest/gtest.h>
#include <tuple>

using namespace ovra;
using namespace std::chrono_literals;

// Fixes where units change and how values are rounded, in both forms of the uptime function: a
// count of seconds, and a boot time with the current time.
TEST(HardwareTexts, FrequencyAndUptime) {
    // The unit is chosen from the raw value before rounding: 999.6 is below 1000, so it stays in
    // megahertz and reads 1000 MHz, while 1000 itself becomes 1.00 GHz.
    const std::pair<double, const char*> freqs[] = {
        {3228, "3.23 GHz"}, {1000, "1.00 GHz"}, {999.6, "1000 MHz"}, {800, "800 MHz"}, {0.4, "0 MHz"}};
    for (const auto& [mhz, text] : freqs) EXPECT_EQ(hw::freqText(mhz), text) << mhz;

    // The text has at most two units and drops the rest: 86400 + 3661 s is 1 day 1 h 1 min 1 s and
    // reads as one day and one hour. Parts are cut, not rounded, so 59 s is 0 minutes. A negative
    // span, as after a clock change, counts as zero.
    const std::pair<std::int64_t, const char*> uptimes[] = {
        {59, "0 分钟"},          {3599, "59 分钟"},
        {3600, "1 小时 0 分钟"}, {86399, "23 小时 59 分钟"},
        {86400, "1 天 0 小时"},  {86400 + 3661, "1 天 1 小时"},
        {-5, "0 分钟"},
    };
    for (const auto& [s, text] : uptimes) EXPECT_EQ(hw::uptimeText(s), text) << s;
    const WallTime now = WallClock::now();
    // The current time is passed in, so the result cannot drift while the test runs. The 30
    // seconds are dropped.
    EXPECT_EQ(hw::uptimeText(now - 2h - 5min - 30s, now), "2 小时 5 分钟");
}

// Covers the battery card's judgements: ring colours, advice, state badge and the scaling of the
// power trend.
TEST(HardwareTexts, BatteryColoursAdviceStateAndTrend) {
    // 80 % is the last healthy value, the same limit below which the advice turns into a warning.
    EXPECT_EQ(hw::healthColors(80), (ODynColors{OColor::success, OColor::accentTeal}));
    EXPECT_EQ(hw::healthColors(79), (ODynColors{OColor::warning, OColor::accentPink}));

    struct Case {
        std::int64_t health, cycles;
        const char* symbol;
        ODynColor color;
    };
    // Two inputs decide together. The warning comes with health below 80 or from 1000 cycles,
    // whichever is met: 100 % at 1000 cycles still warns. The good verdict needs both 90 % or more
    // and fewer than 800 cycles, so 90/799 passes while 90/800 and 89/5 do not. What remains gets
    // the middle advice.
    const Case cases[] = {
        {90, 799, "checkmark.seal.fill", OColor::success},
        {90, 800, "battery.75", OColor::accentTeal},
        {100, 1000, "exclamationmark.triangle.fill", OColor::warning},
        {79, 5, "exclamationmark.triangle.fill", OColor::warning},
        {89, 5, "battery.75", OColor::accentTeal},
        {80, 999, "battery.75", OColor::accentTeal},
        {95, 800, "battery.75", OColor::accentTeal},
        {95, 799, "checkmark.seal.fill", OColor::success},
        {85, 100, "battery.75", OColor::accentTeal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.health << "/" << c.cycles);
        const auto a = hw::batteryAdvice(c.health, c.cycles);
        EXPECT_EQ(a.symbol, c.symbol);
        EXPECT_EQ(a.color, c.color);
    }
    // One sentence for each of the three verdicts, in the order warning, good, middle.
    EXPECT_EQ(hw::batteryAdvice(100, 1000).text, "容量已明显衰减，可考虑更换电池以恢复续航");
    EXPECT_EQ(hw::batteryAdvice(95, 10).text, "电池健康良好，正常使用即可");
    EXPECT_EQ(hw::batteryAdvice(85, 10).text, "电池健康正常，随循环增加会逐步衰减");

    // The same battery goes through its three states. Charging is reported as such, external power
    // without charging reads as full, and with neither the machine runs on its battery.
    BatteryHealth b;
    b.isCharging = true;
    b.externalConnected = true;
    EXPECT_EQ(hw::batteryState(b), (hw::Badge{"充电中", OColor::success}));
    b.isCharging = false;
    EXPECT_EQ(hw::batteryState(b), (hw::Badge{"已充满", OColor::textSecondary}));
    b.externalConnected = false;
    EXPECT_EQ(hw::batteryState(b), (hw::Badge{"使用电池", OColor::textSecondary}));

    // The trend is divided by its peak when that is above 1: 10 and 20 become 0.5 and 1.0. A
    // series that peaks at 0.6 is left alone, so the tiny draw of an idle machine does not fill
    // the chart.
    EXPECT_EQ(hw::powerTrend({0.4, 0.6}), (std::vector<double>{0.4, 0.6}));
    EXPECT_EQ(hw::powerTrend({10, 20}), (std::vector<double>{0.5, 1.0}));
}

// Covers the page header's icon, the cells of the specification grid with their order, and the way
// the memory text is put together.
TEST(HardwareTexts, HeroIconSpecItemsAndMemoryText) {
    // The match is on the model family at the start of the identifier and is case-sensitive:
    // lower-case macbook gets the generic chip, as do an empty string, a PC model number and the
    // plain Mac14,2.
    const std::pair<const char*, const char*> icons[] = {
        {"MacBookPro18,3", "laptopcomputer"},
        {"Macmini9,1", "macmini"},
        {"MacStudio1,1", "macstudio"},
        {"iMac21,1", "desktopcomputer"},
        {"MacPro7,1", "macpro.gen3"},
        {"Mac14,2", "cpu"},
        {"", "cpu"},
        {"macbook", "cpu"},
        {"20XW004QGE", "cpu"},
    };
    for (const auto& [id, symbol] : icons) EXPECT_EQ(hw::heroIcon(id), symbol) << id;

    const WallTime now = WallClock::now();
    std::optional<HardwareProfile> profile;
    std::optional<HardwareDetails> details;
    // Without a profile there are no cells at all, even though frequencies and a boot time are
    // given.
    EXPECT_TRUE(hw::specItems({profile, details, 3000.0, 2000.0, now - 1h, now}).empty());

    profile = HardwareProfile{.chip = "Ryzen 7",
                              .modelIdentifier = "",
                              .serialNumber = "",
                              .memoryDescription = "16 GB",
                              .coreDescription = "8 核",
                              .operatingSystem = "Debian GNU/Linux 12"};
    // Reduces cells to their ids, so that presence and order are compared in one go.
    auto ids = [](const std::vector<hw::SpecItem>& items) {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i.id);
        return out;
    };
    // The first four are always there; empty, absent and non-positive sources leave cells out.
    auto items = hw::specItems({profile, details, 0.0, std::nullopt, std::nullopt, now});
    EXPECT_EQ(ids(items), (std::vector<std::string>{"chip", "cores", "memory", "os"}));
    EXPECT_EQ(items[2].value, "16 GB");

    // With every source filled all eleven cells appear. The checks below go by position, so a cell
    // added or moved shifts the indices: 2 is memory, 6 the serial number, 9 the uptime and 10 the
    // boot time.
    profile->modelIdentifier = "20XW004QGE";
    profile->serialNumber = "PF3ABC";
    details = HardwareDetails{.modelNumber = "MN1", .memoryType = "DDR5", .memorySpeed = "4800 MT/s"};
    items = hw::specItems({profile, details, 3228.0, 1000.0, now - 90min, now});
    EXPECT_EQ(ids(items), (std::vector<std::string>{"chip", "cores", "memory", "os", "model", "modelno", "serial", "freqp",
                                                    "freqe", "uptime", "boot"}));
    EXPECT_EQ(items[2].value, "16 GB · DDR5 4800 MT/s");
    // The copy value is what makes a cell copyable. The serial number has one, and the chip,
    // checked next, has none.
    EXPECT_EQ(items[6].copyValue, std::optional<std::string>("PF3ABC"));
    EXPECT_FALSE(items[0].copyValue);
    EXPECT_EQ(items[7].value, "3.23 GHz");
    EXPECT_EQ(items[8].value, "1.00 GHz");
    // Booted 90 minutes before the given time, hence one hour and thirty minutes.
    EXPECT_EQ(items[9].value, "1 小时 30 分钟");
    EXPECT_NE(items[10].value.find(':'), std::string::npos) << items[10].value; // a date and a time

    // The core count is worded when shown, so a change of language reaches it too.
    profile->totalCores = 8;
    // With totalCores set, the number is put into the phrase of the current language. The English
    // result cannot come from coreDescription, which still holds the Chinese text.
    OLocale::setCurrent(OLang::zhHans);
    EXPECT_EQ(hw::specItems({profile, details, 0.0, std::nullopt, std::nullopt, now})[1].value, "8 核");
    OLocale::setCurrent(OLang::en);
    EXPECT_EQ(hw::specItems({profile, details, 0.0, std::nullopt, std::nullopt, now})[1].value, "8 cores");
    // The expected text is looked up rather than written out, and it has to be looked up while
    // Japanese is still the current language.
    OLocale::setCurrent(OLang::ja);
    EXPECT_EQ(hw::specItems({profile, details, 0.0, std::nullopt, std::nullopt, now})[1].value,
              oLocF("%d 核", {std::int64_t{8}}));
    OLocale::setCurrent(OLang::system);

    // Memory type and speed are optional additions to the size. The type can stand alone, but a
    // speed without a type is left out, so 4800 does not appear as a bare number. Without a
    // profile there is no size to start from and the result is a dash, whatever the details hold.
    details->memorySpeed.clear();
    EXPECT_EQ(hw::memorySpecText(profile, details), "16 GB · DDR5");
    details->memoryType.clear();
    details->memorySpeed = "4800";
    EXPECT_EQ(hw::memorySpecText(profile, details), "16 GB");
    EXPECT_EQ(hw::memorySpecText(std::nullopt, details), "—");
}

// Pins the limits behind the coloured states of the page and what each one says when there is
// nothing to go by.
TEST(HardwareTexts, TemperatureThermalPressureAndPercentThresholds) {
    // Each limit belongs to the hotter band: 55, 70 and 85 already have the next colour. Values
    // below zero stay in the coolest one.
    const std::pair<double, ODynColor> temps[] = {
        {54.6, OColor::success}, {54.9, OColor::success}, {55.0, OColor::accentTeal}, {69.9, OColor::accentTeal},
        {70.0, OColor::warning}, {84.9, OColor::warning}, {85.0, OColor::danger},     {-3, OColor::success},
    };
    for (const auto& [t, c] : temps) EXPECT_EQ(hw::tempColor(t), c) << t;
    // The text is rounded but the colour goes by the raw value. So 54.6 reads 55°C and keeps the
    // colour of the band below 55, and 84.9 reads 85°C without turning to danger.
    EXPECT_EQ(hw::celsiusText(54.6), "55°C");
    EXPECT_EQ(hw::celsiusText(84.9), "85°C");
    EXPECT_EQ(hw::celsiusText(55.5), "56°C");
    EXPECT_EQ(hw::celsiusText(0), "0°C");

    EXPECT_EQ(hw::thermalWord(ThermalLevel::nominal), (hw::ThermalWord{"正常", OColor::success}));
    EXPECT_EQ(hw::thermalWord(ThermalLevel::fair), (hw::ThermalWord{"一般", OColor::accentTeal}));
    EXPECT_EQ(hw::thermalWord(ThermalLevel::serious), (hw::ThermalWord{"偏热", OColor::warning}));
    EXPECT_EQ(hw::thermalWord(ThermalLevel::critical), (hw::ThermalWord{"过热", OColor::danger}));
    // Nothing to judge by is unknown, never a normal state.
    EXPECT_EQ(hw::thermalWord(std::nullopt), (hw::ThermalWord{"未知", OColor::textSecondary}));
    // A level outside the known ones is treated like a missing one. The next line shows that plain
    // 0 is a real level, nominal, and must not be taken for absent.
    EXPECT_EQ(hw::thermalWord(9), (hw::ThermalWord{"未知", OColor::textSecondary}));
    EXPECT_EQ(hw::thermalWord(0), (hw::ThermalWord{"正常", OColor::success}));
    EXPECT_EQ(hw::pressureBadge(std::nullopt), (hw::Badge{"未知", OColor::textSecondary}));

    // The known levels are 1, 2 and 4. The 3 between them is not a level of its own and reads as
    // normal, unlike a missing value, which is unknown.
    EXPECT_EQ(hw::pressureBadge(1), (hw::Badge{"正常", OColor::success}));
    EXPECT_EQ(hw::pressureBadge(2), (hw::Badge{"警告", OColor::warning}));
    EXPECT_EQ(hw::pressureBadge(3), (hw::Badge{"正常", OColor::success}));
    EXPECT_EQ(hw::pressureBadge(4), (hw::Badge{"危险", OColor::danger}));

    // Two sources can give the GPU load. The snapshot is a fraction and wins when it has a value;
    // otherwise the percentage of the GPU info is divided by 100, 42.7 becoming 0.427. With
    // neither there is no result, not a zero. The division is the reason for the tolerance.
    SystemSnapshot s;
    GPUInfo g{.name = "Radeon", .utilizationPercent = 42.7};
    EXPECT_FALSE(hw::gpuUtilisation(std::nullopt, std::nullopt));
    EXPECT_NEAR(*hw::gpuUtilisation(s, g), 0.427, 1e-12);
    s.gpuUsage = 0.1;
    EXPECT_EQ(hw::gpuUtilisation(s, g), 0.1);
}

// The GPU card's model line: a system without a graphics device says so instead of "GPU".
TEST(HardwareTexts, GpuModelLineSaysWhenNoAdapterWasFound) {
    // The language is pinned because the sentence for a missing adapter is translated, while model
    // names pass through unchanged.
    OLocale::setCurrent(OLang::zhHans);
    EXPECT_EQ(hw::gpuModelText(std::nullopt), "—");
    EXPECT_EQ(hw::gpuModelText(GPUInfo{.name = "Radeon RX 6600"}), "Radeon RX 6600");
    EXPECT_EQ(hw::gpuModelText(GPUInfo{.name = "GPU"}), "GPU"); // a card the system cannot name
    // The name is the same as in the check above, and only adapterFound differs. The flag decides,
    // not the placeholder name.
    EXPECT_EQ(hw::gpuModelText(GPUInfo{.name = "GPU", .adapterFound = false}), "未找到图形适配器");
    OLocale::setCurrent(OLang::en);
    EXPECT_EQ(hw::gpuModelText(GPUInfo{.name = "GPU", .adapterFound = false}), "No graphics adapter found");
    OLocale::setCurrent(OLang::system);
}

// Benchmark records keep the disk's name as a key and show it in the language of the moment;
// records written with a translated name (any language's) read the same way. Every run measured
// the disk under the user's data: a name without a model takes the page's model once it is read,
// and a kind of disk never reads differently from "系统磁盘" (the page's own name included).
TEST(DiskBenchmarkTexts, StoredDiskNamesShowInTheCurrentLanguage) {
    // The bundle is handed to deviceText() so that a stored name can be recognised in languages
    // other than the current one.
    const auto bundle = StringsBundle::builtIn();
    struct Case {
        const char* stored;
        const char* current; // the page's disk
        const char* zh;
        const char* en;
    };
    const Case cases[] = {
        {"系统磁盘", "系统磁盘", "系统磁盘", "System Disk"},
        {"内置硬盘", "系统磁盘", "系统磁盘", "System Disk"},
        {"内置硬盘", "内置硬盘", "系统磁盘", "System Disk"}, // the page's name follows the same rule
        {"内置固态硬盘", "", "系统磁盘", "System Disk"},
        {"System Disk", "系统磁盘", "系统磁盘", "System Disk"}, // an English record
        {"Internal Hard Disk", "系统磁盘", "系统磁盘", "System Disk"},
        {"Systemlaufwerk", "系统磁盘", "系统磁盘", "System Disk"}, // a German one
        // The model read since names the runs stored before it was known.
        {"系统磁盘", "Samsung SSD 980 PRO", "Samsung SSD 980 PRO", "Samsung SSD 980 PRO"},
        {"Systemlaufwerk", "Samsung SSD 980 PRO", "Samsung SSD 980 PRO", "Samsung SSD 980 PRO"},
        // A model stands as it is, whatever the page's disk.
        {"Samsung SSD 980 PRO", "系统磁盘", "Samsung SSD 980 PRO", "Samsung SSD 980 PRO"},
        {"WDC WD10EZEX", "Samsung SSD 980 PRO", "WDC WD10EZEX", "WDC WD10EZEX"},
    };
    // Each stored name is read in two languages from the same record, which shows that the
    // translation happens at display time and not when the record is written.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.current);
        OLocale::setCurrent(OLang::zhHans);
        EXPECT_EQ(bench::deviceText(c.stored, c.current, *bundle), c.zh);
        OLocale::setCurrent(OLang::en);
        EXPECT_EQ(bench::deviceText(c.stored, c.current, *bundle), c.en);
    }
    OLocale::setCurrent(OLang::system);
}

// Covers the storage card: which volumes are listed, the SMART badge and the wear of an NVMe
// drive.
TEST(HardwareTexts, StorageListSmartAndLife) {
    const std::vector<StorageHealth> volumes = {
        {"/", "Root", "NVMe", {400, 100, 100}, DriveHealth::normal, true, true},
        {"/media/a", "Stick", "USB", {10, 0, 0}, DriveHealth::external, {}, false},
        {"/media/b", "Disk", "USB", {10, 5, 5}, DriveHealth::external, {}, false},
    };
    // The stick with a total of 10 and nothing available is left out, and the other two keep their
    // order. The used fraction comes from total and available space: (400 - 100) / 400 = 0.75,
    // which a double holds exactly.
    const auto listed = hw::listedVolumes(volumes);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, "/");
    EXPECT_EQ(listed[1].id, "/media/b");
    EXPECT_EQ(listed[0].usedFraction(), 0.75);

    EXPECT_EQ(hw::smartBadge(DriveHealth::normal), (hw::Badge{"SMART 正常", OColor::success}));
    EXPECT_EQ(hw::smartBadge(DriveHealth::warning), (hw::Badge{"SMART 警告", OColor::warning}));
    // A state outside the known ones is shown in the drive's own words and coloured as a warning.
    // If those words are empty there is nothing to report, and the badge falls back to the dash of
    // an unread drive.
    EXPECT_EQ(hw::smartBadge(DriveHealth::other, "Unknown state"), (hw::Badge{"SMART Unknown state", OColor::warning}));
    // Health that could not be read is shown as absent, not as a warning.
    EXPECT_EQ(hw::smartBadge(DriveHealth::unread), (hw::Badge{"SMART —", OColor::textTertiary}));
    EXPECT_EQ(hw::smartBadge(DriveHealth::other, ""), (hw::Badge{"SMART —", OColor::textTertiary}));

    // Life left is 100 minus the used percentage. Drives may report more than 100 used, so 104
    // gives 0 and not -4. Low life starts below 20 left: 19 is low, 20 is not.
    const std::tuple<std::int64_t, std::int64_t, bool> life[] = {
        {81, 19, true}, {80, 20, false}, {104, 0, true}, {0, 100, false}};
    for (const auto& [used, left, low] : life) {
        NVMeSMART s;
        s.percentUsed = used;
        EXPECT_EQ(hw::lifeRemaining(s), left) << used;
        EXPECT_EQ(hw::lowLife(s), low) << used;
    }
}

TEST(HardwareTexts, SensorGroupsSortCapAndBars) {
    using C = TempReading::Category;
    // The others go in first and in rising order, so neither the order of the groups nor the
    // sorting inside them can come out right by accident. The two equal readings at 80 test that
    // the sort is stable.
    std::vector<TempReading> temps;
    for (int i = 0; i < 12; ++i) temps.push_back({"o" + std::to_string(i), "o" + std::to_string(i), 30.0 + i, C::other});
    for (int i = 0; i < 12; ++i) temps.push_back({"c" + std::to_string(i), "c" + std::to_string(i), 40.0 + i, C::cpu});
    temps.push_back({"tie1", "tie1", 80, C::cpu});
    temps.push_back({"tie2", "tie2", 80, C::cpu});
    const auto groups = hw::sensorGroups(temps);
    // Groups have a fixed order, the processor ahead of the others, whatever the input order.
    // Categories without readings produce no group.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].title, "处理器");
    EXPECT_EQ(groups[1].title, "其他");
    ASSERT_EQ(groups[0].readings.size(), 14u);
    EXPECT_EQ(groups[0].readings[0].id, "tie1"); // equal values keep their order
    EXPECT_EQ(groups[0].readings[1].id, "tie2");
    ASSERT_EQ(groups[1].readings.size(), 8u); // only "other" is capped, at the 8 hottest
    // The twelve others run from 30 to 41. Sorted hottest first and capped at eight, they leave 41
    // down to 34.
    EXPECT_EQ(groups[1].readings.front().celsius, 41.0);
    EXPECT_EQ(groups[1].readings.back().celsius, 34.0);
    EXPECT_EQ(hw::sensorGroups({{"g", "g", 50, C::gpu}})[0].title, "GPU");
    EXPECT_TRUE(hw::sensorGroups({}).empty());

    // The fill is held between 2 and 100: a reading above the maximum does not overrun the bar,
    // and zero or less still leaves a sliver of it.
    EXPECT_EQ(hw::sensorFill(30, 100), 30.0);
    EXPECT_EQ(hw::sensorFill(120, 100), 100.0);
    EXPECT_EQ(hw::sensorFill(0, 100), 2.0);
    EXPECT_EQ(hw::sensorFill(-10, 100), 2.0);
}

// A target of 0 counts as no target, the same as an absent one, so the card does not print a
// meaningless figure. The link rate is cut, not rounded: 866.7 gives 866.
TEST(HardwareTexts, FanTargetAndLinkRate) {
    EXPECT_FALSE(hw::fanTargetText(FanInfo{.id = 0, .rpm = 1000}));
    EXPECT_FALSE(hw::fanTargetText(FanInfo{.id = 0, .rpm = 1000, .target = 0}));
    EXPECT_EQ(hw::fanTargetText(FanInfo{.id = 0, .rpm = 1000, .target = 2400}), "目标 2400");
    EXPECT_EQ(hw::linkRateText(866.7), "866 Mbps");
}

// Covers the disk benchmark's figures: the split into number and unit, the gauge's full scale and
// the words for each phase.
TEST(DiskBenchmarkTexts, SpeedTextGaugeScaleAndPhaseText) {
    // One rule for the gauge's figure and unit and for every speed text (the history's rows).
    const std::tuple<double, const char*, const char*, const char*> speeds[] = {
        {999.4, "999 MB/s", "999", "MB/s"},  {999.6, "0.98 GB/s", "0.98", "GB/s"}, {1000, "0.98 GB/s", "0.98", "GB/s"},
        {1024, "1.00 GB/s", "1.00", "GB/s"}, {2973, "2.90 GB/s", "2.90", "GB/s"},  {2500, "2.44 GB/s", "2.44", "GB/s"},
        {0, "0 MB/s", "0", "MB/s"},          {0.4, "0 MB/s", "0", "MB/s"},         {std::nan(""), "0 MB/s", "0", "MB/s"}};
    for (const auto& [v, text, number, unit] : speeds) {
        EXPECT_EQ(bench::speedText(v), text) << v;
        const auto reading = OSpeedGauge::reading(v);
        EXPECT_EQ(reading.number.toStdString(), number) << v;
        EXPECT_EQ(reading.unit.toStdString(), unit) << v;
    }

    // The scale is the smallest of 1000, 2000, 4000, 8000 and 16000 that keeps the peak within 95
    // % of it: 950 still fits 1000, while 950.01 needs 2000. Beyond the last step it stays at
    // 16000, however high the peak.
    const std::pair<double, double> scales[] = {{0, 1000},    {950, 1000},  {950.01, 2000},   {1900, 2000},
                                                {3800, 4000}, {7600, 8000}, {7600.01, 16000}, {40000, 16000}};
    for (const auto& [peak, scale] : scales) {
        // The two live figures count alike, so the same peak is tried in either place.
        EXPECT_EQ(bench::gaugeMax({}, peak, 0), scale) << peak;
        EXPECT_EQ(bench::gaugeMax({}, 0, peak), scale) << peak;
    }
    // Stored runs count as well. A best of 3000 is within 3800, 95 % of 4000, so slow live figures
    // do not shrink the scale under it. A live 3900 exceeds 3800 and doubles it to 8000.
    DiskBenchmarkResult stored{Uuid::random(), WallClock::now(), 3000, 100, "disk"};
    EXPECT_EQ(bench::gaugeMax({stored}, 0, 0), 4000);
    EXPECT_EQ(bench::gaugeMax({stored}, 10, 20), 4000);
    EXPECT_EQ(bench::gaugeMax({stored}, 3900, 0), 8000);

    using K = DiskBenchmarkPhase::Kind;
    // One text for each kind of phase. The failed one names lack of space and errors together,
    // since the kind alone does not tell them apart.
    EXPECT_EQ(bench::phaseText(K::idle), "就绪 · 测速约需 15 秒");
    EXPECT_EQ(bench::phaseText(K::writing), "写入测试中…");
    EXPECT_EQ(bench::phaseText(K::reading), "读取测试中…");
    EXPECT_EQ(bench::phaseText(K::done), "测速完成");
    EXPECT_EQ(bench::phaseText(K::failed), "测速未完成：磁盘可用空间不足或发生错误，请清理后重试。");
}
