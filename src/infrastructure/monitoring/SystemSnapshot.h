#pragma once
// One complete sample of the machine, the thermal level and the slow-changing machine facts,
// plus the two texts of a transfer rate. Plain values, copied freely between threads.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

enum class ThermalLevel { nominal, fair, serious, critical };

std::string_view rawValue(ThermalLevel level); // "正常", "一般", "偏热", "过热"
std::optional<ThermalLevel> thermalLevelFromRaw(std::string_view raw);

struct SystemSnapshot {
    double cpuUsage = 0;
    std::vector<double> perCore;
    double cpuUser = 0;
    double cpuSystem = 0;
    double load1 = 0, load5 = 0, load15 = 0;
    std::int64_t memoryUsed = 0;
    std::int64_t memoryTotal = 0;
    std::int64_t memoryApp = 0;
    std::int64_t memoryWired = 0;
    std::int64_t memoryCompressed = 0;
    std::int64_t memoryCached = 0;
    std::int64_t swapUsed = 0;
    std::int64_t swapTotal = 0;
    int memoryPressure = 1;
    std::int64_t pageIns = 0;
    std::int64_t pageOuts = 0;
    std::int64_t diskFree = 0;
    std::int64_t diskTotal = 0;
    double netDownBytesPerSec = 0;
    double netUpBytesPerSec = 0;
    double diskReadBytesPerSec = 0;
    double diskWriteBytesPerSec = 0;
    std::optional<double> gpuUsage;
    std::optional<double> cpuTemp;
    std::optional<double> gpuTemp;
    std::optional<int> batteryPercent;
    bool batteryCharging = false;
    ThermalLevel thermal = ThermalLevel::nominal;
    std::optional<int> fanRPM;

    std::int64_t memoryActive() const { return memoryApp; }
    double memoryUsedFraction() const;
    double diskUsedFraction() const;
    double swapUsedFraction() const;
    double memoryPressureFraction() const;
    std::string memoryPressureLabel() const; // untranslated lookup key
};

struct MacInfo {
    std::string model;
    std::string chip;
    std::string macOS;
    std::string memory;
    int cores = 0;
    int performanceCores = 0;
    int efficiencyCores = 0;
    std::vector<bool> coreClusters;
    std::string uptime;
};

// "0 KB/s" below 1 byte per second, else the byte text of the truncated value and "/s".
std::string formattedRate(double bytesPerSecond);
// "%.1fM" from 1,000,000, "%.0fK" from 1,000, else "0K" (decimal units, no "B", no "/s").
std::string compactRate(double bytesPerSecond);
// The text of a zero-terminated character buffer from a system call.
std::string ovraString(std::span<const std::int8_t> chars);

} // namespace ovra
