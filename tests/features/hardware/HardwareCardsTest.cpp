/*
 * Feeds made-up hardware facts and readings to the card builders and checks the texts, colours and
 * gauge values that come out. Storage, thermal, graphics and memory cards read a HardwareViewModel
 * loaded from fake sources; battery, network, display and sensor cards are built from plain
 * values. Most tests wrap the built widgets in Rows and query them by shown text or widget type.
 * The later ones push successive builds through HardwareCard::setRows, where the same widget
 * pointers must survive a refresh unless the card's shape changes.
 */
#include "HardwareFixture.h"
#include "design/charts/ODiskBar.h"
#include "design/charts/OLineChart.h"
#include "design/charts/ORingGauge.h"
#include "design/charts/OSegmentBar.h"
#include "design/controls/ODivider.h"
#include "design/controls/OSkeleton.h"
#include "design/tokens/OColor.h"
#include "features/hardware/HardwareCards.h"
#include "features/hardware/HardwareTexts.h"

#include <functional>
#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;
using C = TempReading::Category;

namespace {

// Both inputs go into the fake source before start(), so the first load already sees them. The
// model is stopped once it has settled, so a card built from it reads a fixed state. The wait is
// checked with EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns
// a value.
std::unique_ptr<HardwareViewModel> loadedModel(HardwareStaticFacts facts, HardwareReadings readings) {
    auto sources = std::make_shared<FakeHardwareSources>();
    sources->facts = std::move(facts);
    sources->setReadings(std::move(readings));
    auto vm = std::make_unique<HardwareViewModel>(sources);
    vm->start();
    EXPECT_TRUE(settled(*vm));
    vm->stop();
    return vm;
}

// Sample battery whose numbers tell the figures apart: 4100 of 5000 mAh would be 82%, so a card
// showing the given 80% must take it from healthPercent. Power is negative while discharging, and
// the card prints it without the sign. Tests that need another charging state or no temperature
// change the returned copy.
BatteryHealth battery(std::int64_t health, std::int64_t cycles) {
    BatteryHealth b;
    b.healthPercent = health;
    b.cycleCount = cycles;
    b.designCapacity = 5000;
    b.fullChargeCapacity = 4100;
    b.currentChargePercent = 76;
    b.temperature = 31.6;
    b.powerWatts = -12.34;
    return b;
}

} // namespace

// Covers the two sides of the health limit (80 is fine, 79 is worn), a battery above its design
// capacity, and the three state texts: on battery, charging and full.
TEST(HardwareCards, BatteryShowsHealthFactsCapacitiesAdviceAndTrend) {
    Rows card(hwcards::battery(battery(80, 120), {}));
    const auto texts = card.texts();
    // Rounding shows in the sample values: 31.6 reads 32°C, and -12.34 W reads 12.3 W.
    for (const char* t : {"80%", "最大容量", "循环次数", "120", "温度", "32°C", "电量", "76%", "状态", "使用电池", "4100 mAh",
                          "满充容量", "5000 mAh", "设计容量", "12.3 W", "功率"})
        EXPECT_TRUE(texts.contains(u8(t))) << t;
    auto rings = findAll<ORingGauge>(card.rows);
    ASSERT_EQ(rings.size(), 1u);
    // The ring takes health as a fraction, 80 / 100. Exact comparison works because that division
    // gives the same double as the literal.
    EXPECT_EQ(rings[0]->progress(), 0.8);
    EXPECT_EQ(rings[0]->colors(), (ODynColors{OColor::success, OColor::accentTeal}));
    EXPECT_EQ(card.color(u8("电池健康正常，随循环增加会逐步衰减")), OColor::textSecondary);
    EXPECT_TRUE(findAll<OLineChart>(card.rows).empty());
    EXPECT_FALSE(texts.contains(u8("充放电时显示功率趋势"))); // 12 W with one sample: neither

    // One point below the healthy case, enough to switch both the ring's colours and the advice
    // text.
    Rows worn(hwcards::battery(battery(79, 5), {}));
    EXPECT_EQ(findAll<ORingGauge>(worn.rows)[0]->colors(), (ODynColors{OColor::warning, OColor::accentPink}));
    EXPECT_TRUE(worn.texts().contains(u8("容量已明显衰减，可考虑更换电池以恢复续航")));

    // Health above 100 is passed through uncapped: the text reads 103% and the ring gets 1.03.
    // This battery also has no temperature and almost no power flowing, so the dash and the chart
    // rules are tested on the same value.
    auto over = battery(103, 5);
    over.isCharging = true;
    over.externalConnected = true;
    over.powerWatts = 0.02;
    over.temperature.reset();
    // Two samples are enough for a trend line, even though the present power is just 0.02 W.
    Rows charging(hwcards::battery(over, {0.4, 0.6}));
    EXPECT_EQ(findAll<ORingGauge>(charging.rows)[0]->progress(), 1.03);
    EXPECT_TRUE(charging.texts().contains(u8("103%")));
    EXPECT_EQ(charging.color(u8("充电中")), OColor::success);
    EXPECT_TRUE(charging.texts().contains(u8("—"))); // no battery sensor: no made-up temperature
    auto charts = findAll<OLineChart>(charging.rows);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0]->values(), (std::vector<double>{0.4, 0.6}));
    EXPECT_EQ(charts[0]->accessibleName(), u8("电池功率趋势"));

    // One sample makes no line. With next to no power flowing, the hint about charging or
    // discharging stands where the chart would be.
    Rows idle(hwcards::battery(over, {3.0}));
    EXPECT_TRUE(idle.texts().contains(u8("充放电时显示功率趋势")));
    // Plugged in but no longer charging is the combination that reads as full.
    over.externalConnected = true;
    over.isCharging = false;
    Rows full(hwcards::battery(over, {}));
    EXPECT_EQ(full.color(u8("已充满")), OColor::textSecondary);
}

