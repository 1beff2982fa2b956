/*
 * Builds the five pages of the monitor and fills them from the view model. Each constructor lays
 * out its cards once, keeps pointers to the widgets that change and ends with a refresh. A refresh
 * reads the view model, lets data functions turn its state into texts, fractions and colours, and
 * pushes these into the widgets. Picker clicks travel the other way, into the view model, and the
 * next refresh brings the picker in line with it. The pages share no state but the view model,
 * which they hold by reference, so it must outlive them.
 */
#include "features/monitor/MonitorTabs.h"

#include "design/charts/ODiskBar.h"
#include "design/controls/OAdaptiveGrid.h"
#include "design/controls/OButton.h"
#include "design/controls/OCard.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OLabel.h"
#include "design/controls/OSkeleton.h"
#include "design/locale/Localization.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "design/tokens/OSpacing.h"
#include "features/kit/ShadowRoom.h"
#include "features/monitor/LiveRing.h"
#include "features/monitor/MonitorCard.h"
#include "features/monitor/MonitorCards.h"
#include "features/monitor/MonitorChart.h"
#include "features/monitor/MonitorPanels.h"
#include "features/monitor/MonitorViewModel.h"
#include "features/monitor/NetworkCards.h"
#include "features/monitor/NetworkViewModel.h"
#include "features/monitor/RowsView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace ovra {

namespace {

// Looks up a text by its Chinese source form, given as a UTF-8 literal. A text passed through here
// in a constructor is looked up once, while one in refresh() is looked up again at each refresh.
QString L(const char* key) { return oLoc(QString::fromUtf8(key)); }

// Zeroes the margins, which Qt would otherwise take from the style, so that the content lines up
// with the edges of its container. The layout is installed on w, which then owns it.
QVBoxLayout* column(QWidget* w, int spacing = 12) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// A tab's own column: room on the sides and below for the cards' shadows, which the page's
// insets give back.
QVBoxLayout* tabColumn(QWidget* w) {
    auto* l = column(w);
    l->setContentsMargins(MonitorTabPage::shadowRoom, 0, MonitorTabPage::shadowRoom, MonitorTabPage::shadowRoom);
    return l;
}

// MonitorTabPage::paintEvent looks for cards among the page's own children and in the cells() of
// its grids, so cards placed here still get their shadows; a card nested any deeper would get
// none. Two cards side by side at a minimum width of 250 take 250 + 12 + 250 = 512.
QWidget* grid(int minWidth, std::initializer_list<QWidget*> cards) {
    auto* grid = new OAdaptiveGrid({.minimumWidth = minWidth, .columnSpacing = 12, .rowSpacing = 12, .fewCellsFill = true});
    grid->setCells(cards);
    return grid;
}

// The core view picker's glyphs in 12 × 12: three bars, four rings, a 3 × 3 grid.
OSegmented::Glyph coreVizGlyph(CoreViz viz) {
    // The view is captured by value, because the glyph is called after coreVizGlyph has returned.
    // The drawings start at the rectangle's top left and have fixed sizes, so a larger rectangle
    // does not scale them.
    return [viz](QPainter& p, const QRectF& r, const QColor& c) {
        const QPointF o = r.topLeft();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        if (viz == CoreViz::bars) {
            const double hs[] = {7, 12, 9};
            // Bars start at x = 0, 4.5 and 9 and are 3 wide, so the last one ends at 12.
            // Subtracting the height from 12 stands them on a common base: the bar of height 7
            // begins at y = 5.
            for (int k = 0; k < 3; ++k) p.drawRoundedRect(QRectF(o.x() + k * 4.5, o.y() + 12 - hs[k], 3, hs[k]), 1, 1);
        } else if (viz == CoreViz::rings) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(c, 1.3));
            // k % 2 picks the column and k / 2 the row: k = 3 gives (7, 7), and its circle of 5
            // ends at 12. The pen is centred on the outline, so the stroke reaches 0.65 beyond
            // that.
            for (int k = 0; k < 4; ++k) p.drawEllipse(QRectF(o.x() + (k % 2) * 7, o.y() + (k / 2) * 7, 5, 5));
        } else {
            const double opacity = p.opacity();
            for (int k = 0; k < 9; ++k) {
                // Stepping by 5 modulo 9 visits each of 0 to 8 once, so the nine cells get nine
                // different strengths in scattered order: k = 0, 1 and 2 yield 0, 5 and 1, hence
                // 0.45, 0.79 and 0.52. The strongest is 1, at k = 7. Each strength multiplies the
                // opacity the caller had set.
                p.setOpacity(opacity * (0.45 + 0.55 * ((k * 5) % 9) / 8.0));
                p.drawRoundedRect(QRectF(o.x() + (k % 3) * 4.3, o.y() + (k / 3) * 4.3, 3.4, 3.4), 0.8, 0.8);
            }
            // Without this, whatever the caller paints next would keep the last cell's strength,
            // 0.725 of its own opacity.
            p.setOpacity(opacity);
        }
    };
}

