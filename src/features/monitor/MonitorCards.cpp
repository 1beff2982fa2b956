/*
 * Computes what the monitor cards show, as plain data, from an EngineState and, where needed,
 * machine facts or stored history. The functions here create no widgets: they choose texts,
 * colours, fractions and positions that a view can draw directly. Readings may be absent, so a
 * missing snapshot or optional value becomes a dash, a zero or an omitted row, depending on the
 * card. Fractions for drawing and texts for reading are often derived separately from the same
 * figure, and history keeps a scaled and a raw network series for that reason.
 */
#include "features/monitor/MonitorCards.h"

#include "common/Format.h"
#include "design/locale/Localization.h"
#include "design/paint/OFinite.h"
#include "design/tokens/OColor.h"
#include "domain/ByteCount.h"
#include "features/kit/DateTexts.h"
#include "infrastructure/monitoring/LiveMetricsSampler.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ovra {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// The key is the interface text itself, given as UTF-8.
QString L(const char* key) { return oLoc(QString::fromUtf8(key)); }
const QString kDash = QStringLiteral("—");

} // namespace

// ---- Shared ----------------------------------------------------------------------------------

QString percentText(double fraction) { return QString::fromStdString(usagePercentText(fraction)); }

// The unit changes at 1000: 3200 becomes 3.20 GHz, while 800 stays 800 MHz.
QString freqText(double mhz) {
    const double v = oFinite(mhz);
    if (v >= 1000) return q(formatFixed(v / 1000.0, 2)) + QStringLiteral(" GHz");
    return q(formatFixed(v, 0)) + QStringLiteral(" MHz");
}

QString celsiusText(double celsius) {
    if (!std::isfinite(celsius)) return kDash; // a sensor without a value
    return q(formatFixed(celsius, 0)) + QStringLiteral("°C");
}

// The three load averages share one text, and without a snapshot a single dash stands for them
// all.
QString loadTriple(const std::optional<SystemSnapshot>& s) {
    if (!s) return kDash;
    return q(cformat("%.2f  %.2f  %.2f", {oFinite(s->load1), oFinite(s->load5), oFinite(s->load15)}));
}

// Tested from the hottest step down, so the first match wins and each limit belongs to the warmer
// colour: 70 is a warning, 69.9 is still teal.
ODynColor temperatureColor(double c) {
    if (c >= 85) return OColor::danger;
    if (c >= 70) return OColor::warning;
    if (c >= 55) return OColor::accentTeal;
    return OColor::success;
}

// ---- Overview --------------------------------------------------------------------------------

OverviewData overviewData(const EngineState& e, const std::optional<MachineInfo>& info) {
    OverviewData d;
    const auto orDash = [](const std::string& s) { return s.empty() ? kDash : q(s); };
    d.chip = info ? orDash(info->chip) : kDash;
    d.model = info ? orDash(info->model) : kDash;
    // The frequency column appears only with a reading, so there are three or four columns. The
    // others stay in place and show a dash when their value is missing.
    if (e.cpuFreqP) d.columns.push_back({L("主频"), freqText(*e.cpuFreqP)});
    d.columns.push_back({L("负载"), e.snapshot ? q(formatFixed(oFinite(e.snapshot->load1), 2)) : kDash});
    d.columns.push_back({L("核心"), info ? QString::number(info->cores) : kDash});
    // The uptime of the latest sample: it follows the clock.
    d.columns.push_back(
        {L("已运行"), e.snapshot && e.snapshot->uptime ? q(LiveMetricsSampler::formatUptime(*e.snapshot->uptime)) : kDash});

    const auto& s = e.snapshot;
    const double cpu = s ? oUnit(s->cpuUsage) : 0.0;
    const double mem = s ? s->memoryUsedFraction() : 0.0;
    // Zero usage and no reading both draw an empty GPU ring; the text tells them apart, with a
    // percentage for the first and a dash for the second.
    const bool hasGPU = s && s->gpuUsage.has_value();
    const double gpu = hasGPU ? *s->gpuUsage : 0.0;
    const double disk = s ? s->disk.usedFraction() : 0.0;
    // The disk figure takes its percentage from the disk reading itself, not through percentText
    // as the other gauges do.
    const QString diskText = QString::number(s ? s->disk.usedPercent() : 0) + QLatin1Char('%');
    d.gauges[0] = {L("处理器"), cpu, percentText(s ? s->cpuUsage : 0.0), OColor::gauge(cpu)};
    d.gauges[1] = {L("内存"), mem, percentText(mem), OColor::gauge(mem)};
    d.gauges[2] = {QStringLiteral("GPU"), oUnit(gpu), hasGPU ? percentText(gpu) : kDash, OColor::gpuGauge(gpu)};
    d.gauges[3] = {L("磁盘"), disk, diskText, OColor::gauge(disk)};
    return d;
}

