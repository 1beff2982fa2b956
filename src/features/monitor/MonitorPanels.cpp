/*
 * Lays out and paints the monitor's panels with QPainter: core bars, rings and heat strips,
 * sensors, memory, network interfaces, a rate and info columns. A setter stores the new data and
 * paintEvent draws from that copy. Where the height depends on the data, the setter also fixes it
 * with heightFor, which repeats the steps paintEvent takes down the panel, so the two must be
 * changed together. Bars and rings pass their loads through CoreLoadMotion, which eases them,
 * while a ticker runs frames as long as one of them still moves.
 */
#include "features/monitor/MonitorPanels.h"

#include "design/charts/OMiniRing.h"
#include "design/locale/Localization.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OPacing.h"
#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/paint/OText.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OAccessible.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/monitor/MonitorCard.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ovra {

namespace {

QFont sys(double size, QFont::Weight weight, bool rounded = false) {
    return OFontToken{size, weight, rounded ? OFontDesign::rounded : OFontDesign::standard, rounded}.font();
}

// The spacing is absolute, half a pixel between letters at each size, not a share of the font's
// own spacing.
QFont heading(double size) {
    QFont f = sys(size, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

// These sizes are shared by the heightFor and paintEvent of the rings, the heat map and the
// sensors. A ring's cell is the ring, a gap of 3 and an index line of 11, so 54; a sensor's is a
// text line of 16, a gap of 3 and a track of 4, so 23.
constexpr double kRing = 40, kRingCell = 40 + 3 + 11, kRingTitle = 13;
constexpr double kHeatRow = 12, kHeatTitle = 12, kHeatCaption = 12;
constexpr double kSensorTitle = 13, kSensorCell = 16 + 3 + 4;

// Rounds up, so a part-filled row counts: 9 items in 4 columns give (9 + 3) / 4 = 3 rows, and no
// items give 0. `cols` must be at least 1, as it is the divisor.
int rowsOf(std::size_t items, int cols) {
    return static_cast<int>((items + static_cast<std::size_t>(cols) - 1) / static_cast<std::size_t>(cols));
}

} // namespace

// ---- Shown loads -----------------------------------------------------------------------------

bool CoreLoadMotion::setLoads(const std::vector<double>& loads, double now, double pixelsPerUnit, double dpr) {
    // With another number of cores the old values no longer match by index, so the list is built
    // anew and each value jumps to its load instead of easing up from 0. The first loads a view
    // gets take this way too. It counts as movement, so the caller runs its ticker.
    if (loads.size() != values_.size()) {
        values_.assign(loads.size(), OAnimatedValue(0, curve_));
        for (std::size_t i = 0; i < loads.size(); ++i) values_[i].jump(loads[i]);
        return true;
    }
    bool moved = false;
    // `|=` evaluates its right side for every core; a short-circuiting `||` would stop moving the
    // cores after the first one that moved.
    for (std::size_t i = 0; i < loads.size(); ++i) moved |= OPacing::moveTo(values_[i], loads[i], now, pixelsPerUnit, dpr);
    return moved;
}

// The earliest frame wanted by a value still on its way, so the core that needs a frame soonest
// sets the pace for the whole view.
double CoreLoadMotion::nextFrame(double now, double pixelsPerUnit, double dpr) const {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& v : values_)
        if (v.animating(now)) next = std::min(next, OPacing::nextFrame(v, now, pixelsPerUnit, dpr));
    // With nothing animating the minimum is still infinity; the present time is returned instead,
    // so a ticker is not handed an endless wait.
    return std::isfinite(next) ? next : now;
}

// A core past the end reads as 0, so a painter can ask for an index the motion has no value for.
double CoreLoadMotion::shown(std::size_t core, double now) const {
    return core < values_.size() ? values_[core].value(now) : 0.0;
}

bool CoreLoadMotion::animating(double now) const {
    return std::any_of(values_.begin(), values_.end(), [now](const OAnimatedValue& v) { return v.animating(now); });
}

// One curve for bars and rings, so the same load change eases alike in both views.
constexpr OAnimation kCoreLoadCurve = OAnimation::easeOut(0.35);

// ---- Bars ------------------------------------------------------------------------------------

CoreBarsView::CoreBarsView(QWidget* parent)
    : QWidget(parent),
      motion_(kCoreLoadCurve),
      ticker_(new OTicker(this, [this] { return motion_.animating(OFrameClock::now()); })) {
    // The pace depends on how many device pixels a bar's top covers per unit of load, the same
    // measure setLoads hands to the motion.
    ticker_->setPacing([this] { return motion_.nextFrame(OFrameClock::now(), barPixels(), devicePixelRatioF()); });
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Two versions of the loads are kept: loads_ as given, which sets the number of bars and their
// colours, and a cleaned copy in the motion, which sets their heights.
void CoreBarsView::setLoads(std::vector<double> loads) {
    loads_ = std::move(loads);
    std::vector<double> finite;
    // oFinite has to come before the clamp: std::clamp lets a NaN through, since its comparisons
    // with one are all false. The motion thus works on fractions from 0 to 1.
    for (const double v : loads_) finite.push_back(std::clamp(oFinite(v), 0.0, 1.0));
    if (motion_.setLoads(finite, OFrameClock::now(), barPixels(), devicePixelRatioF())) ticker_->start();
}

// How far a bar's top moves per unit of load: its track's height.
double CoreBarsView::barPixels() const { return height - OText::height(sys(8, QFont::Medium)) - 4; }

double CoreBarsView::shownLoad(std::size_t core) const { return motion_.shown(core, OFrameClock::now()); }

void CoreBarsView::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto n = static_cast<double>(loads_.size());
    // Leaves before the column width is divided by the number of cores.
    if (n == 0) return;
    // Gaps of 6 lie between the bars only: 8 cores in 314 pixels give (314 - 42) / 8 = 34 each.
    const double colW = (width() - 6 * (n - 1)) / n;
    const QFont label = sys(8, QFont::Medium);
    const double labelH = OText::height(label);
    // The same height as barPixels(), which the motion is paced by; a change to one is needed in
    // the other.
    const double track = height - labelH - 4;
    const double now = OFrameClock::now();
    for (std::size_t i = 0; i < loads_.size(); ++i) {
        const double x = static_cast<double>(i) * (colW + 6);
        const QRectF t(x, 0, colW, track);
        p.fillPath(OPaint::continuousRect(t, std::min(4.0, colW / 2)), OColor::surfaceAlt.resolve(dark));
        // The height follows the eased load, while the gradient below takes its colour from
        // loads_[i], the newest load. A bar therefore changes colour at once and then grows or
        // shrinks to its new height.
        const double h = coreBarHeight(motion_.shown(i, now), track);
        const QRectF level(x, track - h, colW, h);
        // The corner radius is held to half the bar's height as well as half its width, so a
        // nearly idle core's bar, say 3 pixels high, gets a radius of 1.5 and not 4.
        p.fillPath(OPaint::continuousRect(level, std::min({4.0, colW / 2, h / 2})),
                   OPaint::linear(level.bottomLeft(), level.topLeft(), oResolve(OColor::gauge(loads_[i]), dark)));
        // The number's box reaches 4 pixels past the bar on both sides, giving a two-digit index
        // more room over a narrow bar. Neighbouring boxes overlap by 2 pixels in the gap of 6,
        // which centred text seldom reaches.
        OText::line(p, QRectF(x - 4, track + 4, colW + 8, labelH), QString::number(i), label, OColor::textTertiary.resolve(dark),
                    Qt::AlignCenter);
    }
}

// ---- Rings -----------------------------------------------------------------------------------

CoreRingsView::CoreRingsView(QWidget* parent)
    : QWidget(parent),
      motion_(kCoreLoadCurve),
      ticker_(new OTicker(this, [this] { return motion_.animating(OFrameClock::now()); })) {
    // A ring's end moves along its length.
    ticker_->setPacing([this] { return motion_.nextFrame(OFrameClock::now(), std::numbers::pi * kRing, devicePixelRatioF()); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One element for assistive technology: the name and the mean load, not every ring.
    OAccessible::describe(this, QAccessible::Chart);
}

// Adds up the same steps as paintEvent. A titled cluster with two rows of rings takes 3 + 21 + 2 *
// 54 + 12 = 144 pixels, and a further cluster adds a gap of 12 before its own. A cluster without
// items still takes the height of one row.
int CoreRingsView::heightFor(const std::vector<RingCluster>& clusters) {
    double h = 3; // the stroke's outer half
    for (std::size_t c = 0; c < clusters.size(); ++c) {
        const auto& cl = clusters[c];
        if (c > 0) h += 12;
        if (!cl.title.isEmpty()) h += kRingTitle + 8;
        const int rows = std::max(1, rowsOf(cl.items.size(), ringColumns(static_cast<int>(cl.items.size()))));
        h += rows * kRingCell + (rows - 1) * 12;
    }
    return static_cast<int>(std::ceil(h));
}

// The clusters stay in the order they are drawn in, while the motion needs one list by core index.
// Regrouping the same cores therefore leaves each one's animation with its own core.
void CoreRingsView::setClusters(std::vector<RingCluster> clusters) {
    clusters_ = std::move(clusters);
    std::vector<double> loads;
    for (const auto& cl : clusters_)
        for (const auto& item : cl.items) loads.push_back(item.load);
    setAccessibleName(oLoc(QStringLiteral("每核心占用")));
    // The mean is worked out from the loads as they came, not from the eased ones, so the spoken
    // value does not lag behind a change.
    OAccessible::setValue(this, coreAverageText(loads));
    // Indexed by core; the clusters only regroup them.
    std::vector<double> byCore;
    for (const auto& cl : clusters_)
        for (const auto& item : cl.items) {
            // The list grows to the highest index seen, and cores missing in between stay at 0:
            // items 0, 1 and 4 give five entries, with 2 and 3 empty. A negative index counts as
            // 0, here as in paintEvent, and where an index comes twice the later item's load
            // stays.
            const auto at = static_cast<std::size_t>(std::max(0, item.index));
            if (byCore.size() <= at) byCore.resize(at + 1, 0.0);
            byCore[at] = std::clamp(oFinite(item.load), 0.0, 1.0);
        }
    // The motion is measured along the ring's circumference, pi * 40 or about 126 pixels for a
    // full load, the same figure the ticker's pacing uses.
    if (motion_.setLoads(byCore, OFrameClock::now(), std::numbers::pi * kRing, devicePixelRatioF())) ticker_->kick();
    setFixedHeight(heightFor(clusters_));
    // Asked for whether or not a load moved: titles, numbers and grouping can change without any
    // ring's end moving.
    update();
}

double CoreRingsView::shownLoad(std::size_t core) const { return motion_.shown(core, OFrameClock::now()); }

void CoreRingsView::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    const double now = OFrameClock::now();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont centre = sys(11, QFont::Bold, true);
    const QFont index = sys(8, QFont::Medium);
    const QColor track = OColor::surfaceAlt.resolve(dark);
    // Starts 3 pixels down, as heightFor does, since the stroke reaches outside the ring's box.
    double y = 3;
    for (std::size_t c = 0; c < clusters_.size(); ++c) {
        const auto& cl = clusters_[c];
        if (c > 0) y += 12;
        if (!cl.title.isEmpty()) {
            OText::line(p, QRectF(0, y, width(), kRingTitle), cl.title.toUpper(), heading(10),
                        OColor::textTertiary.resolve(dark));
            y += kRingTitle + 8;
        }
        const int cols = ringColumns(static_cast<int>(cl.items.size()));
        // Cells share the width left by gaps of 8: 4 columns in 320 pixels give (320 - 24) / 4 =
        // 74, and each ring is centred in its cell.
        const double cellW = (width() - 8.0 * (cols - 1)) / cols;
        for (std::size_t i = 0; i < cl.items.size(); ++i) {
            // Items fill the rows from left to right: with 4 columns, item 5 comes to column 1 of
            // row 1, both counted from 0.
            const int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
            const double cx = col * (cellW + 8) + cellW / 2;
            const double top = y + row * (kRingCell + 12);
            const auto& item = cl.items[i];
            const QRectF ring(cx - kRing / 2, top, kRing, kRing);
            // Only the length of the arc is eased, looked up by the item's core index and not by
            // its place in the cluster. The colour and the number in the centre show the newest
            // load straight away.
            OMiniRing::paint(p, ring, motion_.shown(static_cast<std::size_t>(std::max(0, item.index)), now),
                             oResolve(OColor::gauge(item.load), dark), 5, track);
            OText::line(p, ring, ringCentre(item.load), centre, OColor::textPrimary.resolve(dark), Qt::AlignCenter);
            OText::line(p, QRectF(cx - cellW / 2, top + kRing + 3, cellW, 11), QString::number(item.index), index,
                        OColor::textTertiary.resolve(dark), Qt::AlignCenter);
        }
        const int rows = std::max(1, rowsOf(cl.items.size(), cols));
        y += rows * kRingCell + (rows - 1) * 12;
    }
}

// ---- Heat map --------------------------------------------------------------------------------

CoreHeatView::CoreHeatView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    OAccessible::describe(this, QAccessible::Chart);
}

// A group of 4 rows takes 15 for its title, 4 * 12 for the rows, 3 * 3 between them and 8 after,
// so 80 in all. Ungrouped, only the first group counts, at 20 a row, as paintEvent draws no other.
// The caption's 12 are added in each case, even with no data.
int CoreHeatView::heightFor(const HeatMapData& d) {
    double h = 0;
    if (d.grouped) {
        for (std::size_t g = 0; g < d.groups.size(); ++g) {
            const auto n = static_cast<double>(d.groups[g].rows.size());
            h += kHeatTitle + 3 + n * kHeatRow + std::max(0.0, n - 1) * 3 + 8;
        }
    } else if (!d.groups.empty()) {
        const auto n = static_cast<double>(d.groups.front().rows.size());
        h += n * (kHeatRow + 8);
    }
    return static_cast<int>(std::ceil(h + kHeatCaption));
}

void CoreHeatView::setData(HeatMapData data) {
    data_ = std::move(data);
    setAccessibleName(oLoc(QStringLiteral("每核心负载历史热力图")));
    setFixedHeight(heightFor(data_));
    update();
}

void CoreHeatView::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont indexFont = sys(9, QFont::Medium, true);
    const QFont currentFont = sys(9, QFont::DemiBold, true);
    // The strip lies between the index (16 and a gap of 8) and the current value (a gap of 8 and
    // 30), so a width of 300 leaves 238. In a very narrow view it ends at 0 and not below.
    const double stripX = 16 + 8, stripW = std::max(0.0, width() - stripX - 8 - 30);
    const auto drawRow = [&](const HeatRowData& r, double y) {
        OText::line(p, QRectF(0, y, 16, kHeatRow), QString::number(r.index), indexFont, OColor::textTertiary.resolve(dark),
                    Qt::AlignRight | Qt::AlignVCenter);
        const QRectF strip(stripX, y, stripW, kHeatRow);
        const QPainterPath shape = OPaint::continuousRect(strip, 3);
        // The clip and the antialiasing switched off below belong to the cells alone; the restore
        // after them brings both back for the border and the text.
        p.save();
        p.setClipPath(shape);
        const QColor hot = r.hot.resolve(dark), warn = OColor::warning.resolve(dark);
        // Translucent cells are snapped to whole pixels edge to edge: an overlap would show as a
        // darker seam wherever two fills cover the same pixel.
        p.setRenderHint(QPainter::Antialiasing, false);
        const auto cells = heatCells(r.series, stripW);
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const double x0 = std::round(strip.x() + cells[k].x);
            // A cell ends where the next one's rounded left edge is, so the two share a boundary:
            // with the strip at 24 and cells at 0 and 3.4, the first covers 24 to 27 and the
            // second starts at 27. The last cell runs to the strip's end rounded up, and the clip
            // trims what goes beyond.
            const double x1 = k + 1 < cells.size() ? std::round(strip.x() + cells[k + 1].x) : std::ceil(strip.right());
            const QRectF rc(x0, y, std::max(1.0, x1 - x0), kHeatRow);
            p.fillRect(rc, OPaint::withAlpha(hot, cells[k].opacity));
            // The warning tint goes over the load colour as a second translucent fill, so the
            // cell's load still shows through it.
            if (cells[k].overlay > 0) p.fillRect(rc, OPaint::withAlpha(warn, cells[k].overlay));
        }
        p.restore();
        OPaint::strokeInside(p, strip, 3, OColor::hairline.resolve(dark), 0.5);
        OText::line(p, QRectF(width() - 30.0, y, 30, kHeatRow), r.current, currentFont, OColor::textSecondary.resolve(dark),
                    Qt::AlignRight | Qt::AlignVCenter);
    };
    double y = 0;
    if (data_.grouped) {
        for (const auto& g : data_.groups) {
            OText::line(p, QRectF(0, y, width(), kHeatTitle), g.title.toUpper(), heading(9), OColor::textTertiary.resolve(dark));
            y += kHeatTitle + 3;
            for (std::size_t i = 0; i < g.rows.size(); ++i) {
                drawRow(g.rows[i], y);
                // The gap of 3 comes between rows only; after the last one the group's own 8
                // follows, as heightFor counts it.
                y += kHeatRow + (i + 1 < g.rows.size() ? 3 : 0);
            }
            y += 8;
        }
    } else if (!data_.groups.empty()) {
        for (const auto& r : data_.groups.front().rows) {
            drawRow(r, y);
            y += kHeatRow + 8;
        }
    }
    OText::line(p, QRectF(0, y, width(), kHeatCaption), oLoc(QStringLiteral("每核心近 60 秒负载 · 越亮越忙")),
                sys(9, QFont::Normal), OColor::textTertiary.resolve(dark));
}