// Walks through the sources of the health block in order of preference: the SMART log, then the
// SSD temperature sensors, then nothing at all.
TEST(HardwareCards, StorageListsVolumesWithSmartLifeOrSsdTemperature) {
    // Before the first load: placeholders.
    auto empty = loadedModel({}, {});
    Rows skeleton(hwcards::storage(*empty));
    EXPECT_EQ(findAll<OSkeletonRows>(skeleton.rows).size(), 1u);

    HardwareStaticFacts facts;
    // Three volumes with different fates: the first gets badges and a health block, the second has
    // no space left and is external, so it is dropped, and the third is external with space left,
    // so it stays as a plain row.
    facts.storage = {{"/", "Root", "Fast NVMe", {400, 100, 100}, DriveHealth::normal, true, true},
                     {"/media/a", "Stick", "USB", {10, 0, 0}, DriveHealth::external, {}, false},
                     {"/media/b", "Disk", "USB Disk", {10, 5, 5}, DriveHealth::external, true, false}};
    // Remaining life is what the wear figure leaves: 100 - 81 = 19%, low enough to bring up the
    // backup advice. Terabytes written keep one decimal, so 12.345 reads 12.3 TB.
    NVMeSMART smart;
    smart.percentUsed = 81;
    smart.temperature = 41;
    smart.powerOnHours = 1234;
    smart.terabytesWritten = 12.345;
    facts.smart = smart;
    auto vm = loadedModel(facts, {});
    Rows card(hwcards::storage(*vm));
    ASSERT_EQ(card.rows.size(), 2u); // the full external stick is left out
    const auto texts = card.texts();
    for (const char* t : {"Root", "SMART 正常", "TRIM", "Fast NVMe", "剩余寿命", "19%", "12.3 TB", "已写入", "1234 小时",
                          "通电时长", "41°C", "固态硬盘剩余寿命偏低，建议及时备份重要数据", "Disk", "USB Disk"})
        EXPECT_TRUE(texts.contains(u8(t))) << t;
    EXPECT_EQ(card.color(u8("SMART 正常")), OColor::success);
    // 400 in total with 100 left gives (400 - 100) / 400 = 0.75.
    EXPECT_EQ(findAll<ODiskBar>(card.rows)[0]->usedFraction(), 0.75);
    // The external volume has no badges and no health block.
    EXPECT_EQ(shownTexts({card.rows[1]}).count(u8("TRIM")), 0);
    // This volume carries the same true TRIM value as the root volume, so the missing badge comes
    // from its being external and not from a lack of data.
    EXPECT_EQ(findAll<OBadge>({card.rows[1]}).size(), 0u);

    // No NVMe log: the SSD sensors' mean stands in; neither: the block ends after capacity.
    facts.smart.reset();
    // An unknown TRIM state is neither yes nor no, and the card shows no badge for it.
    facts.storage = {{"/", "Root", "SATA SSD", {400, 100, 100}, DriveHealth::unread, std::nullopt, true}};
    HardwareReadings r;
    // With a single SSD sensor the mean is the reading itself; 54.9 is shown as 55°C.
    r.detail.temperatures = {{"Composite", "Composite", 54.9, C::ssd}};
    auto fallback = loadedModel(facts, r);
    Rows withTemp(hwcards::storage(*fallback));
    EXPECT_TRUE(withTemp.texts().contains(u8("固态温度")));
    EXPECT_EQ(withTemp.color(u8("55°C")), OColor::success);
    EXPECT_EQ(withTemp.color(u8("SMART —")), OColor::textTertiary); // unread health reads as absent
    EXPECT_FALSE(withTemp.texts().contains(u8("TRIM")));
    // The same volume without sensor readings. The divider must go along with the health block, or
    // it would hang under the capacity with nothing below it.
    auto bare = loadedModel(facts, {});
    Rows noHealth(hwcards::storage(*bare));
    EXPECT_FALSE(noHealth.texts().contains(u8("固态温度")));
    EXPECT_FALSE(noHealth.texts().contains(u8("剩余寿命")));
    EXPECT_TRUE(findAll<ODivider>(noHealth.rows).empty());
}