OLabel* label(const QString& text, const QFont& font, ODynColor color, QWidget* parent) {
    return new OLabel(text, font, color, parent);
}

// The process ranking card of the CPU and memory tabs.
class ProcessCard : public OCard {
public:
    // Not elevated, because the page paints the raised shadows of its cards itself.
    ProcessCard(ProcTab kind, QWidget* parent) : OCard({.padding = 16, .elevated = false}, nullptr, parent), kind_(kind) {
        auto* inner = new QWidget;
        inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* body = column(inner);
        setContent(inner);
        // An empty engine state is enough here, as only the title is read from it; the rows come
        // with refresh().
        const auto d = processCardData({}, kind_);
        header_ = monitorCardHeader("list.bullet.rectangle", d.title, OColor::brandGradientColors());
        body->addWidget(header_);
        skeleton_ = new OSkeletonRows(4);
        skeleton_->setContentsMargins(0, 4, 0, 4);
        body->addWidget(skeleton_);
        rows_ = new RowsView(RowsView::Style::process, 10);
        body->addWidget(rows_);
    }
    void refresh(const EngineState& e) {
        const auto d = processCardData(e, kind_);
        // Skeleton and rows are exact opposites, so one of the two fills the card at any time. A
        // ranking that becomes empty again brings the skeleton back.
        skeleton_->setVisible(d.rows.empty());
        rows_->setVisible(!d.rows.empty());
        rows_->setRows(RowsView::fromStats(d.rows));
    }
    RowsView* rows() const { return rows_; }

private:
    ProcTab kind_;
    QWidget* header_;
    OSkeletonRows* skeleton_;
    RowsView* rows_;
};

// ---- Overview --------------------------------------------------------------------------------

