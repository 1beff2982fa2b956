/*
 * Turns hardware readings and benchmark results into the words, colours, symbols and order that
 * the pages show. The functions keep no state between calls; translated wording is looked up at
 * each call, so rebuilding a view is enough to follow a change of language. Missing readings get
 * their own wording, a dash or an empty optional, so they are not mistaken for real values. The
 * first namespace serves the hardware page and its cards, the second the disk benchmark.
 */
#include "features/hardware/HardwareTexts.h"

#include "common/Format.h"
#include "design/charts/OSpeedGauge.h"
#include "design/locale/Localization.h"
#include "design/locale/OLang.h"
#include "design/locale/OLocale.h"
#include "design/locale/StringsBundle.h"
#include "design/tokens/OColor.h"
#include "features/kit/DateTexts.h"
#include "infrastructure/hardware/SystemDiskName.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace ovra {

namespace hw {

// Switches unit at 1000 MHz: 3504 gives "3.50 GHz", 800 gives "800 MHz".
std::string freqText(double mhz) {
    if (mhz >= 1000) return cformat("%.2f GHz", {mhz / 1000});
    return cformat("%.0f MHz", {mhz});
}

// Shows the two largest units and drops the rest without rounding: 93784 s is 1 day and 7384 s
// over, so 1 day 2 hours. A negative span reads as 0 minutes.
std::string uptimeText(std::int64_t s) {
    if (s >= 86400) return oLocF("%d 天 %d 小时", {s / 86400, (s % 86400) / 3600});
    if (s >= 3600) return oLocF("%d 小时 %d 分钟", {s / 3600, (s % 3600) / 60});
    return oLocF("%d 分钟", {std::max<std::int64_t>(s, 0) / 60});
}

// If the clock was set back and `since` lies after `now`, the negative span ends up as 0 minutes.
std::string uptimeText(WallTime since, WallTime now) {
    return uptimeText(std::chrono::duration_cast<std::chrono::seconds>(now - since).count());
}

// For whole numbers, above 79 is the same limit as the 80 in batteryAdvice(), so colour and advice
// change together on health.
ODynColors healthColors(std::int64_t health) {
    if (health > 79) return {OColor::success, OColor::accentTeal};
    return {OColor::warning, OColor::accentPink};
}

// The worn case is tested first, so many cycles outweigh good health: 95 % with 1000 cycles is
// worn, 95 % with 850 falls through to the middle advice, and 95 % with 300 is good.
Advice batteryAdvice(std::int64_t health, std::int64_t cycles) {
    if (health < 80 || cycles >= 1000)
        return {oLoc("容量已明显衰减，可考虑更换电池以恢复续航"), "exclamationmark.triangle.fill", OColor::warning};
    if (health >= 90 && cycles < 800) return {oLoc("电池健康良好，正常使用即可"), "checkmark.seal.fill", OColor::success};
    return {oLoc("电池健康正常，随循环增加会逐步衰减"), "battery.75", OColor::accentTeal};
}

Badge batteryState(const BatteryHealth& b) {
    // Asked before external power, since a battery that is charging may have both flags set.
    if (b.isCharging) return {oLoc("充电中"), OColor::success};
    if (b.externalConnected) return {oLoc("已充满"), OColor::textSecondary};
    return {oLoc("使用电池"), OColor::textSecondary};
}

// Scales the history to its own peak and keeps its length, with 0 for a value that is not finite:
// 5, 10, NaN becomes 0.5, 1, 0. The peak starts at 1, which rules out division by zero and keeps a
// tiny load from filling the chart: 0.2 and 0.5 stay as they are.
std::vector<double> powerTrend(const std::vector<double>& history) {
    double peak = 1.0;
    for (double v : history)
        if (std::isfinite(v)) peak = std::max(peak, v);
    std::vector<double> out;
    out.reserve(history.size());
    for (double v : history) out.push_back(std::isfinite(v) ? v / peak : 0.0);
    return out;
}

// Looks for the family name anywhere in the identifier, and the first match in the table wins. The
// order matters: "iMacPro1,1" contains both "iMac" and "MacPro" and must meet "iMac" first. An
// identifier such as "Mac14,2" matches none and gets the chip symbol.
std::string heroIcon(const std::string& id) {
    static const std::pair<const char*, const char*> families[] = {
        {"MacBook", "laptopcomputer"}, {"Macmini", "macmini"},    {"MacStudio", "macstudio"},
        {"iMac", "desktopcomputer"},   {"MacPro", "macpro.gen3"},
    };
    for (const auto& [name, symbol] : families)
        if (id.find(name) != std::string::npos) return symbol;
    return "cpu";
}

// The speed is added only after a type, so a speed without a type is left out. A full text has the
// form "16 GB · LPDDR5 6400 MT/s".
std::string memorySpecText(const std::optional<HardwareProfile>& profile, const std::optional<HardwareDetails>& details) {
    if (!profile) return "—";
    std::string text = profile->memoryDescription;
    if (details && !details->memoryType.empty()) {
        text += " · " + details->memoryType;
        if (!details->memorySpeed.empty()) text += " " + details->memorySpeed;
    }
    return text;
}

std::string bootText(WallTime boot) { return dateTimeText(boot, interfaceDateLocale()); }

// The order here is the order in the grid, and the ids end up in the cells' object names. Without
// a profile the list is empty even if frequencies or a boot date are known, and the page hides the
// grid.
std::vector<SpecItem> specItems(const SpecInputs& in) {
    std::vector<SpecItem> items;
    if (!in.profile) return items;
    const auto& p = *in.profile;
    items.push_back({"chip", oLoc("芯片"), p.chip, std::nullopt});
    // Worded now, not when the profile was read, so it follows a change of language.
    items.push_back({"cores", oLoc("核心"), p.totalCores > 0 ? oLocF("%d 核", {p.totalCores}) : p.coreDescription, std::nullopt});
    items.push_back({"memory", oLoc("内存"), memorySpecText(in.profile, in.details), std::nullopt});
    items.push_back({"os", oLoc("系统"), p.operatingSystem, std::nullopt});
    if (!p.modelIdentifier.empty()) items.push_back({"model", oLoc("型号"), p.modelIdentifier, std::nullopt});
    if (in.details && !in.details->modelNumber.empty())
        items.push_back({"modelno", oLoc("型号编号"), in.details->modelNumber, std::nullopt});
    // The only item with a copy value, which is what makes the page build a copy button for it.
    if (!p.serialNumber.empty()) items.push_back({"serial", oLoc("序列号"), p.serialNumber, p.serialNumber});
    // A frequency of 0 is treated like a missing one and gets no row.
    if (in.freqP && *in.freqP > 0) items.push_back({"freqp", oLoc("性能核频率"), freqText(*in.freqP), std::nullopt});
    if (in.freqE && *in.freqE > 0) items.push_back({"freqe", oLoc("能效核频率"), freqText(*in.freqE), std::nullopt});
    if (in.bootDate) {
        items.push_back({"uptime", oLoc("开机时长"), uptimeText(*in.bootDate, in.now), std::nullopt});
        items.push_back({"boot", oLoc("上次开机"), bootText(*in.bootDate), std::nullopt});
    }
    return items;
}

// Each limit belongs to the hotter band: 70 is already a warning, 69.9 is not. The unrounded value
// decides, so 84.6 is displayed as 85 but keeps the warning colour.
ODynColor tempColor(double t) {
    if (t >= 85) return OColor::danger;
    if (t >= 70) return OColor::warning;
    if (t >= 55) return OColor::accentTeal;
    return OColor::success;
}

std::string celsiusText(double celsius) { return std::isfinite(celsius) ? cformat("%.0f°C", {celsius}) : std::string("—"); }

ThermalWord thermalWord(std::optional<ThermalLevel> level) {
    if (!level) return {oLoc("未知"), OColor::textSecondary};
    switch (*level) {
    case ThermalLevel::fair: return {oLoc("一般"), OColor::accentTeal};
    case ThermalLevel::serious: return {oLoc("偏热"), OColor::warning};
    case ThermalLevel::critical: return {oLoc("过热"), OColor::danger};
    // Nominal shares the return below the switch, which also gives the function a result after it.
    case ThermalLevel::nominal: break;
    }
    return {oLoc("正常"), OColor::success};
}

ThermalWord thermalWord(int rawState) {
    switch (rawState) {
    case 1: return thermalWord(ThermalLevel::fair);
    case 2: return thermalWord(ThermalLevel::serious);
    case 3: return thermalWord(ThermalLevel::critical);
    case 0: return thermalWord(ThermalLevel::nominal);
    // An unlisted number reads as unknown, not as normal.
    default: return thermalWord(std::nullopt);
    }
}

// Only 2 and 4 stand out; any other level that is present reads as normal, and an absent one as
// unknown.
Badge pressureBadge(std::optional<int> level) {
    if (!level) return {oLoc("未知"), OColor::textSecondary};
    if (level == 4) return {oLoc("危险"), OColor::danger};
    if (level == 2) return {oLoc("警告"), OColor::warning};
    return {oLoc("正常"), OColor::success};
}

// Returns the index of the interface that the Wi-Fi details belong to, valid only for the vector
// passed in. Inactive and non-Wi-Fi interfaces are passed over. If the details carry no interface
// name, the first active Wi-Fi interface gets them.
std::optional<std::size_t> wifiOwner(const std::vector<NetworkInterfaceInfo>& interfaces, const std::optional<WiFiInfo>& wifi) {
    if (!wifi) return std::nullopt;
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        const auto& n = interfaces[i];
        if (!n.isActive || n.type != NetworkInterfaceInfo::Kind::wifi) continue;
        if (!wifi->interfaceName || *wifi->interfaceName == n.id) return i;
    }
    return std::nullopt;
}