// ---- Sensor centre ---------------------------------------------------------------------------

SensorCentreView::SensorCentreView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Readings stand two to a row. Five of them make 3 rows, and their group takes 1 + 13 + 8 + 3 * 23
// + 2 * 8 + 1 = 108 pixels; a group without readings keeps its title's height.
int SensorCentreView::heightFor(const std::vector<SensorGroup>& groups) {
    double h = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) h += 12;
        const int rows = rowsOf(groups[g].readings.size(), 2);
        h += 1 + kSensorTitle + 8 + rows * kSensorCell + std::max(0, rows - 1) * 8 + 1;
    }
    return static_cast<int>(std::ceil(h));
}

void SensorCentreView::setGroups(std::vector<SensorGroup> groups) {
    groups_ = std::move(groups);
    setFixedHeight(heightFor(groups_));
    update();
}

void SensorCentreView::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont caption = OFont::caption.font(), mono = OFont::mono.font();
    const double colW = (width() - 16.0) / 2;
    double y = 0;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const auto& group = groups_[g];
        if (g > 0) y += 12;
        y += 1;
        OText::line(p, QRectF(0, y, width(), kSensorTitle), oLoc(group.title).toUpper(), heading(10),
                    OColor::textTertiary.resolve(dark));
        y += kSensorTitle + 8;
        for (std::size_t i = 0; i < group.readings.size(); ++i) {
            const auto& t = group.readings[i];
            // Even readings go left and odd ones right. Below, i / 2 is a whole-number division
            // made before the cast, so readings 2 and 3 both land in row 1, 31 pixels under the
            // first.
            const double x = (i % 2) * (colW + 16);
            const double top = y + static_cast<double>(i / 2) * (kSensorCell + 8);
            const QColor c = temperatureColor(t.celsius).resolve(dark);
            const QString value = celsiusText(t.celsius);
            // The value is measured first and the name gets what is left of the column less a gap
            // of 4, so a long name gives way to the temperature.
            const double vw = OText::width(value, mono) + 2;
            OText::line(p, QRectF(x, top, std::max(0.0, colW - vw - 4), 16), oLoc(QString::fromStdString(t.name)), caption,
                        OColor::textSecondary.resolve(dark));
            OText::line(p, QRectF(x + colW - vw, top, vw, 16), value, mono, c, Qt::AlignRight | Qt::AlignVCenter);
            // The track starts 19 pixels down, under the text line of 16 and a gap of 3, and its 4
            // pixels end the cell at kSensorCell.
            const QRectF trackRect(x, top + 19, colW, 4);
            p.fillPath(OPaint::capsule(trackRect), OColor::surfaceAlt.resolve(dark));
            p.fillPath(OPaint::capsule(QRectF(x, top + 19, sensorFillWidth(t.celsius, colW), 4)), c);
        }
        const int rows = rowsOf(group.readings.size(), 2);
        y += rows * kSensorCell + std::max(0, rows - 1) * 8 + 1;
    }
}

