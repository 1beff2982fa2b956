/*
 * Turns snapshots, readings and device lists into what the tray panels show: texts, colours,
 * symbol names and bar fractions. Nothing here creates a widget or keeps state between calls; the
 * builders take the results and draw them. A missing reading stays an empty optional until the
 * function that shows it picks a dash or a neutral colour, or leaves the row out. Some texts are
 * returned as untranslated keys, such as those of thermalChip, and are translated where they are
 * used, while overviewCards returns finished texts.
 */
#include "features/menubar/PanelData.h"

#include "common/Format.h"
#include "design/locale/Localization.h"
#include "design/paint/OFinite.h"
#include "design/tokens/OColor.h"
#include "domain/ByteCount.h"
#include "features/menubar/MenuBarTexts.h"

#include <algorithm>
#include <cmath>

namespace ovra {

// There is no default case, so a compiler can warn when a metric is added but not handled. The
// empty list after the switch is reached only by a value outside the enum.
ODynColors MenuMetricInfo::colors(MenuMetric m) {
    switch (m) {
    case MenuMetric::cpu: return OColor::metricCPU();
    case MenuMetric::memory: return OColor::metricMemory();
    case MenuMetric::network: return OColor::metricNetwork();
    case MenuMetric::temperature: return {OColor::warning, OColor::accentPink};
    case MenuMetric::disk: return OColor::metricDisk();
    case MenuMetric::gpu: return OColor::metricGPU();
    }
    return {};
}

// CPU and GPU differ only in the filled form of the glyph. The pointers are to literals, so
// callers may keep them.
const char* MenuMetricInfo::symbol(MenuMetric m) {
    switch (m) {
    case MenuMetric::cpu: return "cpu";
    case MenuMetric::memory: return "memorychip";
    case MenuMetric::network: return "antenna.radiowaves.left.and.right";
    case MenuMetric::temperature: return "thermometer.medium";
    case MenuMetric::disk: return "internaldrive";
    case MenuMetric::gpu: return "cpu.fill";
    }
    return "";
}

// These texts have not been through `oLoc`, unlike the card titles in overviewCards.
const char* MenuMetricInfo::title(MenuMetric m) {
    switch (m) {
    case MenuMetric::cpu: return "处理器";
    case MenuMetric::memory: return "内存";
    case MenuMetric::network: return "网络";
    case MenuMetric::temperature: return "温度";
    case MenuMetric::disk: return "磁盘";
    case MenuMetric::gpu: return "GPU";
    }
    return "";
}

// The match is exact and case-sensitive, and the id of the temperature item is "temp", not the
// metric's full name. Any other id gives no metric.
std::optional<MenuMetric> menuMetricForItem(std::string_view id) {
    if (id == "cpu") return MenuMetric::cpu;
    if (id == "memory") return MenuMetric::memory;
    if (id == "network") return MenuMetric::network;
    if (id == "disk") return MenuMetric::disk;
    if (id == "gpu") return MenuMetric::gpu;
    if (id == "temp") return MenuMetric::temperature;
    return std::nullopt;
}

namespace PanelData {

// Takes the first four processes in the order given and does not sort, so the list must already be
// ranked by the figure that `kind` shows.
std::vector<ProcessRow> processRows(const std::vector<ProcessUsage>& processes, ProcKind kind) {
    const std::size_t n = std::min<std::size_t>(4, processes.size());
    double scale = 0;
    // Memory bars are relative to the largest of the shown rows: 800, 400 and 200 MB fill 1, 0.5
    // and 0.25.
    for (std::size_t i = 0; i < n; ++i) scale = std::max(scale, static_cast<double>(processes[i].memoryBytes));
    // When no shown process uses any memory, this makes the division below 0 / 1 instead of 0 / 0,
    // so the bars are empty rather than NaN.
    if (scale < 2) scale = 1;
    std::vector<ProcessRow> out;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = processes[i];
        ProcessRow row{p.id, p.name, {}, 0};
        if (kind == ProcKind::cpu) {
            row.value = cformat("%.1f%%", {oFinite(p.cpuPercent)});
            // CPU bars use a fixed scale of 100 percent, not the largest row. A process on several
            // cores at 250 percent keeps "250.0%" as its text while its bar stops at full.
            row.fill = std::clamp(oFinite(p.cpuPercent) / 100, 0.0, 1.0);
        } else {
            row.value = formattedMemory(p.memoryBytes);
            row.fill = std::clamp(static_cast<double>(p.memoryBytes) / scale, 0.0, 1.0);
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::string ringCenterLabel(double fraction, const std::string& suffix) {
    // coreGrid takes its average through the same `usagePercent`, so both round alike.
    return std::to_string(usagePercent(fraction)) + suffix;
}

// 1000 MHz is the first value shown in GHz: 1000 gives "1.00 GHz" and 3228 gives "3.23 GHz". NaN
// fails the comparison, so it ends in the MHz branch, where it is passed on as it is instead of
// through `oFinite`.
std::string freqText(double mhz) {
    if (mhz >= 1000) return cformat("%.2f GHz", {oFinite(mhz) / 1000});
    return cformat("%.0f MHz", {std::isnan(mhz) ? mhz : oFinite(mhz)});
}

std::string coreCaption(const std::optional<MachineInfo>& machine, int shownCores) {
    if (!machine) return {};
    // The machine's own count wins; the number of cores on show stands in when it is not positive.
    // Without machine info there is no caption at all, even if cores are shown.
    const int cores = machine->cores > 0 ? machine->cores : shownCores;
    if (cores <= 0) return {};
    // The split is named only when both kinds of core are present and the clusters are known, as
    // in 10 cores with 8 + 2. Otherwise the caption gives just the total.
    if (machine->performanceCores > 0 && machine->efficiencyCores > 0 && !machine->coreClusters.empty())
        return oLocF("%d 核 · %d 性能 + %d 能效", {cores, machine->performanceCores, machine->efficiencyCores});
    return oLocF("%d 逻辑核心 · 每核实时", {cores});
}

CoreGrid coreGrid(const std::vector<double>& perCore, const std::optional<MachineInfo>& machine) {
    CoreGrid g;
    const int n = static_cast<int>(perCore.size());
    // Between one and eight columns: no cores still gives 1, which keeps a division by the column
    // count valid, and 10 cores give 8 columns and so a second row.
    g.columns = std::min(std::max(n, 1), 8);
    // The dots are matched to cores by position, so they are used only when there is exactly one
    // entry per core. With a different count they would mark the wrong cores.
    if (machine && static_cast<int>(machine->coreClusters.size()) == n) g.performanceDots = machine->coreClusters;
    g.caption = coreCaption(machine, n);
    double sum = 0;
    // Each value goes through `oFinite` before it is added, since one NaN in a plain sum would
    // make the whole average NaN.
    for (double v : perCore) sum += oFinite(v);
    const int avg = n ? usagePercent(sum / n) : 0;
    g.accessibilityValue = oLocF("平均 %d%%", {avg});
    return g;
}

std::string sharePercent(double fraction) { return usagePercentText(fraction); }

std::string loadAverages(const SystemSnapshot& s) {
    return cformat("%.2f  %.2f  %.2f", {oFinite(s.load1), oFinite(s.load5), oFinite(s.load15)});
}

// Unknown pressure gets a neutral pair, 4 the danger pair and 2 the warning pair; every other
// known value counts as normal. pressureLevelColor tests the same numbers, so change the two
// together.
ODynColors pressureColors(std::optional<int> pressure) {
    if (!pressure) return {OColor::textTertiary, OColor::textTertiary};
    if (pressure == 4) return {OColor::danger, OColor::accentPink};
    if (pressure == 2) return {OColor::warning, OColor::accentPink};
    return {OColor::success, OColor::accentTeal};
}

std::vector<MemorySegment> memorySegments(const SystemSnapshot& s) {
    // A total of zero, as in a snapshot not yet filled, would divide by zero; the floor of 1
    // prevents that. With a total of 16 GB, 4 GB of app memory gives 0.25. The fractions are not
    // clamped.
    const double divisor = std::max(static_cast<double>(s.memoryTotal), 1.0);
    // The first number is a segment's id, not its position: id 4 stands before id 3 on purpose of
    // the list order, which is the order handed to the caller.
    return {
        {0, static_cast<double>(s.memoryApp) / divisor, OColor::ring(2)},
        {1, static_cast<double>(s.memoryWired) / divisor, OColor::ring(0)},
        {2, static_cast<double>(s.memoryCompressed) / divisor, OColor::memCompressed},
        {4, static_cast<double>(s.memoryOther) / divisor, OColor::memOther()},
        {3, static_cast<double>(s.memoryCached) / divisor, OColor::ring(3)},
    };
}

// A negative figure becomes 0, but a missing one stays missing, so that a legend row can show a
// dash instead of a false zero.
std::optional<std::int64_t> availableMemory(const SystemSnapshot& s) {
    if (!s.memoryAvailable) return std::nullopt;
    return std::max<std::int64_t>(0, *s.memoryAvailable);
}

double swapFraction(const SystemSnapshot& s) {
    // A machine without swap has a total of 0 and gets an empty share instead of a division by
    // zero.
    return s.swapTotal > 0 ? static_cast<double>(s.swapUsed) / static_cast<double>(s.swapTotal) : 0;
}

RateChart rateChart(const std::vector<double>& first, const std::vector<double>& second) {
    // Rates the tray shows are drawn to a scale of at least one byte a second.
    constexpr double floor = 1;
    // The arguments swap places for the second series, so each is scaled with the other in view
    // and the two lines can be compared. All three calls need the same floor, or the lines would
    // not match the scale returned with them.
    return {scaledRates(first, second, floor), scaledRates(second, first, floor), rateScale(first, second, floor)};
}

// Keeps the first three that are active and counted, in the order given. That order matters beyond
// the list: panelSubject names the first of them.
std::vector<NetworkInterfaceInfo> activeInterfaces(const std::vector<NetworkInterfaceInfo>& all) {
    std::vector<NetworkInterfaceInfo> out;
    for (const auto& i : all)
        if (i.isActive && i.counted && out.size() < 3) out.push_back(i);
    return out;
}

const char* interfaceSymbol(NetworkInterfaceInfo::Kind kind) {
    using K = NetworkInterfaceInfo::Kind;
    switch (kind) {
    case K::wifi: return "wifi";
    case K::ethernet: return "cable.connector";
    case K::cellular: return "antenna.radiowaves.left.and.right";
    case K::loopback: return "arrow.triangle.2.circlepath";
    case K::vpn: return "lock.shield";
    case K::other: return "network";
    }
    return "network";
}

// IPv4 is preferred. interfaceRow makes its address line only if there is a result here, so a
// change in what counts as an address also changes the shape of the row.
std::optional<std::string> interfaceAddress(const NetworkInterfaceInfo& i) {
    if (i.ipv4) return i.ipv4;
    return i.ipv6;
}

// The text is a key that ThermalChipView and overviewCards translate. A missing level has its own
// neutral chip; the return after the switch is only for a value outside the enum.
ThermalChip thermalChip(std::optional<ThermalLevel> level) {
    if (!level) return {"未知", "thermometer.medium", OColor::textSecondary};
    switch (*level) {
    case ThermalLevel::nominal: return {"正常", "checkmark.circle.fill", OColor::success};
    case ThermalLevel::fair: return {"一般", "thermometer.low", OColor::accentTeal};
    case ThermalLevel::serious: return {"偏热", "thermometer.high", OColor::warning};
    case ThermalLevel::critical: return {"过热", "flame.fill", OColor::danger};
    }
    return {"正常", "checkmark.circle.fill", OColor::success};
}

// Both limits are inclusive: 70 is already a warning and 85 already danger. NaN fails both
// comparisons and keeps the plain text colour.
ODynColor temperatureColor(double celsius) {
    if (celsius >= 85) return OColor::danger;
    if (celsius >= 70) return OColor::warning;
    return OColor::textPrimary;
}

double sensorBarFraction(double celsius) {
    // NaN has to be caught first because `std::clamp` would hand it back. The scale runs from 20
    // to 105 degrees, so 62.5 gives 0.5 and anything outside sticks to an end.
    if (std::isnan(celsius)) return 0;
    return std::clamp((celsius - 20) / 85, 0.0, 1.0);
}

std::string sensorDisplayName(const std::string& name) {
    std::string out = name;
    using Swap = std::pair<std::string_view, std::string_view>;
    // The longest pattern must come first, as each one contains the next. "GPU MTR Temp Sensor1"
    // becomes "GPU #1"; with the second pattern first it would end as "GPU MTR #1".
    static constexpr Swap swaps[] = {{" MTR Temp Sensor", " #"}, {" Temp Sensor", " #"}, {"Temp Sensor", "#"}};
    for (const auto& [from, to] : swaps) {
        // The search goes on behind the text just put in, so a replacement is not scanned again
        // and the loop ends.
        for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
            out.replace(at, from.size(), to);
    }
    return out;
}

std::vector<TempReading> sortedSensors(const std::vector<TempReading>& readings) {
    auto out = readings;
    // A stable sort keeps sensors that rank equal in the order they came in, so their rows do not
    // trade places between refreshes.
    std::stable_sort(out.begin(), out.end(), warmerFirst);
    return out;
}

std::optional<double> avgTemp(const std::vector<TempReading>& readings, TempReading::Category category) {
    double sum = 0;
    int count = 0;
    // Readings without a value are left out of both sum and count: 40, 50 and a missing one
    // average 45. If nothing is left the result is empty, which also avoids dividing by zero.
    for (const auto& r : readings)
        if (r.category == category && r.hasValue()) {
            sum += r.celsius;
            ++count;
        }
    if (!count) return std::nullopt;
    return sum / count;
}

std::string sensorDegrees(double celsius) {
    // Infinity gives the dash here as well, not just NaN.
    return std::isfinite(celsius) ? MenuBarTexts::printfWhole(celsius, "°") : std::string("—");
}

std::string heroDegrees(double celsius) {
    if (std::isnan(celsius)) return "—"; // no reading, as every other temperature shows it
    // `lround` has no defined result for an infinite value, so `oFinite` comes first. Halves round
    // away from zero: 64.5 shows as 65.
    return formatInt(static_cast<std::int64_t>(std::lround(oFinite(celsius)))) + "°";
}

std::string gpuName(const std::optional<GPUInfo>& gpu) {
    if (gpu && !gpu->name.empty()) return gpu->name;
    return "GPU";
}

std::optional<std::string> panelSubject(std::optional<MenuMetric> metric, const PanelSubjects& subjects) {
    // An empty name counts as no subject, so showChip hides the chip instead of showing it blank.
    const auto named = [](const std::string& text) -> std::optional<std::string> {
        if (text.empty()) return std::nullopt;
        return text;
    };
    const auto& machine = subjects.machine;
    if (!metric) return machine ? named(machine->model) : std::nullopt;
    switch (*metric) {
    case MenuMetric::cpu: return machine ? named(machine->chip) : std::nullopt;
    case MenuMetric::memory: return machine ? named(machine->memory) : std::nullopt;
    case MenuMetric::network: {
        const auto active = activeInterfaces(subjects.interfaces);
        return active.empty() ? std::nullopt : named(active.front().displayName);
    }
    case MenuMetric::disk: {
        const auto& v = subjects.volumes;
        // The volume mounted at "/" comes first, then the first internal one. External drives
        // alone give no subject.
        auto drive = std::find_if(v.begin(), v.end(), [](const StorageHealth& s) { return s.id == "/"; });
        if (drive == v.end()) drive = std::find_if(v.begin(), v.end(), [](const StorageHealth& s) { return s.isInternal; });
        if (drive == v.end()) return std::nullopt;
        // The drive's model is preferred over the volume's name, and if both are empty there is no
        // subject.
        return drive->model.empty() ? named(drive->name) : named(drive->model);
    }
    case MenuMetric::gpu: return subjects.gpu ? named(subjects.gpu->name) : std::nullopt;
    case MenuMetric::temperature: break;
    }
    return std::nullopt;
}

std::vector<StorageHealth> shownVolumes(const std::vector<StorageHealth>& volumes) {
    std::vector<StorageHealth> out;
    // An internal volume stays listed even when it is full; an external one needs some free space
    // to appear.
    for (const auto& v : volumes)
        if (v.isInternal || v.space.available > 0) out.push_back(v);
    return out;
}

bool smartBadge(const StorageHealth& v) { return v.isInternal && v.smartHealth == DriveHealth::normal; }

std::optional<const char*> trimValue(const std::vector<StorageHealth>& volumes) {
    // The first internal volume decides alone. If its TRIM state is unknown the result is empty,
    // even when a later internal volume has one, and unknown is kept apart from off. The text is
    // an untranslated key.
    for (const auto& v : volumes) {
        if (!v.isInternal) continue;
        if (!v.trimEnabled) return std::nullopt;
        return *v.trimEnabled ? "已启用" : "未启用";
    }
    return std::nullopt;
}

ODynColor pressureLevelColor(std::optional<int> pressure) {
    if (!pressure) return OColor::textSecondary;
    if (pressure == 4) return OColor::danger;
    if (pressure == 2) return OColor::warning;
    return OColor::success;
}

// The limits belong to the lower band: 15 is danger, 16 to 30 a warning, 31 and up normal.
ODynColor batteryColor(int p) {
    if (p <= 15) return OColor::danger;
    if (p <= 30) return OColor::warning;
    return OColor::success;
}

const char* batterySymbol(int p, bool charging) {
    // Charging wins over the level. Below it the limits pick the nearest quarter: 12 gives the
    // empty battery, 13 to 37 a quarter, 38 to 62 half, and 88 and up full.
    if (charging) return "battery.100.bolt";
    if (p < 13) return "battery.0";
    if (p < 38) return "battery.25";
    if (p < 63) return "battery.50";
    if (p < 88) return "battery.75";
    return "battery.100";
}

// The full bar is 108 wide and the least is 3, so a tiny share stays visible: 0.5 gives 54, while
// 0.01 would give 1.08 and becomes 3. Zero also gives 3.
double overviewBarWidth(double fraction) { return std::max(3.0, 108 * std::clamp(oFinite(fraction), 0.0, 1.0)); }

// The cards come out in display order. Those for GPU and battery depend on a reading; the other
// five are there for every snapshot, so the number of cards changes only with these two.
std::vector<OverviewCard> overviewCards(const SystemSnapshot& s) {
    using K = OverviewRow::Kind;
    const auto pct = [](double f) { return usagePercentText(f); };
    const auto degrees = [](double c) { return MenuBarTexts::printfWhole(c, "°C"); };
    std::vector<OverviewCard> cards;
    const auto cpu = OColor::metricCPU();
    cards.push_back({oLoc("处理器"),
                     "cpu",
                     pct(s.cpuUsage),
                     cpu.front(),
                     {{K::bar, oLoc("用户"), pct(s.cpuUser), s.cpuUser, cpu.front()},
                      {K::bar, oLoc("系统"), pct(s.cpuSystem), s.cpuSystem, cpu.value(1)}}});
    const auto mem = OColor::metricMemory();
    const auto level = pressureLevelColor(s.memoryPressure);
    // The pressure bar has no text of its own; the badge below it says the level in words, in the
    // same colour.
    cards.push_back({oLoc("内存"),
                     "memorychip",
                     pct(s.memoryUsedFraction()),
                     mem.front(),
                     {{K::bar, oLoc("占用"), formattedMemory(s.memoryUsed), s.memoryUsedFraction(), mem.front()},
                      {K::bar, oLoc("压力"), "", s.memoryPressureFraction(), level},
                      {K::badge, oLoc("内存压力"), oLoc(s.memoryPressureLabel()), 0, level}}});
    if (s.gpuUsage) {
        const double g = *s.gpuUsage;
        OverviewCard card{"GPU",
                          "cpu.fill",
                          pct(g),
                          OColor::metricGPU().front(),
                          {{K::bar, oLoc("占用"), pct(g), g, OColor::metricGPU().front()}}};
        // A temperature of zero or less is taken as no reading, so the row is left out instead of
        // showing 0°C. The cooling card applies the same test.
        if (s.gpuTemp && *s.gpuTemp > 0) card.rows.push_back({K::info, oLoc("温度"), degrees(*s.gpuTemp), 0, {}});
        cards.push_back(std::move(card));
    }
    cards.push_back(
        {oLoc("存储"),
         "internaldrive",
         std::to_string(s.disk.usedPercent()) + "%",
         OColor::metricDisk().front(),
         {{K::bar, oLoc("已用"), formattedBytes(s.disk.used()), s.disk.usedFraction(), OColor::metricDisk().front()}}});
    // Rates have no natural maximum, so these rows are plain text with a fraction of 0 and the
    // card has no headline figure.
    cards.push_back({oLoc("网络"),
                     "antenna.radiowaves.left.and.right",
                     "",
                     OColor::metricNetwork().front(),
                     {{K::info, "↓ " + oLoc("下载"), formattedRate(s.netDownBytesPerSec), 0, {}},
                      {K::info, "↑ " + oLoc("上传"), formattedRate(s.netUpBytesPerSec), 0, {}}}});
    OverviewCard cooling{oLoc("散热"), "thermometer.medium", "", OColor::warning, {}};
    if (s.cpuTemp && *s.cpuTemp > 0) cooling.rows.push_back({K::info, oLoc("处理器温度"), degrees(*s.cpuTemp), 0, {}});
    if (s.gpuTemp && *s.gpuTemp > 0) cooling.rows.push_back({K::info, oLoc("GPU 温度"), degrees(*s.gpuTemp), 0, {}});
    // Only a missing speed drops the row; a fan standing still is shown with 0 RPM.
    if (s.fanRPM) cooling.rows.push_back({K::info, oLoc("风扇"), formatInt(*s.fanRPM) + " RPM", 0, {}});
    const auto chip = thermalChip(s.thermal);
    // Added whatever the readings, so the cooling card has at least this row even without sensors
    // or fans.
    cooling.rows.push_back({K::badge, oLoc("热状态"), oLoc(chip.text), 0, chip.color});
    cards.push_back(std::move(cooling));
    if (s.batteryPercent) {
        const int p = *s.batteryPercent;
        // One text serves both the card's headline and its charge bar; the bar takes the same
        // percentage as a fraction, so 80 fills 0.8.
        const auto text = formatInt(p) + "%";
        cards.push_back({oLoc("电池"),
                         batterySymbol(p, s.batteryCharging),
                         text,
                         batteryColor(p),
                         {{K::bar, oLoc("电量"), text, p / 100.0, batteryColor(p)},
                          {K::badge, oLoc("状态"), oLoc(s.batteryCharging ? "充电中" : "使用电池"), 0,
                           s.batteryCharging ? OColor::success : OColor::textSecondary}}});
    }
    return cards;
}

} // namespace PanelData
} // namespace ovra