// Keeps two cases apart: nothing read yet gives a dash, while a finished read without an adapter
// says so.
std::string gpuModelText(const std::optional<GPUInfo>& gpu) {
    if (!gpu) return "—";
    if (!gpu->adapterFound) return oLoc("未找到图形适配器");
    return gpu->name;
}

// The result is a fraction. The snapshot's figure is preferred and used as it is; the fallback is
// a percentage, so 45 becomes 0.45.
std::optional<double> gpuUtilisation(const std::optional<SystemSnapshot>& snapshot, const std::optional<GPUInfo>& gpu) {
    if (snapshot && snapshot->gpuUsage) return *snapshot->gpuUsage;
    if (gpu && gpu->utilizationPercent) return *gpu->utilizationPercent / 100.0;
    return std::nullopt;
}

// Internal volumes are kept even when full; others need some space available. The order is
// unchanged.
std::vector<StorageHealth> listedVolumes(const std::vector<StorageHealth>& storage) {
    std::vector<StorageHealth> out;
    for (const auto& v : storage)
        if (v.isInternal || v.space.available > 0) out.push_back(v);
    return out;
}

Badge smartBadge(DriveHealth health, const std::string& ownText) {
    // A drive whose health could not be read is not a drive in trouble: absent reads "—" in
    // the neutral colour, never in the warning colour.
    const bool absent = health == DriveHealth::unread || (health == DriveHealth::other && ownText.empty());
    const std::string shown = absent ? std::string("—") : oLoc(driveHealthKey(health, ownText));
    // A drive's own text that is neither normal nor absent falls to the warning colour.
    const ODynColor color = health == DriveHealth::normal ? OColor::success : absent ? OColor::textTertiary : OColor::warning;
    return {oLocF("SMART %@", {shown}), color};
}