// ---- Memory bar ------------------------------------------------------------------------------

MemoryBarView::MemoryBarView(QWidget* parent) : QWidget(parent) {
    setFixedHeight(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MemoryBarView::setRows(std::vector<BreakdownRowData> rows) {
    rows_ = std::move(rows);
    update();
}

void MemoryBarView::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, width(), 10);
    const QPainterPath capsule = OPaint::capsule(r);
    // The whole capsule is filled with the track colour before the clip is set, so whatever the
    // rows don't cover shows as the empty part of the bar.
    p.fillPath(capsule, OColor::surfaceAlt.resolve(dark));
    p.setClipPath(capsule);
    std::vector<double> fractions;
    for (const auto& row : rows_) fractions.push_back(row.fraction);
    // The spans are matched to rows_ by index for their colours, so memoryBarSpans must keep the
    // order of the fractions and return no more spans than it was given.
    const auto spans = memoryBarSpans(fractions, width());
    for (std::size_t i = 0; i < spans.size(); ++i)
        if (spans[i].w > 0) p.fillRect(QRectF(spans[i].x, 0, spans[i].w, 10), rows_[i].color.resolve(dark));
}

// ---- Interfaces ------------------------------------------------------------------------------

InterfacesView::InterfacesView(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

// An entry with both addresses takes 2 + 18 + 17 + 16 + 2 = 55 pixels and one with IPv4 alone 39,
// with 12 between entries. An empty list keeps 16 for the line paintEvent shows in its place.
int InterfacesView::heightFor(const std::vector<InterfaceEntryData>& entries) {
    if (entries.empty()) return 16;
    double h = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) h += 12;
        h += 2 + 18 + (entries[i].ipv4 ? 3 + 14 : 0) + (entries[i].ipv6 ? 3 + 13 : 0) + 2;
    }
    return static_cast<int>(std::ceil(h));
}