class OverviewTab final : public MonitorTabPage {
public:
    OverviewTab(MonitorViewModel& vm, QWidget* parent) : MonitorTabPage(vm, parent) {
        setObjectName(QStringLiteral("overviewTab"));
        auto* col = tabColumn(this);

        // Machine card.
        QVBoxLayout* machineBody = nullptr;
        // plainCard sets machineBody through its reference parameter. The pointer is null until
        // then, so nothing can be added to the card before this call.
        auto* machineCard = plainCard(machineBody, 0, this);
        auto* machineRow = new QHBoxLayout;
        machineRow->setSpacing(24);
        machineRow->addWidget(
            new OIconTile(monitorSymbol("laptopcomputer"), OColor::brandGradientColors(), {.size = 52, .flat = false}));
        auto* names = new QVBoxLayout;
        names->setSpacing(3);
        // The page is only the first parent of these labels: a layout not yet tied to a widget
        // cannot adopt its items. Adding the finished row to machineBody further down moves the
        // labels, the tile and the columns into the card.
        chip_ = label({}, oHeadline().resolved(), OColor::textPrimary, this);
        model_ = label({}, OFont::caption.font(), OColor::textSecondary, this);
        // Equal stretches above and below keep the two lines together at mid height, however tall
        // the row gets.
        names->addStretch(1);
        names->addWidget(chip_);
        names->addWidget(model_);
        names->addStretch(1);
        machineRow->addLayout(names, 1);
        columns_ = new InfoColumnsView(this);
        machineRow->addWidget(columns_);
        machineBody->addLayout(machineRow);
        takeShadowRoomFromParent(*machineBody->parentWidget(), kTileShadowRoom); // the tile's shadow, within the padding
        col->addWidget(machineCard);

        // Gauges.
        auto* gauges = new QHBoxLayout;
        gauges->setSpacing(12);
        // Equal stretch gives the four cards the same share of the row. A nested layout places
        // them, not a container widget, so they stay direct children of the page, where paintEvent
        // looks for cards.
        for (auto& g : gauges_) {
            QVBoxLayout* body = nullptr;
            auto* card = plainCard(body, 8, this);
            g.ring = new LiveRing({.size = 96, .lineWidth = 9});
            body->addWidget(g.ring, 0, Qt::AlignHCenter);
            g.title = label({}, OFont::captionEmphasis.font(), OColor::textSecondary, this);
            g.title->setAlignment(Qt::AlignCenter);
            body->addWidget(g.title);
            gauges->addWidget(card, 1);
        }
        col->addLayout(gauges);

        // History card.
        QVBoxLayout* hist = nullptr;
        auto* history = plainCard(hist, 12, this);
        history->setObjectName(QStringLiteral("historyCard"));
        auto* head = new QHBoxLayout;
        head->addWidget(monitorCardHeader("waveform.path.ecg", L("历史曲线"), OColor::brandGradientColors()), 1);
        std::vector<OSegmented::Segment> ranges;
        for (const auto r : MetricsHistoryStore::allRanges) ranges.push_back({rangeLabel(r), {}, rangeLabel(r)});
        // The range's enum value serves as the segment index here and in refresh(), while a click
        // indexes allRanges. The two agree only as long as the enum counts from 0 in the order of
        // allRanges.
        range_ =
            new OSegmented(std::move(ranges), static_cast<int>(vm_.historyRange()), monitorSegments(OSegmented::Sizing::content));
        connect(range_, &OSegmented::changed, this,
                [this](int i) { vm_.setHistoryRange(MetricsHistoryStore::allRanges[static_cast<std::size_t>(i)]); });
        range_->setObjectName(QStringLiteral("rangePicker"));
        head->addWidget(range_);
        hist->addLayout(head);
        for (auto& r : charts_) {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            r.title = label({}, OFont::caption.font(), OColor::textSecondary, this);
            r.title->setFixedWidth(72);
            // Built without colours, which are known only once refresh() has the rows.
            // ChartRow::colors starts out empty as well, so the first row that brings colours
            // replaces this chart.
            r.chart = new MonitorChart({}, {.fill = true, .dot = true, .grid = true});
            r.chart->setFixedHeight(46);
            r.value = label({}, OFont::mono.font(), OColor::textPrimary, this);
            // Fixed in both directions: a new figure each second then lays out nothing again.
            r.value->setFixedSize(84, 46);
            r.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(r.title);
            row->addWidget(r.chart, 1);
            row->addWidget(r.value);
            hist->addLayout(row);
        }
        col->addWidget(history);
        // Has to come last, because refresh() uses widget pointers that have no value until the
        // code above sets them. The virtual call is resolved to this class, as the object already
        // is an OverviewTab while its constructor body runs.
        refresh();
    }