// Goes from nothing measured to a full set of readings, then to a battery that reports no
// temperature. The last must look like the first.
TEST(HardwareCards, ThermalRowsPressureAndFans) {
    // Nothing measured: the explanation, four dashes, the pressure row; no fan section.
    auto none = loadedModel({}, {});
    Rows empty(hwcards::thermal(*none));
    auto texts = empty.texts();
    EXPECT_EQ(texts.first(), u8("此机型不提供温度读数"));
    EXPECT_EQ(texts.count(u8("—")), 4);
    EXPECT_TRUE(texts.contains(u8("热压力")));
    EXPECT_EQ(empty.color(u8("未知")), OColor::textSecondary); // nothing to judge by: never "正常"
    EXPECT_FALSE(texts.contains(u8("正常")));
    EXPECT_TRUE(findAll<ODivider>(empty.rows).empty());

    HardwareReadings r;
    // Two CPU sensors are merged into one row by their mean, (50 + 61) / 2 = 55.5, shown as 56°C.
    r.detail.temperatures = {{"a", "a", 50, C::cpu}, {"b", "b", 61, C::cpu}, {"g", "g", 85.0, C::gpu}, {"s", "s", 84.9, C::ssd}};
    r.detail.battery = battery(95, 10);
    // Zero is a real reading and must appear as 0°C. A missing temperature is an empty optional,
    // which the last part of this test uses.
    r.detail.battery->temperature = 0;
    r.thermal = ThermalLevel::serious;
    // One fan for each bar case: within its range and with a target, below its minimum without a
    // target, and with equal minimum and maximum, where the range is 0 and no fraction can be
    // worked out.
    r.detail.fans = {FanInfo{.id = 0, .rpm = 1850, .target = 2400, .minimum = 1200, .maximum = 6000},
                     FanInfo{.id = 1, .rpm = 900, .minimum = 1200, .maximum = 6000},
                     FanInfo{.id = 2, .rpm = 7000, .minimum = 2000, .maximum = 2000}};
    auto vm = loadedModel({}, r);
    Rows card(hwcards::thermal(*vm));
    texts = card.texts();
    EXPECT_FALSE(texts.contains(u8("此机型不提供温度读数")));
    EXPECT_EQ(card.color(u8("56°C")), OColor::accentTeal); // mean 55.5
    EXPECT_EQ(card.color(u8("85°C")), OColor::danger);     // the GPU's 85.0; the SSD's 84.9 also reads 85°C
    EXPECT_EQ(card.color(u8("0°C")), OColor::success);
    EXPECT_EQ(card.color(u8("偏热")), OColor::warning);
    EXPECT_EQ(findAll<HwDot>(card.rows)[0]->color(), OColor::warning);
    // Fan numbers on screen start at 1 while the ids start at 0, so id 0 is shown as 风扇 1.
    for (const char* t : {"风扇 1", "风扇 2", "风扇 3", "目标 2400", "·", "1850 RPM", "最低 1200", "最高 6000"})
        EXPECT_TRUE(texts.contains(u8(t))) << t;
    EXPECT_EQ(texts.count(u8("·")), 1); // only the fan with a positive target
    const auto bars = findAll<HwBar>(card.rows);
    ASSERT_EQ(bars.size(), 2u); // the third fan has no usable range: header only
    // The bar starts at the minimum speed and not at zero: 650 of the 4800 RPM between the limits,
    // about 0.135.
    EXPECT_NEAR(bars[0]->fraction(), (1850.0 - 1200) / 4800, 1e-9);
    EXPECT_TRUE(bars[0]->style().mark.has_value());
    // 900 RPM lies below the minimum of 1200, so the fraction alone would leave nothing to see for
    // a fan that is turning.
    EXPECT_EQ(bars[1]->fillWidth(200), 3.0); // below its minimum: a 3-point stub
    EXPECT_FALSE(bars[1]->style().mark.has_value());

    // Only a battery without a temperature sensor: nothing to show either.
    HardwareReadings batteryOnly;
    batteryOnly.detail.battery = battery(95, 10);
    batteryOnly.detail.battery->temperature.reset();
    auto quiet = loadedModel({}, batteryOnly);
    Rows q(hwcards::thermal(*quiet));
    EXPECT_EQ(q.texts().first(), u8("此机型不提供温度读数"));
}

