/*
 * Builds and refreshes the detail panel of a single metric. content() picks the row builder for
 * metric_, which creates the widgets, often with empty or zero values, and registers callbacks
 * through onTick, bound or chip. Those callbacks write values from the snapshot they receive and
 * from model_. Rows that depend on optional data are decided once, while building, and shape()
 * encodes such conditions as integers, so the two have to change together. The CPU and memory
 * panels also hold a process watch between show and hide.
 */
#include "features/menubar/MenuMetricPanel.h"

#include "common/Format.h"
#include "design/charts/ODiskBar.h"
#include "design/charts/OLineChart.h"
#include "design/charts/OSegmentBar.h"
#include "design/locale/Localization.h"
#include "design/motion/OFrameClock.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "features/menubar/MenuBarTexts.h"
#include "features/menubar/PanelBuilders.h"
#include "features/menubar/PanelMotion.h"
#include "features/menubar/PanelWidgets.h"
#include "features/model/AppModel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>
#include <string_view>

namespace ovra {

using namespace PanelData;
using namespace PanelBuilders;

MenuMetricPanel::MenuMetricPanel(AppModel& model, MenuMetric metric, PanelActions actions, QWidget* parent)
    : TrayPanel(model, std::move(actions), panelWidth, parent), metric_(metric) {
    setObjectName(QStringLiteral("menuMetricPanel"));
    open(new PanelTile(MenuMetricInfo::symbol(metric), MenuMetricInfo::colors(metric), 28), loc(MenuMetricInfo::title(metric)),
         12, 0, {panelDivider(2), footer(actions_)});
    // The process lists live in the model, apart from the snapshot, so a new list has to trigger a
    // refresh of its own. The other metrics show no processes and skip the connection.
    if (listsProcesses(metric_)) connect(&model_, &AppModel::processesChanged, this, &TrayPanel::refresh);
}

// Has to name exactly the metrics whose builders add a ProcessList, cpuRows and memoryRows: both
// the signal connection and the process watch hang on it.
bool MenuMetricPanel::listsProcesses(MenuMetric metric) { return metric == MenuMetric::cpu || metric == MenuMetric::memory; }

void MenuMetricPanel::showEvent(QShowEvent* event) {
    TrayPanel::showEvent(event);
    // Testing processWatch_ keeps a repeated show event from taking a second watch while one is
    // held.
    if (listsProcesses(metric_) && !processWatch_) processWatch_ = model_.watchProcesses();
}

void MenuMetricPanel::hideEvent(QHideEvent* event) {
    TrayPanel::hideEvent(event);
    // Leaves the member empty, so the next show event takes a new watch. For metrics without
    // processes it was empty already.
    processWatch_.reset();
}

// A large temperature: its label over the rounded figure, which rolls its digits to a new value
// that `celsius` reads from each publication.
QWidget* MenuMetricPanel::tempHero(const QString& label, std::function<double(const SystemSnapshot&)> celsius) {
    QWidget* w;
    auto* l = vcol(w, 2);
    l->addWidget(text(label, tf(OFont::caption), OColor::textSecondary, {.minScale = 0.85}));
    // The label doubles as the key of the motion state, so two of these figures in one panel need
    // different labels, as the processor, GPU and SSD ones have.
    const std::string key = label.toStdString();
    auto* figure = new RollingFigure(motion_.get(), key, {}, tf(OFont::monoLarge), OColor::textPrimary);
    l->addWidget(bound(figure, [this, key, celsius](RollingFigure* f, const SystemSnapshot& s) {
        const double c = celsius(s);
        const QString shown = qs(heroDegrees(c));
        // The motion state and the widget receive the same string, tied together by the key the
        // widget was built with.
        motion_->setFigure(key, shown, OFrameClock::now());
        // The colour is chosen from the unrounded value, not from the text on show.
        f->setFigure(shown, temperatureColor(c));
    }));
    return w;
}

// A chip whose value `value` reads from each publication.
QWidget* MenuMetricPanel::chip(const QString& label, std::function<QString(const SystemSnapshot&)> value) {
    // metricChip fills `set` with the function that writes the chip's value. The callback holds
    // its own copy, because this local is gone once chip() returns. The other builders use the
    // same pattern with their Set variables.
    Set<QString> set;
    auto* w = metricChip(label, {}, &set);
    onTick([set, value](const SystemSnapshot& s) { set(value(s)); });
    return w;
}

// The rows of `items()` below a divider (none without items), each taking its item of each
// publication.
template <class T>
void MenuMetricPanel::addRows(QVBoxLayout* col, std::function<std::vector<T>()> items, QWidget* (*row)(const T&, Set<T>*)) {
    // The number of rows is fixed here. A row remembers its index and not its item, so after a
    // reordering row 0 shows whatever comes first by then.
    const auto shown = items();
    if (shown.empty()) return;
    col->addWidget(panelDivider(1));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        Set<T> set;
        col->addWidget(row(shown[i], &set));
        // `items` is copied into each callback and called once per row on every publication, so it
        // should stay cheap.
        onTick([items, set, i](const SystemSnapshot&) {
            const auto now = items();
            // A list that has shrunk leaves the surplus rows with their last value instead of
            // being read past its end.
            if (i < now.size()) set(now[i]);
        });
    }
}