    void refresh() override {
        const auto& e = vm_.engine();
        const auto d = overviewData(e, vm_.info());
        chip_->setText(d.chip);
        model_->setText(d.model);
        columns_->setColumns(d.columns);
        // Gauges are matched by position alone: entry i of the data fills card i, so a new order
        // in overviewData also reorders the cards.
        for (std::size_t i = 0; i < gauges_.size(); ++i) {
            const auto& g = d.gauges[i];
            gauges_[i].title->setText(g.title);
            gauges_[i].ring->set(g.fraction, g.colors, {{g.valueText, OFont::monoLarge.font(), OColor::textPrimary, true}});
        }
        const auto range = vm_.historyRange();
        range_->setSelected(static_cast<int>(range));
        // Read once, so that the stored points and the series made from them refer to the same
        // moment.
        const double now = vm_.wallNow();
        // The minute range passes no stored points, which leaves the engine state as the source of
        // its series; the other ranges ask the view model for their stored history.
        const auto stored =
            range == MetricsHistoryStore::Range::minute ? std::vector<MetricsHistoryPoint>{} : vm_.storedHistory(range, now);
        const auto series = historySeries(range, e, stored, now);
        // historyRows receives a clock to call, not a fixed time. The callable holds a bare
        // pointer to the view model, so nothing that keeps it may outlive the model.
        MonitorViewModel* model = &vm_;
        const auto rows = historyRows(range, series, e, [model] { return model->wallNow(); });
        // There must be no more rows than the four elements of charts_, which are indexed without
        // a check. With fewer rows, the remaining charts keep what they last showed.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto& r = charts_[i];
            // The test keeps one chart widget alive from refresh to refresh; without it every
            // refresh would discard the chart and whatever state it holds.
            if (r.colors != rows[i].colors) {
                // The chart's colours are fixed; a theme change rebuilds it.
                auto* fresh = new MonitorChart(rows[i].colors, {.fill = true, .dot = true, .grid = true});
                // A new chart inherits nothing from the old one, so the height is set again. Its
                // values follow below in the same pass, before control returns to the event loop
                // and it can be painted.
                fresh->setFixedHeight(46);
                r.chart->parentWidget()->layout()->replaceWidget(r.chart, fresh);
                delete r.chart;
                r.chart = fresh;
                r.colors = rows[i].colors;
            }
            r.title->setText(rows[i].title);
            r.value->setText(rows[i].current);
            r.chart->setValues(rows[i].values, rows[i].hover);
        }
    }

private:
    struct Gauge {
        LiveRing* ring = nullptr;
        OLabel* title = nullptr;
    };
    struct ChartRow {
        OLabel* title = nullptr;
        MonitorChart* chart = nullptr;
        OLabel* value = nullptr;
        // The colours the present chart was constructed with. They must change together with the
        // chart, or refresh() would either rebuild it each time or miss a change of theme.
        ODynColors colors;
    };
    OLabel* chip_;
    OLabel* model_;
    InfoColumnsView* columns_;
    std::array<Gauge, 4> gauges_;
    OSegmented* range_;
    std::array<ChartRow, 4> charts_;
};

// ---- CPU -------------------------------------------------------------------------------------