// Checks how both cards behave with no data, then with data, and that the memory card does not
// divide by a zero total.
TEST(HardwareCards, GpuAndMemory) {
    auto none = loadedModel({}, {});
    Rows bare(hwcards::gpu(std::nullopt, *none));
    // Comparing the whole list also proves that the core count and video memory rows are absent,
    // not filled with dashes.
    EXPECT_EQ(bare.texts(), (QStringList{u8("—"), u8("型号"), u8("—")}));
    EXPECT_EQ(findAll<ORingGauge>(bare.rows)[0]->progress(), 0.0);

    HardwareReadings r;
    // The text rounds 42.7 to 43% but the ring below keeps the unrounded 0.427. Reading the ring
    // from the text would make it jump in whole percents.
    r.detail.gpu = GPUInfo{.name = "Radeon 780M", .coreCount = 12, .utilizationPercent = 42.7, .inUseMemoryBytes = 1'500'000'000};
    auto vm = loadedModel({}, r);
    SystemSnapshot s;
    Rows gpu(hwcards::gpu(s, *vm));
    EXPECT_TRUE(gpu.texts().contains(u8("43%")));
    EXPECT_TRUE(gpu.texts().contains(u8("Radeon 780M")));
    EXPECT_TRUE(gpu.texts().contains(u8("12")));
    EXPECT_TRUE(gpu.texts().contains(u8("显存占用")));
    EXPECT_NEAR(findAll<ORingGauge>(gpu.rows)[0]->progress(), 0.427, 1e-12);

    // Memory: no snapshot yet gives placeholders; a zero total reads 0%.
    Rows waiting(hwcards::memory(std::nullopt, *none));
    EXPECT_EQ(findAll<OSkeletonRows>(waiting.rows).size(), 1u);
    EXPECT_EQ(waiting.texts().first(), u8("—"));

    HardwareStaticFacts facts;
    facts.profile = HardwareProfile{.memoryDescription = "32 GB"};
    facts.details = HardwareDetails{.memoryType = "DDR5", .memorySlots = "2"};
    auto withDetails = loadedModel(facts, {});
    // With a total of 0 the percentage is set to 0% whatever is used, while the bar divides by at
    // least 1: 1 byte of app memory over 1 gives the full segment checked below.
    s.memoryTotal = 0;
    s.memoryUsed = 10;
    s.memoryApp = 1;
    s.memoryPressure = 4;
    Rows zero(hwcards::memory(s, *withDetails));
    auto texts = zero.texts();
    EXPECT_EQ(texts.first(), u8("32 GB · DDR5"));
    EXPECT_TRUE(texts.contains(u8("0%")));
    EXPECT_FALSE(texts.contains(u8("交换区")));
    EXPECT_EQ(zero.color(u8("危险")), OColor::danger);
    EXPECT_EQ(findAll<OSegmentBar>(zero.rows)[0]->segments()[0].fraction, 1.0); // bytes over max(total, 1)
    // Module facts appear one by one: the slot count is known and gets a row, the manufacturer is
    // not and gets none.
    EXPECT_TRUE(texts.contains(u8("插槽")));
    EXPECT_FALSE(texts.contains(u8("制造商")));

    // 12 of 16 GiB gives the 75% checked below.
    s.memoryTotal = 16LL << 30;
    s.memoryUsed = 12LL << 30;
    // The swap row depends on the total and not on use: 2 GiB set up with nothing in it still gets
    // the row.
    s.swapTotal = 2LL << 30;
    s.swapUsed = 0;
    // Level 3 still reads as normal, whereas the 4 used above reads as danger.
    s.memoryPressure = 3;
    Rows used(hwcards::memory(s, *none));
    texts = used.texts();
    EXPECT_TRUE(texts.contains(u8("75%")));
    EXPECT_TRUE(texts.contains(u8("交换区")));
    EXPECT_EQ(used.color(u8("正常")), OColor::success);
    EXPECT_TRUE(findAll<ODivider>(used.rows).size() == 1u); // no module facts: no second divider
    s.memoryPressure.reset();                               // a kernel without pressure information
    Rows unknown(hwcards::memory(s, *none));
    EXPECT_EQ(unknown.color(u8("未知")), OColor::textSecondary);
    EXPECT_FALSE(unknown.texts().contains(u8("正常")));
}

// Inactive interfaces are skipped, active ones each become one block, and a divider goes between
// blocks. Wi-Fi details appear solely under the wireless interface.
TEST(HardwareCards, NetworkInterfacesAddressesAndWifi) {
    using K = NetworkInterfaceInfo::Kind;
    NetworkInterfaceInfo idle{.id = "eth1", .displayName = "Ethernet 2", .type = K::ethernet, .isActive = false};
    Rows inactive(hwcards::network({idle}, std::nullopt));
    EXPECT_EQ(inactive.texts(), QStringList{u8("无活动网络接口")});

    NetworkInterfaceInfo eth{
        .id = "eth0", .displayName = "Ethernet", .type = K::ethernet, .isActive = true, .ipv4 = "192.168.1.20"};
    const std::string longV6 = "2001:0db8:85a3:0000:0000:8a2e:0370:7334";
    NetworkInterfaceInfo wlan{.id = "wlan0",
                              .displayName = "Wi-Fi",
                              .type = K::wifi,
                              .isActive = true,
                              .ipv6 = longV6,
                              .macAddress = "aa:bb:cc:dd:ee:ff"};
    NetworkInterfaceInfo vpn{.id = "wg0", .displayName = "WireGuard", .type = K::vpn, .isActive = true};
    // The link rate is cut to a whole number, not rounded: 866.7 reads 866 Mbps.
    WiFiInfo wifi{.ssid = "home", .rssi = -58, .txRate = 866.7, .interfaceName = "wlan0"};
    // The inactive interface sits between two active ones on purpose: skipping it must leave
    // neither an empty block nor a doubled divider.
    Rows card(hwcards::network({eth, idle, wlan, vpn}, wifi));
    EXPECT_EQ(findAll<ODivider>(card.rows).size(), 2u); // before the second and the third block
    // Three blocks and two dividers, so blocks are at 0, 2 and 4, the positions used by the checks
    // below.
    ASSERT_EQ(card.rows.size(), 5u);
    EXPECT_EQ(qobject_cast<ODivider*>(card.rows[0]), nullptr);
    EXPECT_EQ(qobject_cast<ODivider*>(card.rows[4]), nullptr);
    const auto ethTexts = shownTexts({card.rows[0]});
    EXPECT_EQ(ethTexts, (QStringList{u8("Ethernet"), u8("IPv4"), u8("192.168.1.20")})); // no Wi-Fi rows
    EXPECT_EQ(findAll<SymbolView>({card.rows[0]})[0]->name(), "cable.connector");
    const auto wifiTexts = shownTexts({card.rows[2]});
    for (const char* t : {"866 Mbps", "IPv6", "MAC", "网络名称", "home", "信号", "-58 dBm"})
        EXPECT_TRUE(wifiTexts.contains(u8(t))) << t;
    EXPECT_FALSE(wifiTexts.contains(u8("信道"))); // no channel known: that row alone is left out
    EXPECT_EQ(findAll<SymbolView>({card.rows[4]})[0]->name(), "lock.shield");

    // Without a Wi-Fi record the Wi-Fi interface shows no rate and no Wi-Fi rows.
    Rows noWifi(hwcards::network({wlan}, std::nullopt));
    // The rate and the network rows come from the Wi-Fi record, the addresses from the interface
    // itself, so these remain when the record is missing.
    EXPECT_EQ(noWifi.texts(), (QStringList{u8("Wi-Fi"), u8("IPv6"), q(longV6), u8("MAC"), u8("aa:bb:cc:dd:ee:ff")}));
}

// A long address is shortened only for display; selecting it must still give every character.
TEST(HardwareCards, AddressRowShortensInTheMiddleButSelectsWhole) {
    const QString v6 = u8("2001:0db8:85a3:0000:0000:8a2e:0370:7334");
    std::unique_ptr<QWidget> row(hwcards::netIDRow(u8("IPv6"), v6));
    // 150 pixels are too few for the 39 characters, which forces the shortening. The row has to be
    // shown and its events processed before the text is read, because the shortening depends on
    // the width the layout gives the field.
    row->resize(150, 30);
    row->show();
    QApplication::processEvents();
    auto* value = row->findChild<HwSelectableText*>();
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->isReadOnly());
    // U+2026 is the ellipsis character. Both ends of the address stay visible around it.
    EXPECT_TRUE(value->shownText().contains(QChar(0x2026)));
    EXPECT_TRUE(value->shownText().startsWith(u8("2001")));
    EXPECT_TRUE(value->shownText().endsWith(u8("7334")));
    value->selectAll();
    EXPECT_EQ(value->selectedText(), v6);
    // The label keeps its whole text.
    EXPECT_EQ(row->findChild<OLabel*>()->text(), u8("IPv6"));
}

