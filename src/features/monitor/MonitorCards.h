#pragma once
// What every card of the monitor page shows, computed from the engine's last publication, the
// machine facts and the sensor list: texts in the interface language, fractions, colour tokens
// and geometry as plain data. No widgets; the tabs paint these records and tests read them.
#include "design/tokens/ODynColor.h"
#include "features/monitor/EngineState.h"
#include "features/monitor/MonitorTab.h"
#include "infrastructure/monitoring/MetricsHistoryStore.h"
#include "infrastructure/monitoring/SensorReader.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace ovra {

// ---- Shared texts and colour rules ---------------------------------------------------------

// A share as the whole percent every surface shows of it (usagePercentText), then "%".
QString percentText(double fraction);
// "%.2f GHz" of MHz / 1000 from 1000 MHz, else "%.0f MHz".
QString freqText(double mhz);
// "%.0f°C" of a reading.
QString celsiusText(double celsius);
// The three load averages "%.2f  %.2f  %.2f"; "—" without a snapshot.
QString loadTriple(const std::optional<SystemSnapshot>& snapshot);
// danger from 85 °C, warning from 70, teal from 55, else success; on the unrounded reading.
ODynColor temperatureColor(double celsius);

struct StatRowData {
    QString label;
    QString value;
    ODynColor valueColor;
    friend bool operator==(const StatRowData&, const StatRowData&) = default;
};

// ---- Overview --------------------------------------------------------------------------------

struct InfoColumnData {
    QString label;
    QString value;
};

struct GaugeData {
    QString title;
    double fraction = 0;
    QString valueText;
    ODynColors colors;
};

struct OverviewData {
    QString chip;
    QString model;
    std::vector<InfoColumnData> columns;
    std::array<GaugeData, 4> gauges;
};

OverviewData overviewData(const EngineState& engine, const std::optional<MachineInfo>& info);

// ---- History card ----------------------------------------------------------------------------

// Six series sharing one index, oldest first; times in seconds since 1970.
struct HistorySeries {
    std::vector<double> cpu, mem, gpu, net, netRaw, times;
};

HistorySeries historySeries(MetricsHistoryStore::Range range, const EngineState& engine,
                            const std::vector<MetricsHistoryPoint>& stored, double now);
// The value text with the sample's time: "%@ · %d 秒前" / "%@ · 刚刚" for the live minute,
// " · HH:mm" (hour) or " · M/d HH:mm" (day, week) in local time for stored points.
QString hoverStamp(const QString& value, int index, const std::vector<double>& times, MetricsHistoryStore::Range range,
                   double now);
// The picker's label of a range ("1 分钟", "1 小时", "24 小时", "7 天").
QString rangeLabel(MetricsHistoryStore::Range range);

struct ChartRowData {
    QString title;
    std::vector<double> values;
    ODynColors colors;
    QString current;
    // Hover text of a sample index: empty for an index outside the series.
    std::function<QString(int)> hover;
};

// The CPU, memory, GPU and network rows. `clock` gives the wall time when a hover is read.
std::array<ChartRowData, 4> historyRows(MetricsHistoryStore::Range range, const HistorySeries& series, const EngineState& engine,
                                        std::function<double()> clock);

// ---- Memory tab ------------------------------------------------------------------------------

struct PressureData {
    double fill = 0.25;
    ODynColors colors;
    QString level;
};

struct UsageData {
    double fraction = 0;
    ODynColors colors;
    QString centre;  // "37%"
    QString used;    // memory text of the bytes in use
    QString caption; // "已用 / %@"
};

struct BreakdownRowData {
    QString label;
    QString value;
    ODynColor color;
    double fraction = 0; // of the total, within 0...1
};

struct MemoryData {
    PressureData pressure;
    UsageData usage;
    std::vector<BreakdownRowData> breakdown;
    std::vector<StatRowData> paging;
    std::vector<StatRowData> swapRows;  // empty: show `swapNote`
    std::optional<double> swapFraction; // present with the rows
    QString swapNote;
};

MemoryData memoryData(const EngineState& engine);