// Every body is a column of rows 12 points apart.
QWidget* MenuMetricPanel::content(const SystemSnapshot& s) {
    // vcol() creates the widget and assigns it to `body`, which is why the pointer goes in
    // uninitialised; hrow() is used the same way.
    QWidget* body;
    auto* col = vcol(body, 12);
    switch (metric_) {
    case MenuMetric::cpu: cpuRows(col, s); break;
    case MenuMetric::memory: memoryRows(col, s); break;
    case MenuMetric::network: networkRows(col); break;
    case MenuMetric::temperature: temperatureRows(col, s); break;
    case MenuMetric::disk: diskRows(col); break;
    case MenuMetric::gpu: gpuRows(col, s); break;
    }
    return body;
}

// Each case puts into numbers what decides the structure of its panel, not the values shown in it.
// With swap in use and five processes, memory gives {1, 5}. A new condition in a row builder needs
// an entry here as well.
std::vector<int> MenuMetricPanel::shape(const SystemSnapshot& s) const {
    // Tests presence and not value: an optional load of 0.0 still gives 1.
    const auto has = [](const auto& value) { return value ? 1 : 0; };
    switch (metric_) {
    case MenuMetric::cpu: {
        const auto grid = coreGrid(s.perCore, model_.machineInfo());
        // The dots enter the key as a count: {true, true, false, false} makes `fast` 2.
        int fast = 0;
        for (const bool dot : grid.performanceDots) fast += dot ? 1 : 0;
        return {has(s.cpuTemp),
                has(model_.cpuFreqP()),
                has(model_.cpuFreqE()),
                static_cast<int>(s.perCore.size()),
                grid.columns,
                fast,
                grid.caption.empty() ? 0 : 1,
                has(s.gpuUsage),
                static_cast<int>(model_.topByCPU().size())};
    }
    case MenuMetric::memory: return {s.swapTotal > 0 ? 1 : 0, static_cast<int>(model_.topByMemory().size())};
    case MenuMetric::network: {
        // One entry per active interface, so the length carries their number and the entry tells
        // whether there is an address: two interfaces of which only the first has one give {1, 0}.
        std::vector<int> key;
        for (const auto& i : activeInterfaces(model_.networkInterfaces())) key.push_back(has(interfaceAddress(i)));
        return key;
    }
    case MenuMetric::temperature: {
        const auto& sensors = model_.sensorTemps();
        // The thermal chip has no entry, because temperatureRows() adds it in every case.
        return {has(s.cpuTemp), has(s.gpuTemp), has(avgTemp(sensors, TempReading::Category::ssd)),
                static_cast<int>(sensors.size()), static_cast<int>(model_.fans().size())};
    }
    case MenuMetric::gpu: {
        const auto& gpu = model_.gpuInfo();
        // The device info can be absent as a whole or lack single fields, so both levels are
        // tested.
        return {has(s.gpuUsage), has(s.gpuTemp), gpu && gpu->coreCount ? 1 : 0, gpu && gpu->inUseMemoryBytes ? 1 : 0};
    }
    case MenuMetric::disk: {
        const auto& volumes = model_.storageVolumes();
        // Two fixed entries come first, then one per shown volume. No SSD temperature, a TRIM
        // value and two volumes with a badge give {0, 1, 1, 1}.
        std::vector<int> key{has(avgTemp(model_.sensorTemps(), TempReading::Category::ssd)), has(trimValue(volumes))};
        for (const auto& v : shownVolumes(volumes)) key.push_back(smartBadge(v) ? 1 : 0);
        return key;
    }
    }
    // A metric the switch does not name gets an empty key.
    return {};
}