// The NVMe wear figure may exceed 100, so 130 used gives 0 left, not -30.
std::int64_t lifeRemaining(const NVMeSMART& smart) { return std::max<std::int64_t>(0, 100 - smart.percentUsed); }
// Exactly 20 left is not yet low: 80 used gives false, 81 gives true.
bool lowLife(const NVMeSMART& smart) { return 100 - smart.percentUsed < 20; }

// The table fixes the order of the groups, and a category without readings yields no group.
std::vector<SensorGroup> sensorGroups(const std::vector<TempReading>& temps) {
    using C = TempReading::Category;
    const std::pair<C, std::string> table[] = {
        {C::cpu, oLoc("处理器")},   {C::gpu, "GPU"},          {C::ssd, oLoc("固态硬盘")}, {C::battery, oLoc("电池")},
        {C::ambient, oLoc("环境")}, {C::other, oLoc("其他")},
    };
    std::vector<SensorGroup> groups;
    for (const auto& [category, title] : table) {
        std::vector<TempReading> readings;
        for (const auto& t : temps)
            if (t.category == category) readings.push_back(t);
        // Sorting has to come before the cut to 8, so the readings dropped from the last group are
        // those warmerFirst ranks lowest. The stable sort leaves equals in their incoming order,
        // so they don't swap places between refreshes.
        std::stable_sort(readings.begin(), readings.end(), warmerFirst);
        if (category == C::other && readings.size() > 8) readings.resize(8);
        if (!readings.empty()) groups.push_back({title, std::move(readings)});
    }
    return groups;
}