// ---- History ---------------------------------------------------------------------------------

QString rangeLabel(MetricsHistoryStore::Range r) {
    // Without a default case a compiler can warn when a new range has no label. The return below
    // covers a value outside the enumeration.
    switch (r) {
    case MetricsHistoryStore::Range::minute: return L("1 分钟");
    case MetricsHistoryStore::Range::hour: return L("1 小时");
    case MetricsHistoryStore::Range::day: return L("24 小时");
    case MetricsHistoryStore::Range::week: return L("7 天");
    }
    return {};
}

// The minute range comes from the live histories, the longer ones from stored points. Both fill
// net with rates scaled for drawing and netRaw with the rates themselves, at matching indexes, so
// a hover can quote the real rate.
HistorySeries historySeries(MetricsHistoryStore::Range range, const EngineState& e,
                            const std::vector<MetricsHistoryPoint>& stored, double now) {
    HistorySeries h;
    // Without a GPU reading now the stored points hold no GPU figure, only the 0 kept in its place.
    const bool hasGPU = e.snapshot && e.snapshot->gpuUsage;
    if (range == MetricsHistoryStore::Range::minute) {
        h.cpu = e.cpuHistory;
        h.mem = e.memHistory;
        if (hasGPU) h.gpu = e.gpuHistory;
        h.netRaw = e.netDownHistory;
        h.net = e.netDownNormalized();
        const auto n = static_cast<double>(e.cpuHistory.size());
        // Live samples carry no times, so they are taken to be one second apart with the newest at
        // now. Of 60 samples the first gets now - 59.
        for (std::size_t i = 0; i < e.cpuHistory.size(); ++i) h.times.push_back(now - (n - 1 - static_cast<double>(i)));
        return h;
    }
    // A single point makes no line, so the series stays empty.
    if (stored.size() < 2) return h;
    std::vector<double> up;
    for (const auto& p : stored) {
        h.cpu.push_back(p.cpu);
        h.mem.push_back(p.mem);
        if (hasGPU) h.gpu.push_back(p.gpu);
        h.netRaw.push_back(p.netDown);
        up.push_back(p.netUp);
        h.times.push_back(p.t);
    }
    // Upload is gathered only for this scale; it has no series of its own in the result.
    h.net = scaledRates(h.netRaw, up);
    return h;
}