void InterfacesView::setEntries(std::vector<InterfaceEntryData> entries) {
    entries_ = std::move(entries);
    setFixedHeight(heightFor(entries_));
    update();
}

void InterfacesView::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    if (entries_.empty()) {
        OText::line(p, QRectF(0, 0, w, 16), oLoc(QStringLiteral("正在读取…")), OFont::caption.font(),
                    OColor::textTertiary.resolve(dark));
        return;
    }
    const QFont name = OFont::bodyEmphasis.font(), mono = OFont::mono.font(), caption = OFont::caption.font();
    double y = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& e = entries_[i];
        if (i > 0) y += 12;
        y += 2;
        const QColor iconColor = (e.active ? OColor::brand() : OColor::textTertiary).resolve(dark);
        OSymbol::draw(p, QRectF(0, y + 3, 12, 12), monitorSymbol(e.symbol), iconColor);
        // The right end of the space for the name. The rates or the badge are measured and placed
        // first and move it left, leaving a gap of 8.
        double right = w;
        if (e.active) {
            const double tw = OText::width(e.rates, mono) + 2;
            OText::line(p, QRectF(w - tw, y, tw, 18), e.rates, mono, OColor::textSecondary.resolve(dark),
                        Qt::AlignRight | Qt::AlignVCenter);
            right = w - tw - 8;
        } else {
            const QFont bf = OFont::captionEmphasis.font();
            const double bw = OText::width(e.rates, bf) + 16, bh = OText::height(bf) + 6;
            // Centred on y + 9, the middle of the 18-pixel name line, whatever height the badge's
            // font gives it.
            const QRectF badge(w - bw, y + 9 - bh / 2, bw, bh);
            const QColor c = OColor::textTertiary.resolve(dark);
            p.fillPath(OPaint::capsule(badge), OPaint::withAlpha(c, 0.15));
            OText::line(p, badge, e.rates, bf, c, Qt::AlignCenter);
            right = badge.left() - 8;
        }
        OText::line(p, QRectF(20, y, std::max(0.0, right - 20), 18), e.name, name, OColor::textPrimary.resolve(dark));
        y += 18;
        if (e.ipv4) {
            y += 3;
            OText::line(p, QRectF(0, y, w, 14), *e.ipv4, caption, OColor::textTertiary.resolve(dark));
            y += 14;
        }
        if (e.ipv6) {
            y += 3;
            const QFont f = sys(10, QFont::Normal);
            // Cut in the middle, so a long address in a narrow panel keeps both its prefix and its
            // ending readable.
            const QString shown = QFontMetricsF(f).elidedText(*e.ipv6, Qt::ElideMiddle, w);
            OText::line(p, QRectF(0, y, w, 13), shown, f, OColor::textTertiary.resolve(dark));
            y += 13;
        }
        y += 2;
    }
}