void MenuMetricPanel::cpuRows(QVBoxLayout* col, const SystemSnapshot& s) {
    // Head: the load ring, the shares, the load averages and the temperature.
    QWidget* head;
    auto* h = hrow(head, 12);
    Set<double> load;
    h->addWidget(ringGauge(0, true, &load));
    onTick([load](const SystemSnapshot& now) { load(now.cpuUsage); });
    QWidget* chips;
    auto* c = vcol(chips, 8);
    QWidget* row1;
    auto* r1 = hrow(row1, 16);
    r1->addWidget(chip(loc("用户"), [](const SystemSnapshot& now) { return qs(sharePercent(now.cpuUser)); }));
    r1->addWidget(chip(loc("系统"), [](const SystemSnapshot& now) { return qs(sharePercent(now.cpuSystem)); }));
    QWidget* row2;
    auto* r2 = hrow(row2, 16);
    r2->addWidget(chip(loc("平均负载"), [](const SystemSnapshot& now) { return qs(loadAverages(now)); }));
    // Decided by the snapshot the panel is built from. If a later one has no temperature, the chip
    // reads "0°C" through value_or, and shape() gives a different key for that snapshot.
    if (s.cpuTemp)
        r2->addWidget(chip(
            loc("温度"), [](const SystemSnapshot& now) { return qs(MenuBarTexts::printfWhole(now.cpuTemp.value_or(0), "°C")); }));
    c->addWidget(row1);
    c->addWidget(row2);
    h->addWidget(chips, 1);
    col->addWidget(head);
    // Cluster frequencies.
    if (model_.cpuFreqP() || model_.cpuFreqE()) {
        QWidget* freq;
        auto* f = hrow(freq, 16);
        // The chip callbacks copy this lambda, since they outlive the function, and ask the model
        // again on each call. A frequency that has gone missing by then is formatted as 0.
        const auto frequency = [](std::optional<double> mhz) { return qs(freqText(mhz.value_or(0))); };
        if (model_.cpuFreqP())
            f->addWidget(
                chip(loc("性能核频率"), [this, frequency](const SystemSnapshot&) { return frequency(model_.cpuFreqP()); }));
        if (model_.cpuFreqE())
            f->addWidget(
                chip(loc("能效核频率"), [this, frequency](const SystemSnapshot&) { return frequency(model_.cpuFreqE()); }));
        f->addStretch();
        freq->setObjectName(QStringLiteral("freqLine"));
        col->addWidget(freq);
    }
    // Per-core rings.
    if (!s.perCore.empty()) {
        col->addWidget(panelDivider(1));
        // Columns, marks and caption are taken from this one grid and stay as built; the callback
        // below computes another just for its accessibility text.
        const auto grid = coreGrid(s.perCore, model_.machineInfo());
        auto* cores = new QWidget;
        cores->setObjectName(QStringLiteral("perCoreRings"));
        cores->setAccessibleName(loc("每核心占用"));
        auto* g = new QGridLayout(cores);
        g->setContentsMargins(0, 0, 0, 0);
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(8);
        // Kept in core order, so that index i is the same core here and in perCore when the
        // callback writes.
        std::vector<OMiniRing*> rings;
        for (int i = 0; i < static_cast<int>(s.perCore.size()); ++i) {
            QWidget* cell;
            auto* cl = vcol(cell, 2);
            rings.push_back(ring(0, OColor::gauge(0), {.size = 28, .lineWidth = 3.5}, nullptr));
            cl->addWidget(rings.back(), 0, Qt::AlignHCenter);
            QWidget* cap;
            auto* cr = hrow(cap, 2);
            cr->addStretch();
            // An empty list means that no core is marked; otherwise it must hold an entry for each
            // core. The mark is a full bar 3 wide and 3 high with track and fill in one colour,
            // which makes it a solid dot.
            if (!grid.performanceDots.empty() && grid.performanceDots[i])
                cr->addWidget(new PanelBar(1, {.height = 3,
                                               .minFill = 3,
                                               .track = OColor::metricCPU().front(),
                                               .fill = {OColor::metricCPU().front()},
                                               .width = 3}));
            cr->addWidget(text(QString::number(i), sysFont(8, QFont::Medium), OColor::textTertiary));
            cr->addStretch();
            cl->addWidget(cap);
            // Cores fill the grid row by row: with 4 columns, core 6 lands in row 1, column 2.
            g->addWidget(cell, i / grid.columns, i % grid.columns);
        }
        // Equal stretch shares the width evenly. A column without a core still takes its part, so
        // a short row keeps the same spacing as a full one.
        for (int k = 0; k < grid.columns; ++k) {
            g->setColumnMinimumWidth(k, 10);
            g->setColumnStretch(k, 1);
        }
        onTick([this, cores, rings](const SystemSnapshot& now) {
            // With fewer cores in the snapshot the remaining rings keep their last state; cores
            // beyond the built rings are not drawn.
            for (std::size_t i = 0; i < rings.size() && i < now.perCore.size(); ++i) {
                rings[i]->setColors(OColor::gauge(now.perCore[i]));
                moveRing(rings[i], now.perCore[i]);
            }
            // The grid is described as a whole by one text, recomputed from the current loads.
            cores->setAccessibleDescription(qs(coreGrid(now.perCore, model_.machineInfo()).accessibilityValue));
        });
        col->addWidget(cores);
        if (!grid.caption.empty()) col->addWidget(text(qs(grid.caption), tf(OFont::caption), OColor::textTertiary));
    }
    col->addWidget(panelDivider(1));
    // GPU load and uptime.
    QWidget* gpuRow;
    auto* gr = hrow(gpuRow, 12);
    if (s.gpuUsage) {
        QWidget* seg;
        auto* sl = hrow(seg, 8);
        // Two functions share this name: with three arguments it makes the label widget, while the
        // two-argument one in PanelData, called in the callback below, returns the text for it.
        auto* centre = ringCenterLabel(0, 10, "");
        auto* gauge = ring(0, OColor::gpuGauge(0), {.size = 34, .lineWidth = 4}, centre);
        onTick([gauge, centre](const SystemSnapshot& now) {
            // A snapshot without a load empties the ring rather than leaving the previous load on
            // show.
            const double load = now.gpuUsage.value_or(0);
            gauge->setColors(OColor::gpuGauge(load));
            moveRing(gauge, load);
            centre->setText(qs(PanelData::ringCenterLabel(load, "")));
        });
        sl->addWidget(gauge);
        sl->addWidget(text(QStringLiteral("GPU"), tf(OFont::caption), OColor::textSecondary));
        seg->setObjectName(QStringLiteral("gpuSegment"));
        gr->addWidget(seg);
    }
    // Added with or without the GPU segment, so the uptime chip stays at the trailing edge in both
    // cases.
    gr->addStretch();
    // The uptime of this very sample, so it follows the clock (and the interface language).
    const auto uptimeText = [](const SystemSnapshot& now) {
        return now.uptime ? qs(LiveMetricsSampler::formatUptime(*now.uptime)) : kDash;
    };
    auto* uptime = chip(loc("已运行"), uptimeText);
    uptime->setObjectName(QStringLiteral("uptimeChip"));
    uptime->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The text gets longer as the machine stays up, so the minimum width follows the current size
    // hint. A width taken once at build time would be that of a chip still without its value.
    onTick([uptime](const SystemSnapshot&) { uptime->setMinimumWidth(uptime->sizeHint().width()); });
    gr->addWidget(uptime);
    col->addWidget(gpuRow);
    auto* history = chart({}, OColor::ringColors(), {.fill = true, .dot = true}, 40);
    history->setAccessibleName(loc("处理器占用历史曲线"));
    col->addWidget(bound(history, [this](OLineChart* c, const SystemSnapshot&) {
        // A refresh can come without a new sample, for example after processesChanged; comparing
        // first leaves the chart alone then.
        if (c->values() != model_.cpuHistory()) c->setValues(model_.cpuHistory());
    }));
    // The list is built empty and takes its complete rows on each refresh, unlike addRows(), where
    // each row has its own setter.
    col->addWidget(bound(new ProcessList({}, ProcKind::cpu), [this](ProcessList* list, const SystemSnapshot&) {
        list->setRows(processRows(model_.topByCPU(), ProcKind::cpu));
    }));
}