// Adds to a value the moment it was sampled: an age in seconds for the minute range, a clock time
// for the hour, and day and time beyond that. An index without a time returns the bare value.
QString hoverStamp(const QString& value, int index, const std::vector<double>& times, MetricsHistoryStore::Range range,
                   double now) {
    if (index < 0 || static_cast<std::size_t>(index) >= times.size()) return value;
    const double t = times[static_cast<std::size_t>(index)];
    if (range == MetricsHistoryStore::Range::minute) {
        // Rounding a non-finite number to an integer has no defined result, so oFinite comes
        // first. An age of 2.4 s reads as 2 seconds; one below half a second, or a time ahead of
        // now, reads as just now.
        const long long s = std::llround(oFinite(now - t, 1e12));
        if (s > 0) return oLocF(QStringLiteral("%@ · %d 秒前"), value, s);
        return oLocF(QStringLiteral("%@ · 刚刚"), value);
    }
    // Times are seconds since the epoch, while Qt expects milliseconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(std::llround(oFinite(t, 1e12) * 1000.0));
    if (range == MetricsHistoryStore::Range::hour) return value + QStringLiteral(" · ") + when.toString(QStringLiteral("HH:mm"));
    // Longer ranges name the day too, in the interface locale's own order and form.
    const WallTime at{std::chrono::duration_cast<WallClock::duration>(std::chrono::milliseconds(when.toMSecsSinceEpoch()))};
    return value + QStringLiteral(" · ") + QString::fromStdString(monthDayTimeText(at, interfaceDateLocale()));
}

std::array<ChartRowData, 4> historyRows(MetricsHistoryStore::Range range, const HistorySeries& series, const EngineState& e,
                                        std::function<double()> clock) {
    // The hover functions outlive this call, so they hold the series through a shared pointer:
    // four rows, one copy.
    const auto h = std::make_shared<const HistorySeries>(series);
    // Builds a row's hover function from the series to read and the way to write its value.
    // Everything is captured by value because the locals are gone when the chart calls it.
    const auto hover = [h, range, clock](const std::vector<double> HistorySeries::*member, std::function<QString(double)> text) {
        return [h, range, clock, member, text](int i) -> QString {
            const auto& values = (*h).*member;
            if (i < 0 || static_cast<std::size_t>(i) >= values.size()) return {};
            // The clock is read at each hover, so an age keeps growing while the chart stands
            // still. Without a clock, now is 0.
            return hoverStamp(text(values[static_cast<std::size_t>(i)]), i, h->times, range, clock ? clock() : 0.0);
        };
    };
    const auto rate = [](double v) { return QStringLiteral("↓") + q(formattedRate(oFinite(v))); };
    const auto& s = e.snapshot;
    std::array<ChartRowData, 4> rows;
    rows[0] = {L("处理器"), series.cpu, OColor::brandGradientColors(), percentText(s ? s->cpuUsage : 0.0),
               hover(&HistorySeries::cpu, [](double v) { return percentText(v); })};
    rows[1] = {L("内存"), series.mem, OColor::metricMemory(), percentText(s ? s->memoryUsedFraction() : 0.0),
               hover(&HistorySeries::mem, [](double v) { return percentText(v); })};
    rows[2] = {QStringLiteral("GPU"), series.gpu, OColor::metricGPU(), s && s->gpuUsage ? percentText(*s->gpuUsage) : kDash,
               hover(&HistorySeries::gpu, [](double v) { return percentText(v); })};
    // The chart draws the scaled series, but the hover reads the raw one; otherwise it would quote
    // a fraction as a rate.
    rows[3] = {L("网络"), series.net, OColor::metricNetwork(), rate(s ? s->netDownBytesPerSec : 0.0),
               hover(&HistorySeries::netRaw, rate)};
    return rows;
}

// ---- Memory ----------------------------------------------------------------------------------