// ---- Rate ------------------------------------------------------------------------------------

RateView::RateView(QString label, ODynColor color, std::string symbol, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), color_(color), symbol_(std::move(symbol)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The size does not depend on the text, so a new value in setValue needs a repaint but no new
    // layout.
    setFixedSize(sizeHint());
}

void RateView::setValue(const QString& value) {
    value_ = value;
    update();
}

QSize RateView::sizeHint() const { return {150, 16 + 2 + 26}; }

void RateView::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    OSymbol::draw(p, QRectF(0, 2, 12, 12), symbol_, color_.resolve(dark));
    OText::line(p, QRectF(16, 0, width() - 16.0, 16), label_, OFont::caption.font(), OColor::textSecondary.resolve(dark));
    OText::line(p, QRectF(0, 18, width(), 26), value_, OFont::monoLarge.font(), OColor::textPrimary.resolve(dark));
}

// ---- Info columns ----------------------------------------------------------------------------

InfoColumnsView::InfoColumnsView(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

std::vector<double> InfoColumnsView::measure(const std::vector<InfoColumnData>& columns) {
    std::vector<double> out;
    out.reserve(columns.size());
    for (const auto& c : columns)
        out.push_back(
            std::max({60.0, OText::width(c.label, OFont::caption.font()), OText::width(c.value, OFont::bodyEmphasis.font())}) +
            1);
    return out;
}

QSize InfoColumnsView::sizeHint() const {
    double w = 0;
    for (double c : widths_) w += c;
    // One gap of 24 fewer than there are columns: three columns of 61 take 183 + 48 = 231.
    // Counting at least one column makes the gaps come to 0, not -24, when there are none.
    w += 24.0 * std::max<std::size_t>(columns_.size(), 1) - 24;
    return {static_cast<int>(std::ceil(std::max(0.0, w))), 16 + 2 + 18};
}

// Does as little as the change needs: nothing for the same texts, a repaint of the changed columns
// where the widths hold, and a new size with a full repaint otherwise.
void InfoColumnsView::setColumns(std::vector<InfoColumnData> columns) {
    // Called with every sample; the load and the uptime change far less often.
    const auto same = [](const InfoColumnData& a, const InfoColumnData& b) { return a.label == b.label && a.value == b.value; };
    // With both ends given for both lists, std::equal also returns false for lists of different
    // length and never reads past the shorter one.
    if (std::equal(columns.begin(), columns.end(), columns_.begin(), columns_.end(), same)) return;
    auto widths = measure(columns);
    if (widths == widths_ && columns.size() == columns_.size()) {
        // The same columns in the same places: only those whose text changed are painted again.
        QRectF dirty;
        // Walks the columns with the same steps as paintEvent, so the rectangle gathered covers
        // the places the changed texts are drawn in.
        double x = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // With two pixels to spare on each side for a glyph reaching past its box.
            if (!same(columns[i], columns_[i])) dirty |= QRectF(x - 2, 0, widths_[i] + 4, height());
            x += widths_[i] + 24;
        }
        columns_ = std::move(columns);
        // The rectangle is rounded outwards to whole pixels, so a column's fractional edge is
        // repainted too.
        update(dirty.toAlignedRect());
        return;
    }
    columns_ = std::move(columns);
    if (widths != widths_) {
        widths_ = std::move(widths);
        setFixedSize(sizeHint());
        updateGeometry();
    }
    update();
}

void InfoColumnsView::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Holds one width for each column: setColumns replaces the two lists together or leaves the
    // widths as they are when they match the new columns, so the index below fits both.
    const auto& ws = widths_;
    double x = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        OText::line(p, QRectF(x, 0, ws[i], 16), columns_[i].label, OFont::caption.font(), OColor::textTertiary.resolve(dark));
        OText::line(p, QRectF(x, 18, ws[i], 18), columns_[i].value, OFont::bodyEmphasis.font(),
                    OColor::textPrimary.resolve(dark));
        x += ws[i] + 24;
    }
}

} // namespace ovra