void MenuMetricPanel::memoryRows(QVBoxLayout* col, const SystemSnapshot& s) {
    QWidget* head;
    auto* h = hrow(head, 16);
    QWidget* centre;
    auto* cc = vcol(centre, 0);
    auto* level = text({}, sysFont(10, QFont::Bold), OColor::textPrimary, {.align = Qt::AlignCenter, .minScale = 0.5});
    cc->addWidget(level);
    // A long translation ("プレッシャー") shrinks to the centre's width rather than being cut.
    cc->addWidget(
        text(loc("压力"), sysFont(8, QFont::Normal), OColor::textTertiary, {.align = Qt::AlignCenter, .minScale = 0.5}));
    // The fixed width is what the two labels shrink against; without it the centre would widen
    // with a long text and run across the ring.
    centre->setFixedSize(44, 30);
    // Until the first callback the ring wears the colours of an unknown pressure.
    auto* pressure = ring(0, pressureColors(std::nullopt), {.size = 62, .lineWidth = 7}, centre);
    pressure->setAccessibleName(loc("内存压力"));
    onTick([pressure, level](const SystemSnapshot& now) {
        // The name is looked up on each call and not captured, so a changed interface language
        // arrives with the next refresh. The same string serves as label and as accessible
        // description.
        const QString name = loc(now.memoryPressureLabel().c_str());
        level->setText(name);
        // Two readings drive the ring: memoryPressure picks the colours, and
        // memoryPressureFraction() sets how far it is filled.
        pressure->setColors(pressureColors(now.memoryPressure));
        moveRing(pressure, now.memoryPressureFraction());
        pressure->setAccessibleDescription(name);
    });
    h->addWidget(insetRing(pressure, 7));
    Set<double> used;
    h->addWidget(ringGauge(0, true, &used));
    onTick([used](const SystemSnapshot& now) { used(now.memoryUsedFraction()); });
    QWidget* amounts;
    auto* a = vcol(amounts, 2);
    a->addWidget(bound(text({}, tf(OFont::monoLarge), OColor::textPrimary),
                       [](OLabel* l, const SystemSnapshot& now) { l->setText(qs(formattedMemory(now.memoryUsed))); }));
    a->addWidget(bound(text({}, tf(OFont::caption), OColor::textSecondary), [](OLabel* l, const SystemSnapshot& now) {
        l->setText(oLocF(QStringLiteral("/ %@"), {formattedMemory(now.memoryTotal)}));
    }));
    h->addWidget(amounts);
    h->addStretch();
    col->addWidget(head);
    auto* bar = new OSegmentBar({}, 9);
    bar->setFixedHeight(9);
    col->addWidget(bound(bar, [](OSegmentBar* b, const SystemSnapshot& now) {
        // The whole list is rebuilt each time, so the number of segments may differ from one
        // snapshot to the next without a change to shape().
        QList<OSegmentBar::Segment> segments;
        for (const auto& seg : memorySegments(now)) segments.append({seg.id, seg.fraction, seg.color});
        b->setSegments(segments);
    }));
    QWidget* legend;
    auto* lg = vcol(legend, 4);
    // Capturing by reference works because legendOf is called only inside this function. The
    // callback it registers lives longer and therefore copies `set` and `bytes`. Amounts travel as
    // optionals, so a missing one reaches the row as missing and not as 0.
    const auto legendOf = [&](const char* label, ODynColor colour,
                              std::function<std::optional<std::int64_t>(const SystemSnapshot&)> bytes) {
        Set<std::optional<std::int64_t>> set;
        lg->addWidget(legendRow(loc(label), std::nullopt, colour, &set));
        onTick([set, bytes](const SystemSnapshot& now) { set(bytes(now)); });
    };
    legendOf("应用内存", OColor::ring(2), [](const SystemSnapshot& now) { return now.memoryApp; });
    legendOf("联动内存", OColor::ring(0), [](const SystemSnapshot& now) { return now.memoryWired; });
    legendOf("已压缩", OColor::memCompressed, [](const SystemSnapshot& now) { return now.memoryCompressed; });
    legendOf("其他", OColor::memOther(), [](const SystemSnapshot& now) { return now.memoryOther; });
    legendOf("缓存文件", OColor::ring(3), [](const SystemSnapshot& now) { return now.memoryCached; });
    legendOf("可用", OColor::memFree, [](const SystemSnapshot& now) { return availableMemory(now); });
    col->addWidget(legend);
    col->addWidget(panelDivider(1));
    QWidget* paging;
    auto* pg = hrow(paging, 16);
    // A missing count shows the dash, while a count of 0 is formatted like any other number.
    const auto paged = [](const std::optional<std::int64_t>& bytes) { return bytes ? qs(formattedBytes(*bytes)) : kDash; };
    pg->addWidget(chip(loc("换入分页"), [paged](const SystemSnapshot& now) { return paged(now.pageIns); }));
    pg->addWidget(chip(loc("换出分页"), [paged](const SystemSnapshot& now) { return paged(now.pageOuts); }));
    col->addWidget(paging);
    // The same test as in shape(); a machine without swap gets no bar instead of an empty one.
    if (s.swapTotal > 0) {
        QWidget* swap;
        auto* sw = vcol(swap, 4);
        swap->setObjectName(QStringLiteral("swapBar"));
        QWidget* line;
        auto* ln = hrow(line, 6);
        ln->addWidget(text(loc("交换区"), tf(OFont::caption), OColor::textSecondary));
        ln->addStretch();
        ln->addWidget(bound(text({}, tf(OFont::mono), OColor::textPrimary), [](OLabel* l, const SystemSnapshot& now) {
            l->setText(oLocF(QStringLiteral("%@ / %@"), {formattedMemory(now.swapUsed), formattedMemory(now.swapTotal)}));
        }));
        sw->addWidget(line);
        auto* disk = new ODiskBar(0, QString(), {.height = 6});
        disk->setFixedHeight(6);
        sw->addWidget(bound(disk, [](ODiskBar* d, const SystemSnapshot& now) {
            if (d->usedFraction() != swapFraction(now)) d->setUsedFraction(swapFraction(now));
        }));
        col->addWidget(swap);
    }
    col->addWidget(bound(new ProcessList({}, ProcKind::memory), [this](ProcessList* list, const SystemSnapshot&) {
        list->setRows(processRows(model_.topByMemory(), ProcKind::memory));
    }));
}