MemoryData memoryData(const EngineState& e) {
    MemoryData d;
    const auto& s = e.snapshot;
    if (!s || !s->memoryPressure) {
        // No reading, or a kernel without pressure stall information: nothing to judge by.
        d.pressure = {0, {OColor::textTertiary, OColor::textTertiary}, s ? L("未知") : kDash};
    } else if (s->memoryPressure == 4) {
        // The gauge positions 0.9, 0.6 and 0.25 are fixed per level, not measured. A level other
        // than 4 or 2 counts as normal.
        d.pressure = {0.9, {OColor::danger, OColor::accentPink}, L("危险")};
    } else if (s->memoryPressure == 2) {
        d.pressure = {0.6, {OColor::warning, OColor::accentPink}, L("警告")};
    } else {
        d.pressure = {0.25, {OColor::success, OColor::accentTeal}, L("正常")};
    }

    const double u = s ? s->memoryUsedFraction() : 0.0;
    d.usage.fraction = oUnit(u);
    d.usage.colors = OColor::gauge(u);
    d.usage.centre = percentText(u);
    d.usage.used = q(formattedMemory(s ? s->memoryUsed : 0));
    d.usage.caption = oLocF(QStringLiteral("已用 / %@"), q(formattedMemory(s ? s->memoryTotal : 0)));

    // The 1 only stands in when there is no snapshot, where the rows are 0 anyway. A snapshot with
    // a total of 0 is caught by the test in the lambda.
    const double total = s ? static_cast<double>(s->memoryTotal) : 1.0;
    const auto row = [&](const char* label, std::int64_t bytes, ODynColor color) {
        // Shares are of total memory, not of the used part: 4 GB of 16 GB gives 0.25.
        const double f = total > 0 ? oUnit(static_cast<double>(bytes) / total) : 0.0;
        d.breakdown.push_back({L(label), q(formattedMemory(bytes)), color, f});
    };
    row("应用内存", s ? s->memoryApp : 0, OColor::ring(2));
    row("联动内存", s ? s->memoryWired : 0, OColor::ring(0));
    row("已压缩", s ? s->memoryCompressed : 0, OColor::memCompressed);
    // The rest of used: the four rows above add up to it.
    row("其他", s ? s->memoryOther : 0, OColor::memOther());
    row("缓存文件", s ? s->memoryCached : 0, OColor::ring(3));

    // A missing counter shows a dash, which keeps it distinct from a counter that is really 0.
    const auto paged = [](const std::optional<std::int64_t>& bytes) { return bytes ? q(formattedBytes(*bytes)) : kDash; };
    d.paging = {{L("换入分页"), paged(s ? s->pageIns : std::nullopt), OColor::textPrimary},
                {L("换出分页"), paged(s ? s->pageOuts : std::nullopt), OColor::textPrimary}};

    // A machine without swap gets a note instead of rows, and the test also keeps the division
    // below from a zero total.
    if (s && s->swapTotal > 0) {
        d.swapRows = {{L("已使用"), q(formattedMemory(s->swapUsed)), OColor::textPrimary},
                      {L("总量"), q(formattedMemory(s->swapTotal)), OColor::textPrimary}};
        d.swapFraction = oUnit(static_cast<double>(s->swapUsed) / static_cast<double>(s->swapTotal));
    } else {
        d.swapNote = L("未使用交换");
    }
    return d;
}

// Lays the segments side by side with a gap of 1. For a width of 100 and fractions 0.5 and 0.3 the
// spans are 50 wide at 0 and 30 wide at 51. A zero fraction keeps its entry, so spans and
// fractions match by index.
std::vector<Span> memoryBarSpans(const std::vector<double>& fractions, double w) {
    std::vector<Span> out;
    const double width = std::max(0.0, oFinite(w));
    double x = 0;
    for (double f : fractions) {
        const double sw = std::max(0.0, width * oUnit(f));
        out.push_back({x, sw});
        x += sw + 1;
    }
    return out;
}

// ---- CPU -------------------------------------------------------------------------------------

namespace {

// Cores are split in two groups only if there is one flag per core and both kinds occur. Flags
// that are absent, of another length or all alike mean one group, and callers may index flags by
// core once this holds.
bool splits(const std::vector<bool>& flags, std::size_t cores) {
    if (flags.size() != cores) return false;
    const bool anyP = std::find(flags.begin(), flags.end(), true) != flags.end();
    const bool anyE = std::find(flags.begin(), flags.end(), false) != flags.end();
    return anyP && anyE;
}

} // namespace