// Display rows drop what is unknown, and sensors are grouped by category with their bars kept
// within the track.
TEST(HardwareCards, DisplaysAndSensors) {
    DisplayInfo builtin{.id = 1,
                        .name = "eDP-1",
                        .pixelWidth = 2880,
                        .pixelHeight = 1800,
                        .pointWidth = 1440,
                        .pointHeight = 900,
                        .refreshHz = 120,
                        .scale = 2,
                        .isBuiltin = true,
                        .diagonalInches = 14.2,
                        .isHDR = true,
                        .proMotion = true};
    DisplayInfo external{.id = 2,
                         .name = "DP-2",
                         .pixelWidth = 2560,
                         .pixelHeight = 1440,
                         .pointWidth = 2560,
                         .pointHeight = 1440,
                         .refreshHz = 60};
    Rows card(hwcards::displays({builtin, external}));
    ASSERT_EQ(card.rows.size(), 2u);
    const auto first = shownTexts({card.rows[0]});
    // The order is part of the check: name, the three badges, then the refresh rate.
    EXPECT_EQ(first.mid(0, 5), (QStringList{u8("eDP-1"), u8("内建"), u8("HDR"), u8("ProMotion"), u8("120 Hz")}));
    EXPECT_TRUE(first.contains(u8("14.2 英寸")));
    const auto second = shownTexts({card.rows[1]});
    // The external display gives no diagonal, so the size row is left out instead of showing zero
    // inches.
    EXPECT_FALSE(second.contains(u8("尺寸")));
    EXPECT_EQ(findAll<OBadge>({card.rows[1]}).size(), 0u);
    EXPECT_TRUE(second.contains(q(external.resolutionText())));

    // Three sensors in two categories give two rows, and the second row holds two bars. The
    // readings 120 and -4 lie outside the 0 to 100 degree scale of the bars.
    Rows sensors(hwcards::sensors({{"x", "Package", 54.6, C::cpu}, {"y", "Tctl", 120, C::other}, {"z", "Edge", -4, C::other}}));
    ASSERT_EQ(sensors.rows.size(), 2u);
    EXPECT_EQ(shownTexts({sensors.rows[0]}).first(), u8("处理器"));
    EXPECT_EQ(sensors.color(u8("55°C")), OColor::success);
    EXPECT_EQ(sensors.color(u8("120°C")), OColor::danger);
    const auto bars = findAll<HwBar>(sensors.rows);
    ASSERT_EQ(bars.size(), 3u);
    // 120 degrees stops at the full width, and -4 still draws a stub of 2 points, so neither
    // leaves the track nor vanishes.
    EXPECT_EQ(bars[1]->fillWidth(100), 100.0);
    EXPECT_EQ(bars[2]->fillWidth(100), 2.0);
}