class CpuTab final : public MonitorTabPage {
public:
    CpuTab(MonitorViewModel& vm, QWidget* parent) : MonitorTabPage(vm, parent) {
        setObjectName(QStringLiteral("cpuTab"));
        auto* col = tabColumn(this);

        QVBoxLayout* body = nullptr;
        auto* card = plainCard(body, 12, this);
        card->setObjectName(QStringLiteral("cpuCard"));
        auto* head = new QHBoxLayout;
        head->addWidget(monitorCardHeader("cpu", L("处理器 · 每核心"), OColor::brandGradientColors()), 1);
        std::vector<OSegmented::Segment> views;
        for (const auto v : CoreVizInfo::allCases) {
            const auto raw = CoreVizInfo::rawValue(v);
            // A string_view need not end in a null character, so the length is passed along. The
            // raw values are plain ASCII, which makes Latin-1 decoding exact.
            views.push_back({{}, coreVizGlyph(v), QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()))});
        }
        // CoreViz values 0, 1 and 2 follow the order of allCases, so one number both selects a
        // segment here and finds the view again on a click: segment 2 is the heat map.
        viz_ = new OSegmented(std::move(views), static_cast<int>(vm_.coreViz()), monitorSegments(OSegmented::Sizing::content));
        connect(viz_, &OSegmented::changed, this,
                [this](int i) { vm_.setCoreViz(CoreVizInfo::allCases[static_cast<std::size_t>(i)]); });
        viz_->setObjectName(QStringLiteral("coreVizPicker"));
        head->addWidget(viz_);
        userSystem_ = label({}, OFont::caption.font(), OColor::textSecondary, this);
        head->addSpacing(8);
        head->addWidget(userSystem_);
        body->addLayout(head);
        skeleton_ = new OSkeletonRows(3);
        bars_ = new CoreBarsView;
        rings_ = new CoreRingsView;
        heat_ = new CoreHeatView;
        // The casts give the braced list a single element type, without which the loop does not
        // compile. All four widgets stay in the layout for good; hidden ones take no room, so the
        // card follows the one on show.
        for (QWidget* w : {static_cast<QWidget*>(skeleton_), static_cast<QWidget*>(bars_), static_cast<QWidget*>(rings_),
                           static_cast<QWidget*>(heat_)})
            body->addWidget(w);
        // A widget of its own rather than a bare layout, so that one setVisible call hides both
        // texts.
        footer_ = new QWidget;
        auto* foot = new QHBoxLayout(footer_);
        foot->setContentsMargins(0, 0, 0, 0);
        summary_ = label({}, OFont::caption.font(), OColor::textTertiary, footer_);
        load_ = label({}, OFont::caption.font(), OColor::textTertiary, footer_);
        foot->addWidget(summary_);
        foot->addStretch(1);
        foot->addWidget(load_);
        body->addWidget(footer_);
        col->addWidget(card);

        stats_ = new MonitorCard("gauge.with.dots.needle.67percent", L("负载"), OColor::brandGradientColors());
        statRows_ = new RowsView(RowsView::Style::stat, 12);
        stats_->body()->addWidget(statRows_);
        // Absorbs spare height, so the rows stay at the top when the card is taller than they
        // need.
        stats_->body()->addStretch(1);
        thermal_ = new MonitorCard("thermometer.medium", L("散热"), {OColor::warning, OColor::accentPink});
        thermalRows_ = new RowsView(RowsView::Style::stat, 12);
        thermal_->body()->addWidget(thermalRows_);
        thermal_->body()->addStretch(1);
        col->addWidget(grid(250, {stats_, thermal_}));

        sensors_ =
            new MonitorCard("sensor.tag.radiowaves.forward", L("传感器"), {OColor::warning, OColor::metricNetwork().value(0)});
        sensors_->setObjectName(QStringLiteral("sensorCentre"));
        sensorView_ = new SensorCentreView;
        sensors_->body()->addWidget(sensorView_);
        col->addWidget(sensors_);

        process_ = new ProcessCard(ProcTab::cpu, this);
        col->addWidget(process_);
        refresh();
    }

    void refresh() override {
        const auto& e = vm_.engine();
        const auto [p, eff] = vm_.clusterCounts();
        const auto d = cpuCardData(e, vm_.info(), vm_.coreViz(), p, eff);
        viz_->setSelected(static_cast<int>(d.viz));
        userSystem_->setVisible(d.userSystem.has_value());
        userSystem_->setText(d.userSystem.value_or(QString()));
        const bool empty = d.perCore.empty();
        skeleton_->setVisible(empty);
        footer_->setVisible(!empty);
        // Bars are the fallback. If the heat map is chosen but its data sets barsFallback,
        // showHeat and showRings are both false and the bars appear, while the picker still marks
        // the heat map. Without per-core values all three flags are false and the skeleton stands
        // alone.
        const bool showHeat = !empty && d.viz == CoreViz::heat && !d.heat.barsFallback;
        const bool showRings = !empty && d.viz == CoreViz::rings;
        const bool showBars = !empty && !showHeat && !showRings;
        bars_->setVisible(showBars);
        rings_->setVisible(showRings);
        heat_->setVisible(showHeat);
        // Only the view on show receives data. The others keep what they last had until one of
        // them is chosen and a refresh runs.
        if (showBars) bars_->setLoads(d.perCore);
        if (showRings) rings_->setClusters(d.rings);
        if (showHeat) heat_->setData(d.heat);
        summary_->setText(d.summary);
        load_->setText(d.loadText);

        statRows_->setRows(RowsView::fromStats(cpuStatRows(e)));
        const auto t = thermalData(e);
        auto rows = RowsView::fromStats(t.temps);
        // The thermal pressure badge follows the temperatures even when there are none, so this
        // card has at least one row. The fan row is added only when there is a fan text.
        RowsView::Row badge{L("热压力"), t.badge.text, t.badge.color, {}};
        badge.badge = true;
        rows.push_back(badge);
        if (t.fan) rows.push_back({L("风扇"), *t.fan, OColor::textPrimary, {}});
        thermalRows_->setRows(std::move(rows));

        auto groups = sensorGroups(vm_.allTemps());
        // The test has to precede the move on the next line, after which the content of groups can
        // no longer be relied on.
        sensors_->setVisible(!groups.empty());
        sensorView_->setGroups(std::move(groups));
        process_->refresh(e);
    }