// Items keep their original core index, so a ring can still be labelled with it after the split.
// Without a split the result is one cluster with no title, even for an empty list.
std::vector<RingCluster> ringClusters(const std::vector<double>& perCore, const std::vector<bool>& flags) {
    if (!splits(flags, perCore.size())) {
        RingCluster all;
        for (std::size_t i = 0; i < perCore.size(); ++i) all.items.push_back({static_cast<int>(i), perCore[i]});
        return {all};
    }
    RingCluster p{L("性能核"), {}}, e{L("能效核"), {}};
    for (std::size_t i = 0; i < perCore.size(); ++i) (flags[i] ? p : e).items.push_back({static_cast<int>(i), perCore[i]});
    return {p, e};
}

// One column per ring, from 1 up to 8: 0 gives 1, 4 gives 4 and 12 gives 8.
int ringColumns(int count) { return std::min(std::max(count, 1), 8); }

QString coreAverageText(const std::vector<double>& perCore) {
    double sum = 0;
    for (const double v : perCore) sum += oFinite(v);
    // The empty list is handled first because 0 / 0 would not be a number.
    const double mean = perCore.empty() ? 0 : sum / static_cast<double>(perCore.size());
    return oLocF(QStringLiteral("平均 %d%%"), usagePercent(mean));
}

QString ringCentre(double load) { return QString::number(usagePercent(load)); }

double coreBarHeight(double value, double track) {
    const double t = std::max(0.0, oFinite(track));
    // An idle core keeps a stub of 3: on a track of 40, a load of 0.5 is 20 high and 0.01 is 3
    // instead of 0.4. The outer limit is the track, so a track of 2 gives 2 and a load above 1
    // does not overflow.
    return std::min(t, std::max(t * oFinite(value), 3.0));
}

HeatMapData heatMapData(const std::vector<double>& perCore, const std::vector<std::vector<double>>& history,
                        const std::vector<bool>& flags) {
    HeatMapData d;
    // One sample is not enough for a map. The flag tells the view to show bars instead, and the
    // groups stay empty.
    if (history.size() < 2) {
        d.barsFallback = true;
        return d;
    }
    const ODynColors hot = OColor::metricCPU();
    const auto rowOf = [&](std::size_t i, ODynColor colour) {
        HeatRowData r;
        r.index = static_cast<int>(i);
        r.hot = colour;
        // History is stored sample by sample, while a row needs one core across all samples. A
        // sample with fewer cores counts as 0 here, which keeps the rows equally long.
        for (const auto& sample : history) r.series.push_back(i < sample.size() ? sample[i] : 0.0);
        r.current = percentText(r.series.empty() ? 0.0 : r.series.back());
        return r;
    };
    d.grouped = splits(flags, perCore.size());
    // The first colour of the CPU palette marks performance cores and the second efficiency cores;
    // an ungrouped map uses the first throughout.
    if (d.grouped) {
        HeatGroupData p{L("性能核"), {}}, e{L("能效核"), {}};
        for (std::size_t i = 0; i < perCore.size(); ++i) {
            if (flags[i])
                p.rows.push_back(rowOf(i, hot.value(0)));
            else
                e.rows.push_back(rowOf(i, hot.value(1)));
        }
        d.groups = {p, e};
    } else {
        HeatGroupData all;
        for (std::size_t i = 0; i < perCore.size(); ++i) all.rows.push_back(rowOf(i, hot.value(0)));
        d.groups = {all};
    }
    return d;
}

// Spreads the samples evenly over the width, one cell each; 60 samples over 300 give a step of 5.
std::vector<HeatCell> heatCells(const std::vector<double>& series, double w) {
    std::vector<HeatCell> cells;
    if (series.empty()) return cells;
    const double step = std::max(0.0, oFinite(w)) / static_cast<double>(series.size());
    for (std::size_t i = 0; i < series.size(); ++i) {
        const double v = oUnit(series[i]);
        // Cells are 0.6 wider than their step, so neighbours overlap and no seam shows. The third
        // value runs from 0.08 at no load to 1 at full load, so idle cells stay visible. The last
        // is 0 up to a load of 0.8 and then climbs: 0.25 at 0.9 and 0.5 at 1.
        cells.push_back({static_cast<double>(i) * step, step + 0.6, 0.08 + 0.92 * v, v > 0.8 ? (v - 0.8) * 5 * 0.5 : 0.0});
    }
    return cells;
}