// setRows reports whether the visible content changed. The three outcomes follow in turn: nothing
// new, a new text in the same widgets, and a new shape that needs new widgets.
TEST(HardwareCards, CardKeepsRowsThatShowNothingNew) {
    HardwareCard card("network", u8("网络"), {});
    EXPECT_EQ(card.titleLabel()->text(), u8("网络"));
    // Latin titles are put in capitals; the Chinese title above stays as it is.
    HardwareCard latin("cpu.fill", u8("gpu"), {OColor::auroraViolet, OColor::auroraOrchid});
    EXPECT_EQ(latin.titleLabel()->text(), u8("GPU"));

    using K = NetworkInterfaceInfo::Kind;
    NetworkInterfaceInfo eth{
        .id = "eth0", .displayName = "Ethernet", .type = K::ethernet, .isActive = true, .ipv4 = "10.0.0.2", .downBytesPerSec = 5};
    EXPECT_TRUE(card.setRows(hwcards::network({eth}, std::nullopt)));
    // The builder makes new widgets at every call, so finding these same pointers after a later
    // setRows proves that the card kept its own.
    const auto before = card.rows();
    eth.downBytesPerSec = 900; // rates are not shown: nothing changes on screen
    EXPECT_FALSE(card.setRows(hwcards::network({eth}, std::nullopt)));
    EXPECT_EQ(card.rows(), before);
    eth.ipv4 = "10.0.0.3";
    EXPECT_TRUE(card.setRows(hwcards::network({eth}, std::nullopt)));
    // A changed text is taken in place: the same widgets show it.
    EXPECT_EQ(card.rows(), before);
    EXPECT_TRUE(shownTexts(card.rows()).contains(u8("10.0.0.3")));
    // A changed shape (a second address row) replaces the rows.
    eth.ipv6 = "fd00::2";
    EXPECT_TRUE(card.setRows(hwcards::network({eth}, std::nullopt)));
    EXPECT_NE(card.rows(), before);
    EXPECT_TRUE(shownTexts(card.rows()).contains(u8("fd00::2")));
}

