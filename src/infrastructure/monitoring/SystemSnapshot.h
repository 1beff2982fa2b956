#pragma once
// One complete sample of the machine, the thermal level and the slow-changing machine facts,
// plus the text of a usage share, the two texts of a transfer rate and the scale of its chart.
// Plain values, copied freely between threads.
#include "domain/VolumeCapacity.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

enum class ThermalLevel { nominal, fair, serious, critical };

std::string_view rawValue(ThermalLevel level); // "正常", "一般", "偏热", "过热"
std::optional<ThermalLevel> thermalLevelFromRaw(std::string_view raw);

// One network interface's byte rates over a reading's interval, and whether they count toward
// the machine's rates (LiveMetricsSampler::countsTowardRates: a physical link).
struct InterfaceRates {
    double down = 0;
    double up = 0;
    bool counted = false;
    friend bool operator==(const InterfaceRates&, const InterfaceRates&) = default;
};

struct SystemSnapshot {
    double cpuUsage = 0;
    std::vector<double> perCore;
    double cpuUser = 0;
    double cpuSystem = 0;
    double load1 = 0, load5 = 0, load15 = 0;
    // Total minus MemAvailable (MemoryUse), made of app, wired, compressed and other.
    std::int64_t memoryUsed = 0;
    std::int64_t memoryTotal = 0;
    std::int64_t memoryApp = 0;
    std::int64_t memoryWired = 0;
    std::int64_t memoryCompressed = 0;
    std::int64_t memoryOther = 0;
    std::int64_t memoryCached = 0;
    // What can be given to new work without swapping (MemAvailable, as free(1) shows it);
    // none on a kernel that does not report it.
    std::optional<std::int64_t> memoryAvailable;
    std::int64_t swapUsed = 0;
    std::int64_t swapTotal = 0;
    std::optional<int> memoryPressure; // 1 normal, 2 warning, 4 critical; none without PSI
    // Bytes moved from and to swap since boot (swapped pages × page size); none when unreported.
    std::optional<std::int64_t> pageIns;
    std::optional<std::int64_t> pageOuts;
    // The home volume; all 0 when it could not be read.
    VolumeCapacity disk;
    // The sums of the counted interfaces' rates in netInterfaces: the rows of the interfaces and
    // the machine's rates come from one reading of the counters, over one interval.
    double netDownBytesPerSec = 0;
    double netUpBytesPerSec = 0;
    // Every interface of /proc/net/dev by name; 0 rates for one that has no interval yet.
    std::map<std::string, InterfaceRates> netInterfaces;
    double diskReadBytesPerSec = 0;
    double diskWriteBytesPerSec = 0;
    std::optional<double> gpuUsage;
    std::optional<double> cpuTemp;
    std::optional<double> gpuTemp;
    std::optional<int> batteryPercent;
    bool batteryCharging = false;
    std::optional<ThermalLevel> thermal; // none when the machine gives nothing to judge by
    std::optional<int> fanRPM;
    std::optional<double> uptime; // seconds since boot, read with each sample

    std::int64_t memoryActive() const { return memoryApp; }
    double memoryUsedFraction() const;
    double swapUsedFraction() const;
    double memoryPressureFraction() const;   // 0 when unknown
    std::string memoryPressureLabel() const; // untranslated lookup key; "未知" when unknown
};

struct MachineInfo {
    std::string model;
    std::string chip;
    std::string operatingSystem;
    std::string memory;
    int cores = 0;
    int performanceCores = 0;
    int efficiencyCores = 0;
    std::vector<bool> coreClusters;
    std::string uptime;
};

// The whole percent every surface shows of a share of the machine in use (processor, memory,
// GPU): the share × 100 as its decimal reading has it (0.285 × 100 counts as 28.5), rounded to
// the nearest whole number, halves away from zero: 0.084 reads 8, 0.085 and 0.0899 read 9,
// 0.002 reads 0, 0.996 reads 100. A share that is not a number or below 0 reads 0, one above 1
// reads 100. The tray's glyphs and panels, the home card, the monitor and the hardware page all
// write a tick's shares through it, so one tick reads one figure everywhere. (A volume's share
// follows df's rule instead: VolumeCapacity::usedPercent.)
int usagePercent(double share);
// usagePercent(share) followed by "%": "9%".
std::string usagePercentText(double share);
// "0 KB/s" below 1 byte per second, else the byte text of the truncated value and "/s".
std::string formattedRate(double bytesPerSecond);
// The least full scale of a rate chart, in bytes per second: a kilobyte, so a trickle of a few
// bytes stays a sliver at the foot of the chart instead of filling it.
inline constexpr double rateChartScaleFloor = 1000;
// The one scale of the two directions of a rate drawn in one chart: the larger of `floor` and
// the peak of both. A value that is not a finite number counts as 0.
double rateScale(const std::vector<double>& first, const std::vector<double>& second, double floor = rateChartScaleFloor);
// `values` over rateScale(values, peer, floor), in the same order.
std::vector<double> scaledRates(const std::vector<double>& values, const std::vector<double>& peer,
                                double floor = rateChartScaleFloor);
// "%.1fM" from 1,000,000, "%.0fK" from 1,000, else the whole bytes and "B" ("286B", "0B"; NaN
// and rates below 0 read "0B"); decimal units, no "/s".
std::string compactRate(double bytesPerSecond);
// The text of a zero-terminated character buffer from a system call.
std::string ovraString(std::span<const std::int8_t> chars);

} // namespace ovra