QString coreSummary(const std::optional<MachineInfo>& info, int p, int e, int shownCores) {
    if (!info) return {};
    // Without a count in the machine facts, that of the cores shown; nothing where neither is known.
    const int cores = info->cores > 0 ? info->cores : shownCores;
    if (cores <= 0) return {};
    // The split is named only when both counts are known; otherwise the total stands alone.
    if (p > 0 && e > 0) return oLocF(QStringLiteral("%d 核 · %d 性能 + %d 能效"), cores, p, e);
    return oLocF(QStringLiteral("%d 逻辑核心"), cores);
}

CpuCardData cpuCardData(const EngineState& e, const std::optional<MachineInfo>& info, CoreViz viz, int p, int eff) {
    CpuCardData d;
    d.viz = viz;
    if (e.snapshot) {
        d.userSystem =
            oLocF(QStringLiteral("用户 %d%%  系统 %d%%"), usagePercent(e.snapshot->cpuUser), usagePercent(e.snapshot->cpuSystem));
        // This must come before the rings, the heat map and the summary, which all read the copied
        // loads.
        d.perCore = e.snapshot->perCore;
    }
    const std::vector<bool> flags = info ? info->coreClusters : std::vector<bool>{};
    d.rings = ringClusters(d.perCore, flags);
    // The heat map walks the whole per-core history, so it is built only for the view that shows
    // it.
    if (viz == CoreViz::heat) d.heat = heatMapData(d.perCore, e.perCoreHistory, flags);
    d.summary = coreSummary(info, p, eff, static_cast<int>(d.perCore.size()));
    d.loadText = oLocF(QStringLiteral("平均负载 %@"), loadTriple(e.snapshot));
    return d;
}

// Without a snapshot the list is empty. Frequencies and temperature get a row only when they have
// a reading, so callers cannot count on fixed row positions.
std::vector<StatRowData> cpuStatRows(const EngineState& e) {
    std::vector<StatRowData> rows;
    if (!e.snapshot) return rows;
    const auto& s = *e.snapshot;
    const ODynColor c = OColor::textPrimary;
    rows.push_back({L("总占用"), percentText(s.cpuUsage), c});
    rows.push_back({L("用户"), percentText(s.cpuUser), c});
    rows.push_back({L("系统"), percentText(s.cpuSystem), c});
    if (e.cpuFreqP) rows.push_back({L("性能核频率"), freqText(*e.cpuFreqP), c});
    if (e.cpuFreqE) rows.push_back({L("能效核频率"), freqText(*e.cpuFreqE), c});
    rows.push_back({L("平均负载"), loadTriple(e.snapshot), c});
    if (s.cpuTemp) rows.push_back({L("温度"), celsiusText(*s.cpuTemp), c});
    return rows;
}

ThermalData thermalData(const EngineState& e) {
    ThermalData d;
    const auto& s = e.snapshot;
    if (!s) {
        d.badge = {oLoc(kDash), OColor::textSecondary};
        return d;
    }
    // Temperatures are listed whether or not a thermal level is known; a sensor that is absent
    // adds no entry.
    if (s->cpuTemp) d.temps.push_back({L("处理器"), celsiusText(*s->cpuTemp), temperatureColor(*s->cpuTemp)});
    if (s->gpuTemp) d.temps.push_back({QStringLiteral("GPU"), celsiusText(*s->gpuTemp), temperatureColor(*s->gpuTemp)});
    if (!s->thermal) {
        d.badge = {L("未知"), OColor::textSecondary};
    } else {
        switch (*s->thermal) {
        case ThermalLevel::nominal: d.badge = {L("正常"), OColor::success}; break;
        case ThermalLevel::fair: d.badge = {L("一般"), OColor::accentTeal}; break;
        case ThermalLevel::serious: d.badge = {L("偏热"), OColor::warning}; break;
        case ThermalLevel::critical: d.badge = {L("过热"), OColor::danger}; break;
        }
    }
    if (s->fanRPM) d.fan = QString::number(*s->fanRPM) + QStringLiteral(" RPM");
    return d;
}