// The Wi-Fi signal changes at every refresh; an address the user selected stays selected.
TEST(HardwareCards, NetworkRefreshKeepsTheSelectedAddress) {
    using K = NetworkInterfaceInfo::Kind;
    // One IPv4 address and no MAC, so the selectable field found below is the address under test.
    NetworkInterfaceInfo wlan{.id = "wlan0", .displayName = "Wi-Fi", .type = K::wifi, .isActive = true, .ipv4 = "192.168.1.23"};
    WiFiInfo wifi{.ssid = "home", .rssi = -58, .txRate = 866.7, .interfaceName = "wlan0"};
    HardwareCard card("network", u8("网络"), {});
    card.resize(320, 400);
    card.show();
    ASSERT_TRUE(card.setRows(hwcards::network({wlan}, wifi)));
    auto* address = card.findChild<HwSelectableText*>();
    ASSERT_NE(address, nullptr);
    address->setFocus();
    address->selectAll();
    ASSERT_EQ(address->selectedText(), u8("192.168.1.23"));
    // Each value differs from the one before, starting from -58, so every pass has a real change
    // to show and setRows must return true. Replacing the rows would also pass the text check, but
    // would lose the selection.
    for (int rssi : {-61, -57, -70}) {
        wifi.rssi = rssi;
        EXPECT_TRUE(card.setRows(hwcards::network({wlan}, wifi)));
        EXPECT_EQ(card.findChild<HwSelectableText*>(), address) << rssi; // the same widget, updated in place
        EXPECT_EQ(address->selectedText(), u8("192.168.1.23")) << rssi;
        EXPECT_TRUE(shownTexts(card.rows()).contains(q(std::to_string(rssi) + " dBm"))) << rssi;
    }
}