// Leading edges and widths of the memory bar's segments in a strip of width w (1 pt between
// neighbours), from fractions already within 0...1.
struct Span {
    double x = 0;
    double w = 0;
    friend bool operator==(const Span&, const Span&) = default;
};
std::vector<Span> memoryBarSpans(const std::vector<double>& fractions, double w);

// ---- CPU card, per-core views, heat map, statistics --------------------------------------

struct RingItem {
    int index = 0;
    double load = 0;
    friend bool operator==(const RingItem&, const RingItem&) = default;
};

struct RingCluster {
    QString title; // empty for the one unsplit grid
    std::vector<RingItem> items;
};

// Two titled clusters (performance, then efficiency) when the flags match the cores and hold
// both kinds; otherwise one untitled cluster of every core.
std::vector<RingCluster> ringClusters(const std::vector<double>& perCore, const std::vector<bool>& flags);
// min(max(count, 1), 8).
int ringColumns(int count);
// The ring's centre: the load's whole percent (usagePercent), without "%".
QString ringCentre(double load);
// The per-core view's accessibility value: "平均 %d%%" of the mean load's whole percent
// (usagePercent; 0 for no cores).
QString coreAverageText(const std::vector<double>& perCore);
// max(track × value, 3) within the track.
double coreBarHeight(double value, double track);

struct HeatRowData {
    int index = 0;
    std::vector<double> series;
    ODynColor hot;
    QString current; // last value cut toward zero, then "%"
};

struct HeatGroupData {
    QString title; // empty for the ungrouped rows
    std::vector<HeatRowData> rows;
};

struct HeatMapData {
    bool barsFallback = false; // fewer than 2 samples: the bar row instead
    bool grouped = false;
    std::vector<HeatGroupData> groups;
};

HeatMapData heatMapData(const std::vector<double>& perCore, const std::vector<std::vector<double>>& history,
                        const std::vector<bool>& flags);

struct HeatCell {
    double x = 0;
    double w = 0;
    double opacity = 0; // of the heat colour
    double overlay = 0; // of the warning colour on top; 0 for none
};
// The cells of one strip of width w: one per value, each 0.6 pt wider than its step.
std::vector<HeatCell> heatCells(const std::vector<double>& series, double w);

struct CpuCardData {
    std::optional<QString> userSystem; // "用户 %d%%  系统 %d%%" while a snapshot exists
    std::vector<double> perCore;       // empty: skeleton rows, no footer
    CoreViz viz = CoreViz::bars;
    std::vector<RingCluster> rings;
    HeatMapData heat;
    QString summary;
    QString loadText; // "平均负载 %@"
};

// `performanceCores`/`efficiencyCores` come from the hardware profile.
CpuCardData cpuCardData(const EngineState& engine, const std::optional<MachineInfo>& info, CoreViz viz, int performanceCores,
                        int efficiencyCores);
QString coreSummary(const std::optional<MachineInfo>& info, int performanceCores, int efficiencyCores, int shownCores = 0);

// The statistics rows; empty without a snapshot.
std::vector<StatRowData> cpuStatRows(const EngineState& engine);

struct BadgeData {
    QString text;
    ODynColor color;
};

struct ThermalData {
    std::vector<StatRowData> temps; // CPU and GPU rows when present
    BadgeData badge;
    std::optional<QString> fan; // "1840 RPM"
};

ThermalData thermalData(const EngineState& engine);

struct ProcessCardData {
    QString title;                 // "%@ · 进程榜"
    std::vector<StatRowData> rows; // name and value; empty: placeholder rows
};

ProcessCardData processCardData(const EngineState& engine, ProcTab kind);

// ---- Sensor centre ---------------------------------------------------------------------------

struct SensorGroup {
    QString title;
    std::vector<TempReading> readings;
};

std::vector<SensorGroup> sensorGroups(const std::vector<TempReading>& temps);
// The bar's fill: max(2, track × min(celsius / 100, 1)).
double sensorFillWidth(double celsius, double track);

// ---- GPU tab ---------------------------------------------------------------------------------

struct GpuData {
    double fraction = 0;
    QString usageText; // "—" without a reading
    QString chip;
    std::vector<StatRowData> rows;
    std::vector<double> history;
};

GpuData gpuData(const EngineState& engine);

} // namespace ovra