void MenuMetricPanel::networkRows(QVBoxLayout* col) {
    // Download comes first and upload second, here and in the peaks, totals and chart below. Both
    // halves have the same type, so the compiler would not notice a swap.
    Set<std::pair<double, double>> rates;
    col->addWidget(ratePair({"arrow.down", loc("下载"), 0}, {"arrow.up", loc("上传"), 0}, &rates));
    onTick([rates](const SystemSnapshot& now) { rates({now.netDownBytesPerSec, now.netUpBytesPerSec}); });
    const auto stat = [this](const QString& title, std::function<std::pair<std::string, std::string>()> downUp) {
        QWidget* w;
        auto* l = vcol(w, 1);
        l->addWidget(text(title, tf(OFont::caption), OColor::textTertiary));
        Set<std::pair<std::string, std::string>> set;
        addDownUpLines(l, {}, {}, {}, &set);
        // The snapshot is ignored because peaks and session totals are kept by the model; `downUp`
        // reads them again on each call.
        onTick([set, downUp](const SystemSnapshot&) { set(downUp()); });
        // Expanding lets the two stats share the width of the row, while their height stays at
        // what the content needs.
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return w;
    };
    QWidget* session;
    auto* se = hrow(session, 16);
    se->addWidget(
        stat(loc("峰值"), [this] { return std::pair(compactRate(model_.netDownPeak()), compactRate(model_.netUpPeak())); }));
    se->addWidget(stat(loc("本次累计"), [this] {
        return std::pair(formattedBytes(model_.sessionDownBytes()), formattedBytes(model_.sessionUpBytes()));
    }));
    col->addWidget(session);
    col->addWidget(bound(new DualChart({}), [this](DualChart* c, const SystemSnapshot&) {
        c->setData(rateChart(model_.netDownHistory(), model_.netUpHistory()));
    }));
    // The type has to be spelled out, since T cannot be deduced from a lambda passed as a
    // std::function. The list is the one shape() walks, so rows and key agree on which interfaces
    // count.
    addRows<NetworkInterfaceInfo>(
        col, [this] { return activeInterfaces(model_.networkInterfaces()); }, &interfaceRow);
}