private:
    OSegmented* viz_;
    OLabel* userSystem_;
    OSkeletonRows* skeleton_;
    CoreBarsView* bars_;
    CoreRingsView* rings_;
    CoreHeatView* heat_;
    QWidget* footer_;
    OLabel* summary_;
    OLabel* load_;
    MonitorCard* stats_;
    RowsView* statRows_;
    MonitorCard* thermal_;
    RowsView* thermalRows_;
    MonitorCard* sensors_;
    SensorCentreView* sensorView_;
    ProcessCard* process_;
};

// ---- Memory ----------------------------------------------------------------------------------

class MemoryTab final : public MonitorTabPage {
public:
    MemoryTab(MonitorViewModel& vm, QWidget* parent) : MonitorTabPage(vm, parent) {
        setObjectName(QStringLiteral("memoryTab"));
        auto* col = tabColumn(this);
        auto* gauges = new QHBoxLayout;
        gauges->setSpacing(12);
        // Iterates over pointers so that the loop fills the two members themselves; a list of
        // Gauge values would fill copies and leave the members null.
        for (auto* g : {&pressure_, &usage_}) {
            QVBoxLayout* body = nullptr;
            auto* card = plainCard(body, 8, this);
            g->ring = new LiveRing({.size = 120, .lineWidth = 11});
            body->addWidget(g->ring, 0, Qt::AlignHCenter);
            g->caption = label({}, OFont::captionEmphasis.font(), OColor::textSecondary, this);
            g->caption->setAlignment(Qt::AlignCenter);
            body->addWidget(g->caption);
            gauges->addWidget(card, 1);
        }
        col->addLayout(gauges);

        auto* breakdown = new MonitorCard("memorychip.fill", L("内存明细"), OColor::metricMemory());
        bar_ = new MemoryBarView;
        breakdown->body()->addWidget(bar_);
        breakdownRows_ = new RowsView(RowsView::Style::breakdown, 12);
        breakdown->body()->addWidget(breakdownRows_);
        col->addWidget(breakdown);

        auto* paging = new MonitorCard("arrow.up.arrow.down", L("分页"), OColor::metricMemory());
        pagingRows_ = new RowsView(RowsView::Style::stat, 12);
        paging->body()->addWidget(pagingRows_);
        paging->body()->addStretch(1);
        auto* swap = new MonitorCard("internaldrive", L("交换区"), OColor::metricMemory());
        swapRows_ = new RowsView(RowsView::Style::stat, 12);
        swap->body()->addWidget(swapRows_);
        swapBar_ = new ODiskBar(0, QString(), {.height = 8});
        swap->body()->addWidget(swapBar_);
        swapNote_ = label({}, OFont::caption.font(), OColor::textTertiary, this);
        swap->body()->addWidget(swapNote_);
        swap->body()->addStretch(1);
        col->addWidget(grid(250, {paging, swap}));

        process_ = new ProcessCard(ProcTab::memory, this);
        col->addWidget(process_);
        refresh();
    }

