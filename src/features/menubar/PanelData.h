#pragma once
// What the tray panels show, as plain values computed from a snapshot and the app model's
// lists: texts, colours, fractions and which rows exist. The panel widgets only lay these out.
// Pure functions; any thread.
#include "design/tokens/ODynColor.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/ProcessSampler.h"
#include "infrastructure/monitoring/SensorReader.h"
#include "infrastructure/monitoring/SystemSnapshot.h"
#include "infrastructure/network/NetworkInterfaceInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace ovra {

enum class MenuMetric { cpu, memory, network, temperature, disk, gpu };
enum class ProcKind { cpu, memory };

struct MenuMetricInfo {
    static ODynColors colors(MenuMetric m);
    static const char* symbol(MenuMetric m);
    static const char* title(MenuMetric m); // the lookup key
};

// The metric whose panel a tray item opens; none for the combined item and unknown ids.
std::optional<MenuMetric> menuMetricForItem(std::string_view id);

namespace PanelData {

struct ProcessRow {
    std::int32_t id = 0;
    std::string name{};
    std::string value{};
    double fill = 0; // 0...1
};
// The first four processes, CPU share "%.1f%%" or memory text, with their fill.
std::vector<ProcessRow> processRows(const std::vector<ProcessUsage>& processes, ProcKind kind);

// The share's whole percent (usagePercent), then `suffix`.
std::string ringCenterLabel(double fraction, const std::string& suffix);
// "%.2f GHz" from 1000 MHz, else "%.0f MHz".
std::string freqText(double mhz);

struct CoreGrid {
    int columns = 1;
    std::vector<bool> performanceDots; // empty: no dots
    std::string caption;               // under the grid (looked up)
    std::string accessibilityValue;    // "平均 %d%%"
};
CoreGrid coreGrid(const std::vector<double>& perCore, const std::optional<MachineInfo>& machine);
// The core count under the per-core rings; where the machine facts have no count, that of the
// rings shown (`shownCores`), and nothing where neither is known.
std::string coreCaption(const std::optional<MachineInfo>& machine, int shownCores = 0);

// The user/system share chips: usagePercentText.
std::string sharePercent(double fraction);
std::string loadAverages(const SystemSnapshot& s);

ODynColors pressureColors(std::optional<int> pressure); // grey when unknown
struct MemorySegment {
    int id = 0;
    double fraction = 0;
    ODynColor color;
};
std::vector<MemorySegment> memorySegments(const SystemSnapshot& s);
// "可用": MemAvailable as free(1) shows it, none when the kernel does not report it.
std::optional<std::int64_t> availableMemory(const SystemSnapshot& s);
double swapFraction(const SystemSnapshot& s);

struct RateChart {
    std::vector<double> first, second; // each divided by the shared scale
    double scale = 1;
};
RateChart rateChart(const std::vector<double>& first, const std::vector<double>& second);
// The rows of the network panel: the first three active links whose traffic the panel's total
// counts (NetworkInterfaceInfo::counted), so the rows add up to it; a tunnel, bridge or container
// link carries traffic that its physical link already shows.
std::vector<NetworkInterfaceInfo> activeInterfaces(const std::vector<NetworkInterfaceInfo>& all);
const char* interfaceSymbol(NetworkInterfaceInfo::Kind kind);
std::optional<std::string> interfaceAddress(const NetworkInterfaceInfo& i);

struct ThermalChip {
    const char* text;
    const char* symbol;
    ODynColor color;
};
ThermalChip thermalChip(std::optional<ThermalLevel> level); // "未知" when none
ODynColor temperatureColor(double celsius);                 // 85 danger, 70 warning, else primary text
double sensorBarFraction(double celsius);
std::string sensorDisplayName(const std::string& name);
std::vector<TempReading> sortedSensors(const std::vector<TempReading>& readings);
std::optional<double> avgTemp(const std::vector<TempReading>& readings, TempReading::Category category);
std::string heroDegrees(double celsius);   // half away from zero, "°"; "—" for NaN
std::string sensorDegrees(double celsius); // a sensor row: printf "%.0f°", "—" without a value

// The GPU's own name, "GPU" without one (never the processor's name).
std::string gpuName(const std::optional<GPUInfo>& gpu);

// What a tray panel's header chip names: on the overview (no metric) the machine's model, on
// the processor's panel the processor, on the memory panel the installed memory, on the network
// panel the first active link, on the disk panel the drive of the root volume (else of the first
// internal one), on the GPU panel the graphics; none where the panel has no one subject (the
// temperatures) or the machine does not say.
struct PanelSubjects {
    const std::optional<MachineInfo>& machine;
    const std::optional<GPUInfo>& gpu;
    const std::vector<NetworkInterfaceInfo>& interfaces;
    const std::vector<StorageHealth>& volumes;
};
std::optional<std::string> panelSubject(std::optional<MenuMetric> metric, const PanelSubjects& subjects);

std::vector<StorageHealth> shownVolumes(const std::vector<StorageHealth>& volumes);
bool smartBadge(const StorageHealth& v);
// The TRIM chip's value key ("已启用"/"未启用"), none when the first internal volume reports none.
std::optional<const char*> trimValue(const std::vector<StorageHealth>& volumes);

// Overview panel.
struct OverviewRow {
    enum class Kind { bar, info, badge };
    Kind kind = Kind::info;
    std::string label; // already looked up
    std::string value;
    double fraction = 0;
    ODynColor color;
};
struct OverviewCard {
    std::string title; // already looked up ("GPU" as it stands)
    std::string symbol;
    std::string trailing;
    ODynColor tint;
    std::vector<OverviewRow> rows;
};
std::vector<OverviewCard> overviewCards(const SystemSnapshot& s);
double overviewBarWidth(double fraction); // of the 108-point track, at least 3
ODynColor pressureLevelColor(std::optional<int> pressure);
ODynColor batteryColor(int percent);
const char* batterySymbol(int percent, bool charging);

} // namespace PanelData
} // namespace ovra