void MenuMetricPanel::temperatureRows(QVBoxLayout* col, const SystemSnapshot& s) {
    QWidget* head;
    auto* h = hrow(head, 16);
    // Each of the three figures exists only if its reading was there at build time. The
    // value_or(0) in the callbacks covers a reading that disappears before the panel is built
    // again.
    if (s.cpuTemp) h->addWidget(tempHero(loc("处理器"), [](const SystemSnapshot& now) { return now.cpuTemp.value_or(0); }));
    if (s.gpuTemp)
        h->addWidget(tempHero(QStringLiteral("GPU"), [](const SystemSnapshot& now) { return now.gpuTemp.value_or(0); }));
    if (avgTemp(model_.sensorTemps(), TempReading::Category::ssd))
        h->addWidget(tempHero(loc("固态硬盘"), [this](const SystemSnapshot&) {
            return avgTemp(model_.sensorTemps(), TempReading::Category::ssd).value_or(0);
        }));
    h->addStretch();
    h->addWidget(bound(new ThermalChipView(thermalChip(s.thermal)), [](ThermalChipView* chip, const SystemSnapshot& now) {
        const auto to = thermalChip(now.thermal);
        // string_view makes this a comparison by content and not by pointer. The chip is set again
        // only when text or colour differs.
        if (std::string_view(chip->chip().text) != to.text || !(chip->chip().color == to.color)) chip->setChip(to);
    }));
    col->addWidget(head);
    if (!model_.sensorTemps().empty()) {
        col->addWidget(panelDivider(1));
        QWidget* rows;
        auto* rl = vcol(rows, 3);
        const auto sorted = sortedSensors(model_.sensorTemps());
        // Sized up front, so that each sensorRow() call has an element to write its setter into.
        std::vector<Set<TempReading>> sets(sorted.size());
        for (std::size_t i = 0; i < sorted.size(); ++i) rl->addWidget(sensorRow(sorted[i], &sets[i]));
        onTick([this, sets](const SystemSnapshot&) {
            // Sorted again in the same way as at build time, then matched by position. The setters
            // take a whole TempReading and not just a number, so a row receives whichever sensor
            // now stands at its place.
            const auto now = sortedSensors(model_.sensorTemps());
            for (std::size_t i = 0; i < sets.size() && i < now.size(); ++i) sets[i](now[i]);
        });
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("sensorList"));
        // Tab walks the controls inside, not the list itself, which draws no focus; a click still
        // gives it the arrow keys.
        scroll->setFocusPolicy(Qt::ClickFocus);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(rows);
        scroll->viewport()->setAutoFillBackground(false);
        // Has to follow setWidget(), which turns the background fill of its widget on. With the
        // fill off here and on the viewport, the panel shows through the list.
        rows->setAutoFillBackground(false);
        // Measured after the rows are in. The list is as high as its content up to 240 and scrolls
        // beyond that: a hint of 180 gives 180, one of 400 gives 240.
        scroll->setFixedHeight(std::min(240, rows->sizeHint().height()));
        col->addWidget(scroll);
    }
    if (!model_.fans().empty()) {
        col->addWidget(panelDivider(1));
        col->addWidget(text(loc("风扇"), tf(OFont::caption), OColor::textTertiary));
        const auto& fans = model_.fans();
        for (std::size_t i = 0; i < fans.size(); ++i) {
            Set<FanInfo> set;
            col->addWidget(fanRow(fans[i], &set));
            // The callback asks the model again by index and does not keep the `fans` reference. A
            // fan no longer listed leaves its row at the last reading.
            onTick([this, set, i](const SystemSnapshot&) {
                if (i < model_.fans().size()) set(model_.fans()[i]);
            });
        }
    }
}