    void refresh() override {
        const auto& e = vm_.engine();
        const auto d = memoryData(e);
        pressure_.ring->set(d.pressure.fill, d.pressure.colors,
                            {{d.pressure.level, oHeadline().resolved(), OColor::textPrimary, true},
                             {L("压力"), OFontToken{9}.font(), OColor::textTertiary, false}});
        pressure_.caption->setText(L("内存压力"));
        usage_.ring->set(d.usage.fraction, d.usage.colors,
                         {{d.usage.centre, oTitle().resolved(), OColor::textPrimary, true},
                          {d.usage.used, OFontToken{9}.font(), OColor::textTertiary, false}});
        usage_.caption->setText(d.usage.caption);
        // The bar and the rows under it are fed from the same list, so both get the same kinds in
        // the same order and with the same colours.
        bar_->setRows(d.breakdown);
        std::vector<RowsView::Row> rows;
        // The last field carries the colour of the memory kind; the badge and fan rows of the CPU
        // tab leave it empty.
        for (const auto& r : d.breakdown) rows.push_back({r.label, r.value, OColor::textPrimary, r.color});
        breakdownRows_->setRows(std::move(rows));
        pagingRows_->setRows(RowsView::fromStats(d.paging));
        // Swap rows decide between two states of the card: rows with the bar, or the note alone.
        // The three widgets are switched together so the states never mix.
        const bool swapUsed = !d.swapRows.empty();
        swapRows_->setVisible(swapUsed);
        swapBar_->setVisible(swapUsed);
        swapNote_->setVisible(!swapUsed);
        swapRows_->setRows(RowsView::fromStats(d.swapRows));
        // The bar is left alone for steps of 0.0001 or less: from 0.25 to 0.25005 nothing happens,
        // to 0.2502 it is set. As the comparison is with the fraction the bar holds, not with the
        // last sample, small steps add up until they count. Without a fraction the bar keeps its
        // old one.
        if (d.swapFraction && std::abs(*d.swapFraction - swapBar_->usedFraction()) > 1e-4)
            swapBar_->setUsedFraction(*d.swapFraction);
        swapNote_->setText(d.swapNote);
        process_->refresh(e);
    }

private:
    struct Gauge {
        LiveRing* ring = nullptr;
        OLabel* caption = nullptr;
    };
    Gauge pressure_, usage_;
    MemoryBarView* bar_;
    RowsView* breakdownRows_;
    RowsView* pagingRows_;
    RowsView* swapRows_;
    ODiskBar* swapBar_;
    OLabel* swapNote_;
    ProcessCard* process_;
};

// ---- GPU -------------------------------------------------------------------------------------

class GpuTab final : public MonitorTabPage {
public:
    GpuTab(MonitorViewModel& vm, QWidget* parent) : MonitorTabPage(vm, parent) {
        setObjectName(QStringLiteral("gpuTab"));
        auto* col = tabColumn(this);
        QVBoxLayout* body = nullptr;
        auto* hero = plainCard(body, 12, this);
        ring_ = new LiveRing({.size = 150, .lineWidth = 12});
        body->addWidget(ring_, 0, Qt::AlignHCenter);
        chip_ = label({}, OFont::captionEmphasis.font(), OColor::textSecondary, this);
        chip_->setAlignment(Qt::AlignCenter);
        body->addWidget(chip_);
        col->addWidget(hero);

        auto* usage = new MonitorCard("cpu.fill", QStringLiteral("GPU"), OColor::metricGPU());
        rows_ = new RowsView(RowsView::Style::stat, 12);
        usage->body()->addWidget(rows_);
        usage->body()->addStretch(1);
        auto* history = new MonitorCard("waveform.path.ecg", L("历史"), OColor::metricGPU());
        // These colours are fixed here, so refresh() only sends values; the overview's charts have
        // to wait for their rows to learn theirs.
        chart_ = new MonitorChart(OColor::metricGPU(), {.fill = true, .dot = true});
        chart_->setFixedHeight(44);
        history->body()->addWidget(chart_);
        col->addWidget(grid(250, {usage, history}));
        refresh();
    }

    void refresh() override {
        // Ring, chip name, rows and chart are all filled from this one result, so they describe
        // the same sample.
        const auto d = gpuData(vm_.engine());
        ring_->set(d.fraction, OColor::metricGPU(),
                   {{d.usageText, oLargeTitle().resolved(), OColor::textPrimary, true},
                    {L("占用率"), OFont::caption.font(), OColor::textTertiary, false}});
        chip_->setText(d.chip);
        rows_->setRows(RowsView::fromStats(d.rows));
        chart_->setValues(d.history);
    }

private:
    LiveRing* ring_;
    OLabel* chip_;
    RowsView* rows_;
    MonitorChart* chart_;
};

// ---- Network ---------------------------------------------------------------------------------

