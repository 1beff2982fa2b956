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

namespace ovra {

using namespace PanelData;
using namespace PanelBuilders;

MenuMetricPanel::MenuMetricPanel(AppModel& model, MenuMetric metric, PanelActions actions, QWidget* parent)
    : TrayPanel(model, std::move(actions), panelWidth, parent), metric_(metric) {
    setObjectName(QStringLiteral("menuMetricPanel"));
    open(new PanelTile(MenuMetricInfo::symbol(metric), MenuMetricInfo::colors(metric), 28), loc(MenuMetricInfo::title(metric)),
         12, 0, {panelDivider(2), footer(actions_)});
}

// A large temperature: its label over the rounded figure, which rolls its digits to a new value.
QWidget* MenuMetricPanel::tempHero(const QString& label, double celsius) {
    QWidget* w;
    auto* l = vcol(w, 2);
    l->addWidget(text(label, tf(OFont::caption), OColor::textSecondary, {.minScale = 0.85}));
    const QString figure = qs(heroDegrees(celsius));
    const std::string key = label.toStdString();
    motion_->setFigure(key, figure, OFrameClock::now());
    l->addWidget(new RollingFigure(motion_.get(), key, figure, tf(OFont::monoLarge), temperatureColor(celsius)));
    return w;
}

// Every body is a column of rows 12 points apart.
QWidget* MenuMetricPanel::content(const SystemSnapshot& s) {
    QWidget* body;
    auto* col = vcol(body, 12);
    switch (metric_) {
    case MenuMetric::cpu: cpuRows(col, s); break;
    case MenuMetric::memory: memoryRows(col, s); break;
    case MenuMetric::network: networkRows(col, s); break;
    case MenuMetric::temperature: temperatureRows(col, s); break;
    case MenuMetric::disk: diskRows(col, s); break;
    case MenuMetric::gpu: gpuRows(col, s); break;
    }
    return body;
}

void MenuMetricPanel::cpuRows(QVBoxLayout* col, const SystemSnapshot& s) {
    // Head: the load ring, the shares, the load averages and the temperature.
    QWidget* head;
    auto* h = hrow(head, 12);
    h->addWidget(ringGauge(s.cpuUsage));
    QWidget* chips;
    auto* c = vcol(chips, 8);
    QWidget* row1;
    auto* r1 = hrow(row1, 16);
    r1->addWidget(metricChip(loc("用户"), qs(sharePercent(s.cpuUser))));
    r1->addWidget(metricChip(loc("系统"), qs(sharePercent(s.cpuSystem))));
    QWidget* row2;
    auto* r2 = hrow(row2, 16);
    r2->addWidget(metricChip(loc("平均负载"), qs(loadAverages(s))));
    if (s.cpuTemp) r2->addWidget(metricChip(loc("温度"), qs(MenuBarTexts::printfWhole(*s.cpuTemp, "°C"))));
    c->addWidget(row1);
    c->addWidget(row2);
    h->addWidget(chips, 1);
    col->addWidget(head);
    // Cluster frequencies.
    if (model_.cpuFreqP() || model_.cpuFreqE()) {
        QWidget* freq;
        auto* f = hrow(freq, 16);
        if (const auto p = model_.cpuFreqP()) f->addWidget(metricChip(loc("性能核频率"), qs(freqText(*p))));
        if (const auto e = model_.cpuFreqE()) f->addWidget(metricChip(loc("能效核频率"), qs(freqText(*e))));
        f->addStretch();
        freq->setObjectName(QStringLiteral("freqLine"));
        col->addWidget(freq);
    }
    // Per-core rings.
    if (!s.perCore.empty()) {
        col->addWidget(panelDivider(1));
        const auto grid = coreGrid(s.perCore, model_.machineInfo());
        auto* cores = new QWidget;
        cores->setObjectName(QStringLiteral("perCoreRings"));
        cores->setAccessibleName(loc("每核心占用"));
        cores->setAccessibleDescription(qs(grid.accessibilityValue));
        auto* g = new QGridLayout(cores);
        g->setContentsMargins(0, 0, 0, 0);
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(8);
        for (int i = 0; i < static_cast<int>(s.perCore.size()); ++i) {
            QWidget* cell;
            auto* cl = vcol(cell, 2);
            cl->addWidget(ring(s.perCore[i], OColor::gauge(s.perCore[i]), {.size = 28, .lineWidth = 3.5}, nullptr), 0,
                          Qt::AlignHCenter);
            QWidget* cap;
            auto* cr = hrow(cap, 2);
            cr->addStretch();
            if (!grid.performanceDots.empty() && grid.performanceDots[i])
                cr->addWidget(new PanelBar(1, {.height = 3,
                                               .minFill = 3,
                                               .track = OColor::metricCPU().front(),
                                               .fill = {OColor::metricCPU().front()},
                                               .width = 3}));
            cr->addWidget(text(QString::number(i), sysFont(8, QFont::Medium), OColor::textTertiary));
            cr->addStretch();
            cl->addWidget(cap);
            g->addWidget(cell, i / grid.columns, i % grid.columns);
        }
        for (int k = 0; k < grid.columns; ++k) {
            g->setColumnMinimumWidth(k, 10);
            g->setColumnStretch(k, 1);
        }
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
        sl->addWidget(
            ring(*s.gpuUsage, OColor::gpuGauge(*s.gpuUsage), {.size = 34, .lineWidth = 4}, ringCenterLabel(*s.gpuUsage, 10, "")));
        sl->addWidget(text(QStringLiteral("GPU"), tf(OFont::caption), OColor::textSecondary));
        seg->setObjectName(QStringLiteral("gpuSegment"));
        gr->addWidget(seg);
    }
    gr->addStretch();
    // The uptime of this very sample, so it follows the clock (and the interface language).
    auto* uptime = metricChip(loc("已运行"), s.uptime ? qs(LiveMetricsSampler::formatUptime(*s.uptime)) : kDash);
    uptime->setObjectName(QStringLiteral("uptimeChip"));
    uptime->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    uptime->setMinimumWidth(uptime->sizeHint().width());
    gr->addWidget(uptime);
    col->addWidget(gpuRow);
    auto* history = chart(model_.cpuHistory(), OColor::ringColors(), {.fill = true, .dot = true}, 40);
    history->setAccessibleName(loc("处理器占用历史曲线"));
    col->addWidget(history);
    col->addWidget(new ProcessList(processRows(model_.topByCPU(), ProcKind::cpu), ProcKind::cpu));
}

void MenuMetricPanel::memoryRows(QVBoxLayout* col, const SystemSnapshot& s) {
    QWidget* head;
    auto* h = hrow(head, 16);
    QWidget* centre;
    auto* cc = vcol(centre, 0);
    const QString level = loc(s.memoryPressureLabel().c_str());
    cc->addWidget(text(level, sysFont(10, QFont::Bold), OColor::textPrimary, {.align = Qt::AlignCenter, .minScale = 0.5}));
    // A long translation ("プレッシャー") shrinks to the centre's width rather than being cut.
    cc->addWidget(
        text(loc("压力"), sysFont(8, QFont::Normal), OColor::textTertiary, {.align = Qt::AlignCenter, .minScale = 0.5}));
    centre->setFixedSize(44, 30);
    auto* pressure = ring(s.memoryPressureFraction(), pressureColors(s.memoryPressure), {.size = 62, .lineWidth = 7}, centre);
    pressure->setAccessibleName(loc("内存压力"));
    pressure->setAccessibleDescription(level);
    h->addWidget(insetRing(pressure, 7));
    const double used = s.memoryUsedFraction();
    h->addWidget(ringGauge(used));
    QWidget* amounts;
    auto* a = vcol(amounts, 2);
    a->addWidget(text(qs(formattedMemory(s.memoryUsed)), tf(OFont::monoLarge), OColor::textPrimary));
    a->addWidget(
        text(oLocF(QStringLiteral("/ %@"), {formattedMemory(s.memoryTotal)}), tf(OFont::caption), OColor::textSecondary));
    h->addWidget(amounts);
    h->addStretch();
    col->addWidget(head);
    QList<OSegmentBar::Segment> segments;
    for (const auto& seg : memorySegments(s)) segments.append({seg.id, seg.fraction, seg.color});
    auto* bar = new OSegmentBar(segments, 9);
    bar->setFixedHeight(9);
    col->addWidget(bar);
    QWidget* legend;
    auto* lg = vcol(legend, 4);
    lg->addWidget(legendRow(loc("应用内存"), s.memoryApp, OColor::ring(2)));
    lg->addWidget(legendRow(loc("联动内存"), s.memoryWired, OColor::ring(0)));
    lg->addWidget(legendRow(loc("已压缩"), s.memoryCompressed, OColor::memCompressed));
    lg->addWidget(legendRow(loc("其他"), s.memoryOther, OColor::memOther()));
    lg->addWidget(legendRow(loc("缓存文件"), s.memoryCached, OColor::ring(3)));
    lg->addWidget(legendRow(loc("可用"), availableMemory(s), OColor::memFree));
    col->addWidget(legend);
    col->addWidget(panelDivider(1));
    QWidget* paging;
    auto* pg = hrow(paging, 16);
    const auto paged = [](const std::optional<std::int64_t>& bytes) { return bytes ? qs(formattedBytes(*bytes)) : kDash; };
    pg->addWidget(metricChip(loc("换入分页"), paged(s.pageIns)));
    pg->addWidget(metricChip(loc("换出分页"), paged(s.pageOuts)));
    col->addWidget(paging);
    if (s.swapTotal > 0) {
        QWidget* swap;
        auto* sw = vcol(swap, 4);
        swap->setObjectName(QStringLiteral("swapBar"));
        QWidget* line;
        auto* ln = hrow(line, 6);
        ln->addWidget(text(loc("交换区"), tf(OFont::caption), OColor::textSecondary));
        ln->addStretch();
        ln->addWidget(text(oLocF(QStringLiteral("%@ / %@"), {formattedMemory(s.swapUsed), formattedMemory(s.swapTotal)}),
                           tf(OFont::mono), OColor::textPrimary));
        sw->addWidget(line);
        auto* disk = new ODiskBar(swapFraction(s), QString(), {.height = 6});
        disk->setFixedHeight(6);
        sw->addWidget(disk);
        col->addWidget(swap);
    }
    col->addWidget(new ProcessList(processRows(model_.topByMemory(), ProcKind::memory), ProcKind::memory));
}

void MenuMetricPanel::networkRows(QVBoxLayout* col, const SystemSnapshot& s) {
    col->addWidget(ratePair({"arrow.down", loc("下载"), s.netDownBytesPerSec}, {"arrow.up", loc("上传"), s.netUpBytesPerSec}));
    const auto stat = [](const QString& title, const std::string& down, const std::string& up) {
        QWidget* w;
        auto* l = vcol(w, 1);
        l->addWidget(text(title, tf(OFont::caption), OColor::textTertiary));
        addDownUpLines(l, down, up);
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return w;
    };
    QWidget* session;
    auto* se = hrow(session, 16);
    se->addWidget(stat(loc("峰值"), compactRate(model_.netDownPeak()), compactRate(model_.netUpPeak())));
    se->addWidget(stat(loc("本次累计"), formattedBytes(model_.sessionDownBytes()), formattedBytes(model_.sessionUpBytes())));
    col->addWidget(session);
    col->addWidget(new DualChart(rateChart(model_.netDownHistory(), model_.netUpHistory())));
    const auto interfaces = activeInterfaces(model_.networkInterfaces());
    if (!interfaces.empty()) {
        col->addWidget(panelDivider(1));
        for (const auto& i : interfaces) col->addWidget(interfaceRow(i));
    }
}

void MenuMetricPanel::temperatureRows(QVBoxLayout* col, const SystemSnapshot& s) {
    QWidget* head;
    auto* h = hrow(head, 16);
    if (s.cpuTemp) h->addWidget(tempHero(loc("处理器"), *s.cpuTemp));
    if (s.gpuTemp) h->addWidget(tempHero(QStringLiteral("GPU"), *s.gpuTemp));
    if (const auto ssd = avgTemp(model_.sensorTemps(), TempReading::Category::ssd)) h->addWidget(tempHero(loc("固态硬盘"), *ssd));
    h->addStretch();
    h->addWidget(new ThermalChipView(thermalChip(s.thermal)));
    col->addWidget(head);
    if (!model_.sensorTemps().empty()) {
        col->addWidget(panelDivider(1));
        QWidget* rows;
        auto* rl = vcol(rows, 3);
        for (const auto& r : sortedSensors(model_.sensorTemps())) rl->addWidget(sensorRow(r));
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("sensorList"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(rows);
        scroll->viewport()->setAutoFillBackground(false);
        rows->setAutoFillBackground(false);
        scroll->setFixedHeight(std::min(240, rows->sizeHint().height()));
        col->addWidget(scroll);
    }
    if (!model_.fans().empty()) {
        col->addWidget(panelDivider(1));
        col->addWidget(text(loc("风扇"), tf(OFont::caption), OColor::textTertiary));
        for (const auto& f : model_.fans()) col->addWidget(fanRow(f));
    }
}

void MenuMetricPanel::gpuRows(QVBoxLayout* col, const SystemSnapshot& s) {
    const double load = s.gpuUsage.value_or(0);
    QWidget* head;
    auto* h = hrow(head, 16);
    h->addWidget(ringGauge(load, s.gpuUsage.has_value()));
    QWidget* title;
    auto* t = vcol(title, 3);
    t->addWidget(text(qs(gpuName(model_.gpuInfo())), tf(OFont::bodyEmphasis), OColor::textPrimary, {.elide = Qt::ElideRight}));
    if (!s.gpuUsage) {
        // No utilisation source: the panel says so instead of showing an idle GPU.
        auto* none = text(loc("不可用"), tf(OFont::caption), OColor::textSecondary);
        none->setObjectName(QStringLiteral("gpuUnavailable"));
        t->addWidget(none);
    }
    if (model_.gpuInfo() && model_.gpuInfo()->coreCount)
        t->addWidget(
            text(oLocF(QStringLiteral("%d 核心"), {*model_.gpuInfo()->coreCount}), tf(OFont::caption), OColor::textSecondary));
    h->addWidget(title, 1);
    if (s.gpuTemp) h->addWidget(tempHero(loc("温度"), *s.gpuTemp));
    col->addWidget(head);
    QWidget* figures;
    auto* f = hrow(figures, 16);
    if (model_.gpuInfo() && model_.gpuInfo()->inUseMemoryBytes)
        f->addWidget(metricChip(loc("显存占用"), qs(formattedMemory(*model_.gpuInfo()->inUseMemoryBytes))));
    f->addWidget(metricChip(loc("利用率"), s.gpuUsage ? qs(ringCenterLabel(load, "%")) : kDash));
    col->addWidget(figures);
    if (s.gpuUsage) col->addWidget(chart(model_.gpuHistory(), OColor::metricGPU(), {.fill = true, .dot = true}, 44));
}

void MenuMetricPanel::diskRows(QVBoxLayout* col, const SystemSnapshot& s) {
    col->addWidget(
        ratePair({"arrow.down.doc", loc("读取"), s.diskReadBytesPerSec}, {"arrow.up.doc", loc("写入"), s.diskWriteBytesPerSec}));
    col->addWidget(new DualChart(rateChart(model_.diskReadHistory(), model_.diskWriteHistory())));
    const auto volumes = shownVolumes(model_.storageVolumes());
    if (!volumes.empty()) {
        col->addWidget(panelDivider(1));
        for (const auto& v : volumes) col->addWidget(volumeRow(v));
    }
    if (const auto ssd = avgTemp(model_.sensorTemps(), TempReading::Category::ssd)) {
        QWidget* chips;
        auto* c = hrow(chips, 16);
        chips->setObjectName(QStringLiteral("diskChips"));
        c->addWidget(metricChip(loc("固态温度"), qs(MenuBarTexts::printfWhole(*ssd, "℃"))));
        if (const auto trim = trimValue(model_.storageVolumes())) c->addWidget(metricChip(QStringLiteral("TRIM"), loc(*trim)));
        c->addStretch();
        col->addWidget(chips);
    }
}

} // namespace ovra