void MenuMetricPanel::gpuRows(QVBoxLayout* col, const SystemSnapshot& s) {
    QWidget* head;
    auto* h = hrow(head, 16);
    Set<double> load;
    // Whether there is a load at all is settled at build time; a load lost later is written as 0
    // by the callback.
    h->addWidget(ringGauge(0, s.gpuUsage.has_value(), &load));
    onTick([load](const SystemSnapshot& now) { load(now.gpuUsage.value_or(0)); });
    QWidget* title;
    auto* t = vcol(title, 3);
    t->addWidget(bound(text({}, tf(OFont::bodyEmphasis), OColor::textPrimary, {.elide = Qt::ElideRight}),
                       [this](OLabel* l, const SystemSnapshot&) { l->setText(qs(gpuName(model_.gpuInfo()))); }));
    if (!s.gpuUsage) {
        // No utilisation source: the panel says so instead of showing an idle GPU.
        auto* none = text(loc("不可用"), tf(OFont::caption), OColor::textSecondary);
        none->setObjectName(QStringLiteral("gpuUnavailable"));
        t->addWidget(none);
    }
    if (model_.gpuInfo() && model_.gpuInfo()->coreCount)
        t->addWidget(bound(text({}, tf(OFont::caption), OColor::textSecondary), [this](OLabel* l, const SystemSnapshot&) {
            // Tested again because the callback runs long after the check at build time, and the
            // info may be gone by then; the label keeps its last text in that case.
            if (model_.gpuInfo() && model_.gpuInfo()->coreCount)
                l->setText(oLocF(QStringLiteral("%d 核心"), {*model_.gpuInfo()->coreCount}));
        }));
    // The title takes the spare width, which pushes the temperature, if there is one, to the
    // trailing edge.
    h->addWidget(title, 1);
    if (s.gpuTemp) h->addWidget(tempHero(loc("温度"), [](const SystemSnapshot& now) { return now.gpuTemp.value_or(0); }));
    col->addWidget(head);
    QWidget* figures;
    auto* f = hrow(figures, 16);
    if (model_.gpuInfo() && model_.gpuInfo()->inUseMemoryBytes)
        f->addWidget(chip(loc("显存占用"), [this](const SystemSnapshot&) {
            // Both levels are checked on each call: the chip stays once built and falls back to
            // the dash when the info or its memory figure is missing.
            const auto& gpu = model_.gpuInfo();
            return gpu && gpu->inUseMemoryBytes ? qs(formattedMemory(*gpu->inUseMemoryBytes)) : kDash;
        }));
    // Built in every case, so without a load the panel still has this chip, showing the dash. The
    // history chart below is left out then.
    f->addWidget(chip(loc("利用率"),
                      [](const SystemSnapshot& now) { return now.gpuUsage ? qs(ringCenterLabel(*now.gpuUsage, "%")) : kDash; }));
    col->addWidget(figures);
    if (s.gpuUsage)
        col->addWidget(
            bound(chart({}, OColor::metricGPU(), {.fill = true, .dot = true}, 44), [this](OLineChart* c, const SystemSnapshot&) {
                if (c->values() != model_.gpuHistory()) c->setValues(model_.gpuHistory());
            }));
}