// 100 °C fills the bar: 50 at a width of 120 gives 60, and hotter readings stay at 120. Negative
// and non-finite readings get the minimum of 2, so a bar remains visible.
double sensorFill(double celsius, double width) {
    const double f = std::isfinite(celsius) ? std::min(1.0, celsius / 100.0) : 0.0;
    return std::max(2.0, f * width);
}

std::optional<std::string> fanTargetText(const FanInfo& fan) {
    if (!fan.target || *fan.target <= 0) return std::nullopt;
    return oLocF("目标 %d", {*fan.target});
}

std::string linkRateText(double mbps) {
    // The clamp comes before the conversion to a whole number, which an extreme double could
    // overflow. NaN and infinity become 0.
    const double v = std::isfinite(mbps) ? std::clamp(mbps, -1e9, 1e9) : 0.0;
    return oLocF("%d Mbps", {truncatedWhole(v)});
}

} // namespace hw

namespace bench {

namespace {

// A name that names the disk without its model: a key, or some language's form of one.
bool namesNoModel(std::string_view name, const StringsBundle& bundle) {
    if (SystemDiskName::isKey(name)) return true;
    // A saved name may be a key's translation from when another language was set, so the other
    // languages' tables are searched too. A language without a table is skipped.
    for (const OLang lang : OLang::allCases()) {
        if (lang == OLang::system || lang == OLang::zhHans) continue;
        const auto table = bundle.table(lang.id());
        if (!table) continue;
        for (const auto key : SystemDiskName::keys)
            if (const std::string* text = table->text(key); text && name == *text) return true;
    }
    return false;
}

} // namespace

// Prefers the saved name if it tells the model, then the current name under the same test, and at
// last the general wording in today's language. A generic name saved in one language thus doesn't
// show up in another.
std::string deviceText(std::string_view stored, std::string_view current, const StringsBundle& bundle) {
    if (!namesNoModel(stored, bundle)) return std::string(stored);
    if (!current.empty() && !namesNoModel(current, bundle)) return std::string(current);
    return oLoc(SystemDiskName::systemDisk);
}

std::string speedText(double mbps) { return OSpeedGauge::accessibilityValue(mbps).toStdString(); }

// Picks the smallest scale on which the fastest finite speed, past or current, stays within 95 %:
// 900 fits 1000, 960 needs 2000, and 3900 needs 8000 because 95 % of 4000 is 3800. No results give
// 1000; peaks beyond the 8000 scale get 16000.
double gaugeMax(const std::vector<DiskBenchmarkResult>& history, double readMBps, double writeMBps) {
    double peak = 0;
    auto take = [&](double v) {
        if (std::isfinite(v)) peak = std::max(peak, v);
    };
    for (const auto& r : history) {
        take(r.readMBps);
        take(r.writeMBps);
    }
    take(readMBps);
    take(writeMBps);
    for (double scale : {1000.0, 2000.0, 4000.0, 8000.0})
        if (0.95 * scale >= peak) return scale;
    return 16000;
}

std::string phaseText(DiskBenchmarkPhase::Kind kind) {
    using K = DiskBenchmarkPhase::Kind;
    switch (kind) {
    case K::writing: return oLoc("写入测试中…");
    case K::reading: return oLoc("读取测试中…");
    case K::done: return oLoc("测速完成");
    case K::failed: return oLoc("测速未完成：磁盘可用空间不足或发生错误，请清理后重试。");
    // Idle shares the return below the switch with any value not listed.
    case K::idle: break;
    }
    return oLoc("就绪 · 测速约需 15 秒");
}

std::string dateText(WallTime date) { return dateTimeText(date, interfaceDateLocale()); }

} // namespace bench

} // namespace ovra
