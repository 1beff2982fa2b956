#pragma once
// The hardware and disk-benchmark pages' texts, colours and thresholds as plain functions of
// their inputs, so every rule is checked without a widget. Texts are UTF-8 and already looked
// up where the page looks them up. Any thread (the language lookup is thread-safe).
#include "common/Dates.h"
#include "design/tokens/ODynColor.h"
#include "infrastructure/hardware/DiskBenchmarkResult.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/SensorReader.h"
#include "infrastructure/monitoring/SystemSnapshot.h"
#include "infrastructure/network/NetworkInterfaceInfo.h"
#include "infrastructure/network/WiFiInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

class StringsBundle;

namespace hw {

// "%.2f GHz" from 1000 MHz on (compared before rounding), else "%.0f MHz".
std::string freqText(double mhz);
// Days and hours from a day on, hours and minutes from an hour on, else minutes.
std::string uptimeText(std::int64_t seconds);
std::string uptimeText(WallTime since, WallTime now);

// The battery ring's colours: success/teal above 79, else warning/pink.
ODynColors healthColors(std::int64_t health);

struct Advice {
    std::string text; // looked up
    std::string symbol;
    ODynColor color;
    friend bool operator==(const Advice&, const Advice&) = default;
};
Advice batteryAdvice(std::int64_t health, std::int64_t cycles);

// The battery state badge: charging, full on the adapter, or on battery.
struct Badge {
    std::string text; // looked up
    ODynColor color;
    friend bool operator==(const Badge&, const Badge&) = default;
};
Badge batteryState(const BatteryHealth& battery);
// The power trend's points: each value over max(1 W, the largest value).
std::vector<double> powerTrend(const std::vector<double>& history);

// The hero tile's symbol from the model identifier (case-sensitive family names).
std::string heroIcon(const std::string& modelIdentifier);

struct SpecItem {
    std::string id;
    std::string label; // looked up
    std::string value;
    std::optional<std::string> copyValue;
    friend bool operator==(const SpecItem&, const SpecItem&) = default;
};
struct SpecInputs {
    const std::optional<HardwareProfile>& profile;
    const std::optional<HardwareDetails>& details;
    std::optional<double> freqP;
    std::optional<double> freqE;
    std::optional<WallTime> bootDate;
    WallTime now;
};
std::vector<SpecItem> specItems(const SpecInputs& in);
std::string memorySpecText(const std::optional<HardwareProfile>& profile, const std::optional<HardwareDetails>& details);
// The boot moment as a medium date and a short time in the interface language's locale.
std::string bootText(WallTime boot);

// Card temperatures: danger from 85, warning from 70, teal from 55, else success (unrounded).
ODynColor tempColor(double celsius);
// "%.0f°C" as printf rounds it.
std::string celsiusText(double celsius);

struct ThermalWord {
    std::string text; // looked up
    ODynColor color;
    friend bool operator==(const ThermalWord&, const ThermalWord&) = default;
};
ThermalWord thermalWord(std::optional<ThermalLevel> level); // "未知" when none
ThermalWord thermalWord(int rawState);                      // values outside 0...3 read as unknown

// The memory pressure badge: 4 danger, 2 warning, anything else normal.
Badge pressureBadge(std::optional<int> level); // "未知" when none
// The index in `interfaces` of the adapter a Wi-Fi record belongs to: the active wireless one
// it names, else (a record that names none) the first active wireless adapter; none when no
// adapter matches. Only that one shows the record.
std::optional<std::size_t> wifiOwner(const std::vector<NetworkInterfaceInfo>& interfaces, const std::optional<WiFiInfo>& wifi);
// The GPU card's model line: the adapter's name, "未找到图形适配器" when the system has none,
// "—" before the first reading.
std::string gpuModelText(const std::optional<GPUInfo>& gpu);
// GPU load: the engine's smoothed figure, else the GPU record's percentage over 100.
std::optional<double> gpuUtilisation(const std::optional<SystemSnapshot>& snapshot, const std::optional<GPUInfo>& gpu);

// Volumes the storage card lists: internal ones and external ones with free space.
std::vector<StorageHealth> listedVolumes(const std::vector<StorageHealth>& storage);
Badge smartBadge(DriveHealth health, const std::string& ownText = {});
// max(0, 100 - percentUsed) and whether the low-life warning shows (unclamped below 20).
std::int64_t lifeRemaining(const NVMeSMART& smart);
bool lowLife(const NVMeSMART& smart);

struct SensorGroup {
    std::string title; // looked up, except "GPU"
    std::vector<TempReading> readings;
};
// Non-empty groups in category order, hottest first (stable), "other" capped at 8.
std::vector<SensorGroup> sensorGroups(const std::vector<TempReading>& temps);
// The sensor bar's fill width: max(2, min(1, t / 100) * width).
double sensorFill(double celsius, double width);

// The fan header's target text "目标 %d" when the target is positive.
std::optional<std::string> fanTargetText(const FanInfo& fan);
// The link rate of a Wi-Fi interface, "%d Mbps" of the truncated rate.
std::string linkRateText(double mbps);

} // namespace hw

namespace bench {

// The gauge's figure and unit (OSpeedGauge::reading): "%.0f MB/s" below 1000, else "%.2f GB/s"
// of speed / 1024.
std::string speedText(double mbps);
// The smallest of 1000, 2000, 4000, 8000 whose 95 % holds the peak, else 16000.
double gaugeMax(const std::vector<DiskBenchmarkResult>& history, double readMBps, double writeMBps);
// The name a benchmark run stored (`stored`) or the page's own disk (`current`) goes by, in the
// interface language. Every run measured the disk under the user's data, so a name without a
// model (a key such as "系统磁盘" or "内置硬盘", or some language's form of one: records written
// before names were stored as keys) takes the page's model once that is known, else reads
// "系统磁盘"; any other name (a disk model) stands as it is.
std::string deviceText(std::string_view stored, std::string_view current, const StringsBundle& bundle);
// The status line of a phase, looked up.
std::string phaseText(DiskBenchmarkPhase::Kind kind);
// "yyyy-MM-dd HH:mm" in the local time zone.
std::string dateText(WallTime date);

} // namespace bench

} // namespace ovra