class NetworkTab final : public MonitorTabPage {
public:
    NetworkTab(MonitorViewModel& vm, QWidget* parent) : MonitorTabPage(vm, parent) {
        setObjectName(QStringLiteral("networkTab"));
        auto* col = tabColumn(this);
        QVBoxLayout* body = nullptr;
        auto* throughput = plainCard(body, 12, this);
        auto* rates = new QHBoxLayout;
        rates->setSpacing(32);
        down_ = new RateView(L("下载"), OColor::accentTeal, "arrow.down");
        up_ = new RateView(L("上传"), OColor::accentPink, "arrow.up");
        rates->addWidget(down_);
        rates->addWidget(up_);
        // Takes the remaining width, so the two rates stay next to each other, 32 apart, instead
        // of spreading over the card.
        rates->addStretch(1);
        body->addLayout(rates);
        chart_ = new MonitorChart({OColor::accentTeal, OColor::auroraBlue}, {.fill = true});
        chart_->setFixedHeight(60);
        body->addWidget(chart_);
        col->addWidget(throughput);

        wifi_ = new MonitorCard("wifi", QStringLiteral("Wi-Fi"), {OColor::auroraBlue, OColor::accentTeal});
        wifi_->setObjectName(QStringLiteral("wifiCard"));
        wifiRows_ = new RowsView(RowsView::Style::info, 12);
        wifi_->body()->addWidget(wifiRows_);
        wifi_->body()->addStretch(1);
        // A local is enough, as refresh() changes only the rows and the button inside this card;
        // wifi_ is a member because the whole card is shown and hidden.
        auto* connectivity = new MonitorCard("globe", L("连通性"), {OColor::auroraViolet, OColor::auroraBlue});
        connectivityRows_ = new RowsView(RowsView::Style::info, 12);
        connectivity->body()->addWidget(connectivityRows_);
        retryPublicIP_ = new OButton(L("重试"), OSecondaryButtonStyle{.compact = true});
        retryPublicIP_->setObjectName(QStringLiteral("retryPublicIP"));
        retryPublicIP_->setAccessibleName(L("重新获取公网 IP"));
        retryPublicIP_->hide();
        // The click only starts the request and changes nothing on the page. The result, and
        // whether the button stays, show up with a later refresh().
        connect(retryPublicIP_, &OButton::clicked, this, [this] { vm_.network().retryPublicIP(); });
        connectivity->body()->addWidget(retryPublicIP_, 0, Qt::AlignLeft);
        connectivity->body()->addStretch(1);
        col->addWidget(grid(300, {wifi_, connectivity}));

        auto* interfaces = new MonitorCard("network", L("网络接口"), {OColor::accentTeal, OColor::auroraViolet});
        interfaces_ = new InterfacesView;
        interfaces->body()->addWidget(interfaces_);
        col->addWidget(interfaces);
        refresh();
    }

    void refresh() override {
        const auto d = networkPageData(vm_.network());
        down_->setValue(d.down);
        up_->setValue(d.up);
        // Only the download series is charted; the upload rate appears as a figure alone.
        chart_->setValues(vm_.engine().netDownNormalized());
        wifi_->setVisible(d.wifi.has_value());
        // The optional is read only when it holds a value. Without one the card is hidden and
        // keeps its previous rows, which are replaced before it is seen again.
        if (d.wifi) wifiRows_->setRows(RowsView::fromNet(*d.wifi));
        connectivityRows_->setRows(RowsView::fromNet(d.connectivity));
        retryPublicIP_->setVisible(d.offerPublicIPRetry);
        interfaces_->setEntries(d.interfaces);
    }

private:
    RateView* down_;
    RateView* up_;
    MonitorChart* chart_;
    MonitorCard* wifi_;
    RowsView* wifiRows_;
    RowsView* connectivityRows_;
    OButton* retryPublicIP_;
    InterfacesView* interfaces_;
};

} // namespace

// Returns a page that is already filled. A non-null parent owns it; with a null parent the caller
// does. The page keeps a reference to vm, not a copy.
MonitorTabPage* makeMonitorTabPage(MonitorTab tab, MonitorViewModel& vm, QWidget* parent) {
    switch (tab) {
    case MonitorTab::overview: return new OverviewTab(vm, parent);
    case MonitorTab::cpu: return new CpuTab(vm, parent);
    case MonitorTab::memory: return new MemoryTab(vm, parent);
    case MonitorTab::network: return new NetworkTab(vm, parent);
    case MonitorTab::gpu: return new GpuTab(vm, parent);
    }
    // Reached only by a value outside the enum, and falls back to the same tab as
    // MonitorTabInfo::rawValue.
    return new OverviewTab(vm, parent);
}

} // namespace ovra