// One Wi-Fi record belongs to one adapter: the wireless one it names, else the first one.
TEST(HardwareCards, WifiRecordOnlyUnderItsOwnAdapter) {
    using K = NetworkInterfaceInfo::Kind;
    const NetworkInterfaceInfo eth{
        .id = "eth0", .displayName = "Ethernet", .type = K::ethernet, .isActive = true, .ipv4 = "10.0.0.2"};
    const NetworkInterfaceInfo wlan0{
        .id = "wlan0", .displayName = "Wi-Fi", .type = K::wifi, .isActive = true, .ipv4 = "10.0.0.3"};
    const NetworkInterfaceInfo wlan1{
        .id = "wlan1", .displayName = "Wi-Fi 2", .type = K::wifi, .isActive = true, .ipv4 = "10.0.0.4"};
    const NetworkInterfaceInfo idle{.id = "wlan2", .displayName = "Wi-Fi 3", .type = K::wifi, .isActive = false};
    // owner is an index into interfaces; an empty one means that no adapter may show the record.
    struct Case {
        const char* what;
        std::vector<NetworkInterfaceInfo> interfaces;
        std::optional<std::string> named;
        std::optional<std::size_t> owner;
    };
    // The fallback to the first wireless adapter applies when the record names none. A name that
    // matches no active adapter gives no owner, since showing the record elsewhere would put one
    // network's data under another adapter.
    const std::vector<Case> cases{
        {"names the second adapter", {eth, wlan0, wlan1}, "wlan1", 2},
        {"names the first adapter", {eth, wlan0, wlan1}, "wlan0", 1},
        {"names none: the first wireless one", {eth, wlan0, wlan1}, std::nullopt, 1},
        {"names an adapter not listed", {eth, wlan0}, "wlan9", std::nullopt},
        {"names an inactive adapter", {eth, idle}, "wlan2", std::nullopt},
        {"no wireless adapter", {eth}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WiFiInfo wifi{.ssid = "home", .rssi = -58, .interfaceName = c.named};
        EXPECT_EQ(hw::wifiOwner(c.interfaces, wifi), c.owner);
        EXPECT_EQ(hw::wifiOwner(c.interfaces, std::nullopt), std::nullopt);
        // The same cases checked on screen: the network name must appear in exactly one row when
        // there is an owner, and nowhere otherwise.
        Rows card(hwcards::network(c.interfaces, wifi));
        int shown = 0;
        for (auto* row : card.rows) shown += shownTexts({row}).contains(u8("home")) ? 1 : 0;
        EXPECT_EQ(shown, c.owner ? 1 : 0);
    }
}

// A figure that moves each refresh (the memory split, a load ring, a sensor's bar) takes its new
// value in place: the card keeps its widgets, and the figure itself decides whether the move
// is worth a frame.
TEST(HardwareCards, MovingFiguresUpdateInPlace) {
    auto none = loadedModel({}, {});
    auto gpuModel = [](double percent) {
        HardwareReadings r;
        r.detail.gpu = GPUInfo{.name = "Radeon 780M", .utilizationPercent = percent};
        return loadedModel({}, r);
    };
    // The two loads straddle a rounding step, 40% and 41%, so the text and the ring both move.
    // Both models must outlive the cases below, whose lambdas hold them by reference.
    auto gpuA = gpuModel(40.2), gpuB = gpuModel(40.6);
    // Everything but the app share stays fixed, so the two builds differ in the split alone.
    auto memory = [&](std::int64_t app) {
        SystemSnapshot s;
        s.memoryTotal = 16LL << 30;
        s.memoryUsed = 8LL << 30;
        s.memoryApp = app;
        s.memoryPressure = 1;
        return hwcards::memory(s, *none);
    };
    auto sensor = [](double celsius) { return hwcards::sensors({{"x", "Package", celsius, C::cpu}}); };
    // before and after are factories, not finished widgets: each set is built at the moment it is
    // handed to the card. shown reads the value back from the figure that is on the card.
    struct Case {
        const char* name;
        std::function<std::vector<QWidget*>()> before, after;
        std::function<double(HardwareCard&)> shown;
        double expected;
    };
    // The steps are small on purpose. The memory case adds 5,000,000 bytes to 4 of 16 GiB, moving
    // the fraction from 0.25 to about 0.2503, and the figure must still receive it.
    const std::vector<Case> cases{
        {"memory split", [&] { return memory(4LL << 30); }, [&] { return memory((4LL << 30) + 5'000'000); },
         [](HardwareCard& c) { return findAll<OSegmentBar>(c.rows())[0]->segments()[0].fraction; },
         static_cast<double>((4LL << 30) + 5'000'000) / static_cast<double>(16LL << 30)},
        {"load ring", [&] { return hwcards::gpu(SystemSnapshot{}, *gpuA); },
         [&] { return hwcards::gpu(SystemSnapshot{}, *gpuB); },
         [](HardwareCard& c) { return findAll<ORingGauge>(c.rows())[0]->progress(); }, 0.406},
        {"sensor bar", [&] { return sensor(54.2); }, [&] { return sensor(54.7); },
         [](HardwareCard& c) { return findAll<HwBar>(c.rows())[0]->fraction(); }, 0.547},
    };
    for (const auto& k : cases) {
        HardwareCard card("cpu", u8("卡"), {});
        card.resize(320, 400);
        ASSERT_TRUE(card.setRows(k.before())) << k.name;
        const auto before = card.rows();
        // The top rows alone could stay the same while something inside them was swapped, so the
        // full list of descendants is recorded too.
        const auto widgets = card.findChildren<QWidget*>();
        EXPECT_TRUE(card.setRows(k.after())) << k.name;
        EXPECT_EQ(card.rows(), before) << k.name;
        EXPECT_EQ(card.findChildren<QWidget*>(), widgets) << k.name; // not one widget replaced
        // Keeping the widgets is half of the rule; the kept figure must also hold the new value
        // and not the one it was built with.
        EXPECT_NEAR(k.shown(card), k.expected, 1e-9) << k.name;
    }
}