void MenuMetricPanel::diskRows(QVBoxLayout* col) {
    // Reading comes first and writing second, in the rates as in the chart data below.
    Set<std::pair<double, double>> rates;
    col->addWidget(ratePair({"arrow.down.doc", loc("读取"), 0}, {"arrow.up.doc", loc("写入"), 0}, &rates));
    onTick([rates](const SystemSnapshot& now) { rates({now.diskReadBytesPerSec, now.diskWriteBytesPerSec}); });
    col->addWidget(bound(new DualChart({}), [this](DualChart* c, const SystemSnapshot&) {
        c->setData(rateChart(model_.diskReadHistory(), model_.diskWriteHistory()));
    }));
    // A row per shown volume, from the same list that shape() walks for its badge entries.
    addRows<StorageHealth>(
        col, [this] { return shownVolumes(model_.storageVolumes()); }, &volumeRow);
    // The whole chip row hangs on the SSD temperature; the TRIM chip joins it when there is a
    // value and does not appear alone.
    if (avgTemp(model_.sensorTemps(), TempReading::Category::ssd)) {
        QWidget* chips;
        auto* c = hrow(chips, 16);
        chips->setObjectName(QStringLiteral("diskChips"));
        c->addWidget(chip(loc("固态温度"), [this](const SystemSnapshot&) {
            return qs(MenuBarTexts::printfWhole(avgTemp(model_.sensorTemps(), TempReading::Category::ssd).value_or(0), "℃"));
        }));
        if (trimValue(model_.storageVolumes()))
            c->addWidget(chip(QStringLiteral("TRIM"), [this](const SystemSnapshot&) {
                // The value is a source string, translated by loc() on each call; if it has gone
                // missing, the chip shows the dash.
                const auto trim = trimValue(model_.storageVolumes());
                return trim ? loc(*trim) : kDash;
            }));
        c->addStretch();
        col->addWidget(chips);
    }
}

} // namespace ovra