ProcessCardData processCardData(const EngineState& e, ProcTab kind) {
    ProcessCardData d;
    d.title = oLocF(QStringLiteral("%@ · 进程榜"), kind == ProcTab::cpu ? L("处理器") : L("内存"));
    // Both branches name existing lists, so the reference binds to the chosen one without copying
    // it. Its order is kept as the order of the rows.
    const auto& list = kind == ProcTab::cpu ? e.topByCPU : e.topByMemory;
    for (const auto& p : list) {
        const QString value =
            kind == ProcTab::memory ? q(formattedMemory(p.memoryBytes)) : q(cformat("%.1f%%", {oFinite(p.cpuPercent)}));
        d.rows.push_back({q(p.name), value, OColor::textSecondary});
    }
    return d;
}

// ---- Sensors ---------------------------------------------------------------------------------

std::vector<SensorGroup> sensorGroups(const std::vector<TempReading>& temps) {
    using C = TempReading::Category;
    struct Row {
        C category;
        const char* title;
        bool lookUp;
        std::size_t cap;
    };
    // The order here is the order of the groups on screen. lookUp is false for a title that is not
    // translated, and a cap of 0 means no limit.
    static constexpr Row table[] = {{C::cpu, "处理器", true, 0},   {C::gpu, "GPU", false, 0},     {C::ssd, "固态硬盘", true, 0},
                                    {C::battery, "电池", true, 0}, {C::ambient, "环境", true, 0}, {C::other, "其他", true, 8}};
    std::vector<SensorGroup> groups;
    for (const auto& row : table) {
        std::vector<TempReading> list;
        for (const auto& t : temps)
            if (t.category == row.category) list.push_back(t);
        std::stable_sort(list.begin(), list.end(), warmerFirst);
        // Cutting after the sort keeps the readings that warmerFirst puts in front. With 12
        // readings in the last category, 8 remain.
        if (row.cap > 0 && list.size() > row.cap) list.resize(row.cap);
        if (list.empty()) continue;
        groups.push_back({row.lookUp ? L(row.title) : QString::fromUtf8(row.title), std::move(list)});
    }
    return groups;
}

double sensorFillWidth(double celsius, double track) {
    const double t = std::max(0.0, oFinite(track));
    // The bar is full at 100 degrees and beyond: on a track of 80, 45 degrees fills 36. The floor
    // of 2 leaves a mark for readings at or below zero.
    return std::max(2.0, t * std::min(oFinite(celsius) / 100.0, 1.0));
}

// ---- GPU -------------------------------------------------------------------------------------

GpuData gpuData(const EngineState& e) {
    GpuData d;
    const std::optional<double> gpu = e.snapshot ? e.snapshot->gpuUsage : std::nullopt;
    d.fraction = gpu ? oUnit(*gpu) : 0.0;
    d.usageText = gpu ? percentText(*gpu) : kDash;
    // The caption under the ring names no processor: a machine without a utilisation source
    // says that its GPU figure is unavailable.
    d.chip = gpu ? QStringLiteral("GPU") : L("GPU 不可用");
    d.rows.push_back({L("占用率"), d.usageText, OColor::textPrimary});
    if (e.snapshot && e.snapshot->gpuTemp) d.rows.push_back({L("温度"), celsiusText(*e.snapshot->gpuTemp), OColor::textPrimary});
    // Without a current reading the history stays empty, so the chart does not draw a line beside
    // a dash.
    if (gpu) d.history = e.gpuHistory;
    return d;
}

} // namespace ovra
