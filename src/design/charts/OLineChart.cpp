#include "design/charts/OLineChart.h"

#include "design/charts/ChartMorph.h"
#include "design/charts/ODenseChart.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OMotion.h"
#include "design/paint/OBlur.h"
#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/paint/OText.h"
#include "design/raster/OChartRaster.h"
#include "design/raster/OStrokeRaster.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>
#include <limits>

namespace ovra {

namespace {
constexpr double kMorph = ChartMorph::duration;
// Morphs begun this close together (seconds) begin together.
constexpr double kTogether = 0.004;

// The line's shadow: its colour's alpha, blur radius and downward offset, in points.
constexpr double kShadowAlpha = 0.5, kShadowRadius = 4, kShadowDy = 1;

QBrush areaBrush(const QColor& last, double h) {
    QLinearGradient area(0, 0, 0, h);
    area.setColorAt(0, OPaint::withAlpha(last, 0.30));
    area.setColorAt(1, OPaint::withAlpha(last, 0.02));
    return area;
}

QBrush lineBrush(double w, const QList<QColor>& colors) { return OPaint::linear(QPointF(0, 0), QPointF(w, 0), colors); }

// The colours OPaint::brushColours reads for a chart's line (a colour a column) or its area (a
// colour a row of a strip), kept for the charts drawn last: every frame of a morph asks for the
// same ones. Keyed by all the brush, its placement and the pixels are made of. The line's
// gradient runs along x alone (a transform that only scales and moves keeps it so): its columns
// are the same whatever rows the line's layer spans, so the layer's top is not in its key.
struct KeptColours {
    bool area = false;
    QList<QColor> colors; // the line's gradient
    QColor last;          // the area's colour
    double extent = 0;    // the chart's width (line) or height (area)
    QTransform toDevice;
    QRect px;
    std::vector<QRgb> colours;
};
constexpr std::size_t keptColourSets = 16; // two for each chart of a page, and more
thread_local std::vector<KeptColours> keptColours;

template <typename MakeBrush>
const std::vector<QRgb>& chartColours(bool area, const QList<QColor>& colors, const QColor& last, double extent,
                                      const QTransform& d, const QRect& px, MakeBrush makeBrush) {
    const auto same = [&](const KeptColours& k) {
        if (k.area != area || k.extent != extent || k.toDevice != d || k.px.left() != px.left() || k.px.width() != px.width())
            return false;
        return area ? k.px == px && k.last == last : k.colors == colors;
    };
    for (auto it = keptColours.begin(); it != keptColours.end(); ++it)
        if (same(*it)) {
            std::rotate(keptColours.begin(), it, it + 1); // the most recent first
            return keptColours.front().colours;
        }
    std::vector<QRgb> read = OPaint::brushColours(makeBrush(), d, px, !area);
    if (keptColours.size() >= keptColourSets) keptColours.pop_back();
    keptColours.insert(keptColours.begin(), KeptColours{area, area ? QList<QColor>{} : colors, area ? last : QColor{}, extent, d,
                                                        px, std::move(read)});
    return keptColours.front().colours;
}

// Area, shadow and line composed by OChartRaster in one layer of the target's pixels, drawn at a
// whole pixel. Declines (false, nothing drawn) a painter that rotates, shears, stretches or
// flips, or blends other than over.
bool paintComposed(QPainter& p, const QSizeF& size, const QPainterPath& line, const QList<QColor>& colors, const QColor& last,
                   const OLineChart::Options& o) {
    const QTransform t = p.worldTransform();
    if (t.type() > QTransform::TxScale || !(t.m11() > 0) || !(t.m22() > 0) || std::abs(t.m11() - t.m22()) > 1e-9 * t.m11())
        return false;
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    const qreal dpr = OPaint::targetRatio(p);
    const QTransform d = t * QTransform::fromScale(dpr, dpr);
    const double scale = d.m11();
    const double width = o.lineWidth * scale;
    if (!(width > 0) || width > 1000) return false;
    QPolygonF polyline = OChartRaster::flatten(line, d);
    if (polyline.size() < 2) return false;
    const double radius = std::clamp(kShadowRadius * scale, 0.0, 400.0);
    const int dy = static_cast<int>(std::lround(kShadowDy * scale));
    const double reach = width / 2 + 1 + OBlur::reach(radius);
    // The line with its shadow's reach, and the area down to the chart's bottom.
    const QRectF chart = d.mapRect(QRectF(QPointF(0, 0), size));
    QRectF bounds = polyline.boundingRect();
    if (o.fill) bounds.setBottom(std::max(bounds.bottom(), chart.bottom()));
    bounds.adjust(-reach, -reach, reach, reach + dy);
    const QRect px = bounds.toAlignedRect();
    if (px.isEmpty()) return true;
    if (px.width() > 16384 || px.height() > 16384) return false;

    OChartRaster::Style style;
    style.lineWidth = width;
    style.lineColumns = chartColours(false, colors, last, size.width(), d, px, [&] { return lineBrush(size.width(), colors); });
    if (o.fill) {
        // The area's colour in each row read from one strip of rows fixed to the chart (from
        // above the highest any line of it reaches down to the layer's bottom, which is the
        // chart's bottom and the reach): each row takes the same colour whatever the line does,
        // as rows a repaint leaves as they are must. A strip that starts at the layer's top
        // (the line's) reads the gradient's table a little differently for each.
        const int stripTop = static_cast<int>(std::floor(chart.top() - chart.height() / 6 - reach)) - 1;
        if (stripTop <= px.top()) {
            const QRect strip(px.left(), stripTop, px.width(), px.bottom() + 1 - stripTop);
            const std::vector<QRgb>& rows =
                chartColours(true, colors, last, size.height(), d, strip, [&] { return areaBrush(last, size.height()); });
            const auto skip = static_cast<std::ptrdiff_t>(px.top() - stripTop);
            if (static_cast<std::ptrdiff_t>(rows.size()) >= skip + px.height())
                style.areaRows.assign(rows.begin() + skip, rows.begin() + skip + px.height());
        }
        if (style.areaRows.empty())
            style.areaRows =
                chartColours(true, colors, last, size.height(), d, px, [&] { return areaBrush(last, size.height()); });
    }
    style.shadow = OPaint::withAlpha(last, kShadowAlpha).rgba();
    style.shadowSigma = radius / 2;
    style.shadowDy = dy;
    const double base = chart.bottom() - px.top();
    // Into the layer's pixels, in place.
    QPolygonF& local = polyline;
    local.translate(-px.topLeft());
    // Into an image this painter draws straight on (no clip, opacity or redirection between):
    // composed over its pixels in place, which is what drawing the layer there would give.
    if (QPaintDevice* device = p.device(); device && device->devType() == QInternal::Image && !p.hasClipping() &&
                                           p.opacity() == 1 && p.paintEngine() && p.paintEngine()->paintDevice() == device &&
                                           p.deviceTransform() == t * QTransform::fromScale(dpr, dpr)) {
        auto* image = static_cast<QImage*>(device);
        if (image->devicePixelRatio() == dpr && OChartRaster::renderOnto(*image, px.topLeft(), px.size(), local, base, style))
            return true;
    }
    const QImage layer = OChartRaster::render(px.size(), local, base, style, dpr);
    p.save();
    p.resetTransform();
    p.drawImage(QPointF(px.topLeft()) / dpr, layer);
    p.restore();
    return true;
}
} // namespace

OLineChart::OLineChart(std::vector<double> values, ODynColors colors, Options options, HoverLabel hoverLabel, QWidget* parent)
    : QWidget(parent),
      values_(std::move(values)),
      colors_(OColor::orGradient(colors)),
      options_{options.fill, options.dot, options.grid, std::clamp(oFinite(options.lineWidth), 0.0, 100.0)},
      hoverLabel_(std::move(hoverLabel)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A follower's morph runs on its lead's timer.
    ticker_ = new OTicker(this, [this] {
        bool active = stillMorphing() && !lead_;
        for (OLineChart* f : followers_)
            if (f) active = f->stillMorphing() || active;
        return active;
    });
    // A frame about every half a device pixel of the morph's way, on the grid every history
    // chart's morph steps on (a page's charts and a panel's alike): a slow morph (a figure that
    // barely moved) takes few.
    ticker_->setPacing([this] {
        double due = morphing_ ? nextFrameAt() : std::numeric_limits<double>::infinity();
        for (const OLineChart* f : followers_)
            if (f && f->morphing_) due = std::min(due, f->nextFrameAt());
        return due;
    });
}

bool OLineChart::stillMorphing() {
    morphing_ = morphing_ && OFrameClock::now() - start_ < kMorph;
    return morphing_;
}

double OLineChart::nextFrameAt() const {
    return start_ + ChartMorph::nextFrame(OFrameClock::now() - start_, travel_, ChartMorph::frameInterval());
}

void OLineChart::leadFrames(OLineChart* follower) {
    if (!follower || follower == this || follower->lead_) return;
    follower->lead_ = this;
    followers_.push_back(follower);
}

long long OLineChart::frames() const { return ticker_->frames(); }

std::vector<double> OLineChart::shownValues() const {
    if (!morphing_) return values_;
    const double t = std::clamp((OFrameClock::now() - start_) / kMorph, 0.0, 1.0);
    if (t >= 1) return values_;
    AnimatableVector delta = AnimatableVector{values_} - from_;
    delta.scale(t);
    return (from_ + delta).values;
}

void OLineChart::setValues(std::vector<double> values) {
    const std::vector<double> shown = shownValues();
    values_ = std::move(values);
    for (double& v : values_) v = std::isnan(v) ? 0.0 : v;
    cache_ = {};
    if (OMotion::reduceMotion()) {
        morphing_ = false;
    } else {
        from_ = AnimatableVector{shown};
        start_ = OFrameClock::now();
        // Begun with the lead's (in the same turn): on the lead's grid, so they share every frame.
        if (lead_ && lead_->morphing_ && start_ - lead_->start_ < kTogether) start_ = lead_->start_;
        morphing_ = true;
        // How far the furthest point moves (device pixels).
        travel_ = ChartMorph::moved(StreamLine::points(shown, size()), StreamLine::points(values_, size())) * devicePixelRatioF();
        // The morph begins with the drawing shown: its first frame is the one first due.
        (lead_ ? lead_->ticker_ : ticker_)->start();
        return;
    }
    ticker_->kick();
}

void OLineChart::setHoverFraction(std::optional<double> f) {
    hoverFraction_ = f;
    update();
}

int OLineChart::hoverIndex(double f, int n) {
    if (n < 1) return 0;
    const double k = std::llround(oFinite(f, 1e6) * (n - 1));
    return static_cast<int>(std::clamp<double>(k, 0, n - 1));
}

QPointF OLineChart::labelCentre(const QPointF& p, double w) {
    return {std::min(std::max(p.x(), 42.0), w - 42.0), std::max(p.y() - 20, 12.0)};
}

void OLineChart::paintChart(QPainter& p, const QSizeF& size, const std::vector<double>& values, const QList<QColor>& colors,
                            const Options& o, bool dark) {
    const double w = size.width(), h = size.height();
    const QColor last = colors.isEmpty() ? OColor::brand().resolve(dark) : colors.back();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (o.grid) {
        const QColor guide = OColor::hairline.opacity(0.6).resolve(dark);
        for (double f : {0.25, 0.5, 0.75}) p.fillRect(QRectF(0, h * (1 - f) - 0.5, w, 1), guide);
        p.fillRect(QRectF(0, h - 1, w, 1), OColor::border.resolve(dark));
    }
    if (static_cast<double>(values.size()) > 2 * w + 2 && w > 0 && h > 0) {
        paintDense(p, size, values, colors, o, last);
        p.restore();
        return;
    }
    paintPoints(p, size, StreamLine::points(values, size), colors, o, dark);
    p.restore();
}

void OLineChart::paintPoints(QPainter& p, const QSizeF& size, const QList<QPointF>& pts, const QList<QColor>& colors,
                             const Options& o, bool dark) {
    const double w = size.width(), h = size.height();
    const QColor last = colors.isEmpty() ? OColor::brand().resolve(dark) : colors.back();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (pts.size() >= 2) {
        const QPainterPath line = StreamLine::path(pts, h, false);
        if (!paintComposed(p, size, line, colors, last, o)) {
            const QBrush brush = lineBrush(w, colors);
            if (o.fill) OPaint::fillPathInline(p, StreamLine::path(pts, h, true), areaBrush(last, h));
            OPaint::drawShadowOf(
                p, QRectF(QPointF(0, 0), size).adjusted(-o.lineWidth, -o.lineWidth, o.lineWidth, o.lineWidth),
                [&](QPainter& mp) {
                    const QPen black(Qt::black, o.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                    if (!OStrokeRaster::strokePath(mp, line, black)) mp.strokePath(line, black);
                },
                OShadowLayer{OPaint::withAlpha(last, kShadowAlpha), kShadowRadius, {0, kShadowDy}});
            const QPen pen(brush, o.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            if (!OStrokeRaster::strokePath(p, line, pen)) OPaint::strokePathInline(p, line, pen);
        }
        if (o.dot) {
            const double d = 3 * o.lineWidth;
            QPainterPath dot;
            dot.addEllipse(pts.back(), d / 2, d / 2);
            OPaint::drawShadow(p, dot, OShadowLayer{OPaint::withAlpha(last, 0.9), 4, {0, 0}});
            p.fillPath(dot, Qt::white);
        }
    }
    p.restore();
}

double OLineChart::inkTop(const QSizeF& size, const std::vector<double>& values, const Options& o, qreal dpr) {
    const double w = size.width(), h = size.height();
    if (static_cast<double>(values.size()) > 2 * w + 2 && w > 0 && h > 0) return 0; // the dense drawing reaches anywhere
    return pointsInkTop(size, StreamLine::points(values, size), o, dpr);
}

double OLineChart::pointsInkTop(const QSizeF& size, const QList<QPointF>& pts, const Options& o, qreal dpr) {
    if (pts.size() < 2) return size.height();
    // The curve stays within its control points; around it the dot (three line widths
    // across) or the line, each with its shadow's blur.
    const double top = StreamLine::controlTop(pts);
    const double ratio = std::max(dpr, 0.01);
    const double blur = (OBlur::reach(kShadowRadius * ratio) + 2) / ratio;
    return top - 1.5 * o.lineWidth - blur - 1 / ratio;
}

double OLineChart::inkBottom(const QSizeF& size, const std::vector<double>& values, const Options& o, qreal dpr) {
    const double w = size.width(), h = size.height();
    if (static_cast<double>(values.size()) > 2 * w + 2 && w > 0 && h > 0) return h;
    return pointsInkBottom(StreamLine::points(values, size), o, dpr);
}

double OLineChart::pointsInkBottom(const QList<QPointF>& pts, const Options& o, qreal dpr) {
    // Without a line there is no area either: below any other drawing's line it differs.
    if (pts.size() < 2) return o.fill ? 1e9 : 0;
    // As pointsInkTop, downwards: the shadows' offset is within the blur's spare pixels.
    const double ratio = std::max(dpr, 0.01);
    const double blur = (OBlur::reach(kShadowRadius * ratio) + 2) / ratio;
    return StreamLine::controlBottom(pts) + 1.5 * o.lineWidth + blur + kShadowDy + 1 / ratio;
}

void OLineChart::paintDense(QPainter& p, const QSizeF& size, const std::vector<double>& values, const QList<QColor>& colors,
                            const Options& o, const QColor& last) {
    // Rasterised at device resolution so the line stays crisp on dense displays.
    const double scale = std::max(0.01, std::sqrt(std::abs(p.worldTransform().determinant())));
    const QSizeF device = size * scale;
    const QSize px(static_cast<int>(std::ceil(device.width())), static_cast<int>(std::ceil(device.height())));
    const auto cols = ODenseChart::columns(values, device);
    ODenseChart::Style style;
    style.lineWidth = o.lineWidth * scale;
    style.colors = colors;
    style.fill = o.fill;
    style.last = last;
    style.shadowSigma = 4 * scale / 2;
    style.shadowDy = 1 * scale;
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(px) / scale), ODenseChart::render(cols, px, style));
    if (o.dot) {
        const QList<QPointF> ends = StreamLine::points({values[values.size() - 2], values.back()}, size);
        const double d = 3 * o.lineWidth;
        QPainterPath dot;
        dot.addEllipse(QPointF(size.width(), ends.back().y()), d / 2, d / 2);
        OPaint::drawShadow(p, dot, OShadowLayer{OPaint::withAlpha(last, 0.9), 4, {0, 0}});
        p.fillPath(dot, Qt::white);
    }
}

void OLineChart::paintHover(QPainter& p, const QList<QColor>& colors, bool dark) {
    if (!hoverFraction_) return;
    const double w = width(), h = height();
    const QList<QPointF> pts = StreamLine::points(values_, QSizeF(w, h));
    if (pts.size() < 2) return;
    const int k = hoverIndex(*hoverFraction_, static_cast<int>(pts.size()));
    const QPointF pt = pts[k];
    const QColor last = colors.isEmpty() ? OColor::brand().resolve(dark) : colors.back();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(pt.x() - 0.5, 0, 1, h), OColor::textTertiary.opacity(0.5).resolve(dark));
    const double d = 3.4 * options_.lineWidth;
    p.setPen(Qt::NoPen);
    p.setBrush(last);
    p.drawEllipse(pt, d / 2, d / 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawEllipse(pt, d / 2 - 0.75, d / 2 - 0.75);
    if (hoverLabel_) {
        const QString text = hoverLabel_(k);
        const QFont font = OFont::captionMono.font();
        const QSizeF box(OText::width(text, font) + 16, OText::height(font) + 6);
        const QPointF c = labelCentre(pt, w);
        const QRectF r(c.x() - box.width() / 2, c.y() - box.height() / 2, box.width(), box.height());
        p.fillPath(OPaint::capsule(r), OColor::surface.opacity(0.85).resolve(dark));
        OPaint::strokeInside(p, r, 0, OColor::border.resolve(dark), 1, true);
        OText::line(p, r.adjusted(8, 3, -8, -3), text, font, OColor::textPrimary.resolve(dark), Qt::AlignCenter);
    }
    p.restore();
}

void OLineChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool dark = OAppearance::isDark(this);
    const QList<QColor> colors = oResolve(colors_, dark);
    if (morphing_) {
        paintChart(p, size(), shownValues(), colors, options_, dark);
    } else {
        // A settled chart repaints (hover, expose) from its cached image.
        const qreal dpr = devicePixelRatioF();
        if (cache_.isNull() || cacheDark_ != dark || cache_.size() != size() * dpr) {
            cache_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
            cache_.setDevicePixelRatio(dpr);
            cache_.fill(Qt::transparent);
            QPainter cp(&cache_);
            paintChart(cp, size(), values_, colors, options_, dark);
            cacheDark_ = dark;
        }
        p.drawImage(0, 0, cache_);
    }
    paintHover(p, colors, dark);
}

void OLineChart::mouseMoveEvent(QMouseEvent* event) {
    const double w = width();
    const QPointF pos = event->position();
    if (hoverLabel_ && w > 0 && rect().contains(pos.toPoint()))
        setHoverFraction(std::clamp(pos.x() / w, 0.0, 1.0));
    else
        setHoverFraction(std::nullopt);
}

void OLineChart::leaveEvent(QEvent*) { setHoverFraction(std::nullopt); }

void OLineChart::resizeEvent(QResizeEvent*) { cache_ = {}; }

} // namespace ovra
