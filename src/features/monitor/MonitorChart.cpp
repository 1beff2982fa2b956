#include "features/monitor/MonitorChart.h"

#include "design/charts/ChartMorph.h"
#include "design/charts/OLineChart.h"
#include "design/charts/StreamLine.h"
#include "design/controls/OCard.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OMotion.h"
#include "design/paint/OBlur.h"
#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/paint/OText.h"
#include "design/raster/OChartRasterPixels.h"
#include "design/raster/PremultipliedPixel.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/monitor/ChartFrames.h"
#include "features/monitor/WindowImage.h"

#include <QBackingStore>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ovra {

MonitorChart::MonitorChart(ODynColors colors, OLineChart::Options options, QWidget* parent)
    : QWidget(parent), colors_(OColor::orGradient(colors)), options_(options) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProperty(OCard::paintsSurfaceProperty, true);
}

MonitorChart::~MonitorChart() { ChartFrames::instance().remove(this); }

void MonitorChart::setValues(std::vector<double> values, std::function<QString(int)> hover) {
    for (double& v : values) v = oFinite(v);
    hover_ = std::move(hover);
    if (values == values_) return; // the hover text may change; the drawing does not
    const QList<QPointF> shown = shownPoints();
    values_ = std::move(values);
    cacheValid_ = false;
    // From nothing, to nothing, unseen or with reduce motion on, the new series shows at once.
    if (OMotion::reduceMotion() || shown.size() < 2 || values_.size() < 2 || !onScreen()) {
        endMorph();
        return;
    }
    from_ = shown;
    framedAt_ = 0;
    fromSize_ = size();
    morphWindow_ = window();
    start_ = OFrameClock::now();
    morphing_ = true;
    ++morphs_;
    // Each point moves in a straight line, and so does each control point of the curve: no
    // drawing on the way reaches above the higher of the first and the last. Of two lengths,
    // the shorter drawing's newest point stands for the points it lacks, as they move
    // (ChartMorph::between).
    to_ = ChartMorph::points(values_, size());
    QList<QPointF> first = from_, last = to_;
    while (first.size() < last.size()) first.push_back(first.back());
    while (last.size() < first.size()) last.push_back(last.back());
    morphTop_ = std::min(inkTop(&first), inkTop(&last));
    morphBottom_ = std::max(inkBottom(&first), inkBottom(&last));
    // Every point moves at its own steady pace: the furthest sets how often a frame shows a move.
    travel_ = ChartMorph::moved(first, last) * devicePixelRatioF();
    // The morph begins with the drawing shown: the frames paint from here.
    ChartFrames::instance().add(this);
}

OLineChart::Options MonitorChart::lineOptions() const {
    return {.fill = options_.fill, .dot = options_.dot, .lineWidth = options_.lineWidth};
}

double MonitorChart::inkTop(const QList<QPointF>* pts, std::optional<qreal> ratio) const {
    const qreal dpr = ratio.value_or(devicePixelRatioF());
    return pts ? OLineChart::pointsInkTop(size(), *pts, lineOptions(), dpr)
               : OLineChart::inkTop(size(), values_, lineOptions(), dpr);
}

double MonitorChart::inkBottom(const QList<QPointF>* pts, std::optional<qreal> ratio) const {
    const qreal dpr = ratio.value_or(devicePixelRatioF());
    return pts ? OLineChart::pointsInkBottom(*pts, lineOptions(), dpr)
               : OLineChart::inkBottom(size(), values_, lineOptions(), dpr);
}

MonitorChart::Drawing MonitorChart::drawing(qreal dpr) const {
    return drawingOf(morphing_ ? shownPoints() : QList<QPointF>{}, dpr);
}

MonitorChart::Drawing MonitorChart::drawingOf(QList<QPointF> pts, qreal dpr) const {
    Drawing d;
    d.pts = std::move(pts);
    if (d.pts.size() < 2) d.pts.clear();
    const QList<QPointF>* drawn = d.pts.isEmpty() ? nullptr : &d.pts;
    d.top = inkTop(drawn, dpr);
    d.bottom = inkBottom(drawn, dpr);
    return d;
}

void MonitorChart::updateRows(double top, double bottom) {
    // The read-out follows the values wherever it stands.
    if (hoverFraction_ && hover_ && values_.size() >= 2) return update();
    const auto row = [this](double y) { return static_cast<int>(std::clamp(y, 0.0, static_cast<double>(height()))); };
    const int from = row(std::floor(std::min(paintedTop_, top)));
    const int to = row(std::ceil(std::max(paintedBottom_, bottom)));
    if (from < to) update(0, from, width(), to - from);
}

QList<QPointF> MonitorChart::shownPoints() const {
    // Mid-morph the series and the size are those the morph began with (either changed: a new
    // morph, or its end): its end points are the ones laid out then.
    if (!morphing_ || fromSize_ != size()) return ChartMorph::points(values_, size());
    return pointsAt(framedAt_);
}

QList<QPointF> MonitorChart::pointsAt(double elapsed) const {
    return ChartMorph::between(from_, to_, ChartMorph::progress(0, elapsed));
}

bool MonitorChart::framesScheduled() const { return ChartFrames::instance().has(this) && ChartFrames::instance().running(); }

bool MonitorChart::onScreen(const QWidget* top) const {
    if (!isVisible()) return false;
    if (!top) top = window();
    const QWindow* handle = top->windowHandle();
    return handle && handle->isExposed() && !(top->windowState() & Qt::WindowMinimized);
}

double MonitorChart::nextFrameAt() const {
    return start_ + ChartMorph::nextFrame(framedAt_, travel_, ChartFrames::intervalMs() / 1000.0);
}

bool MonitorChart::frame() {
    if (!morphing_) return false;
    const double now = OFrameClock::now();
    // Painted a moment early, the frame due next is drawn where the morph is now.
    const double dueAt = ChartMorph::nextFrame(framedAt_, travel_, ChartFrames::intervalMs() / 1000.0);
    const bool due = now + ChartFrames::slack >= start_ + dueAt;
    // A last frame due within the slack is the end: the rest of the way is no visible move.
    const bool end = ChartMorph::progress(start_, now) >= 1 || (due && dueAt >= ChartMorph::duration);
    if (!onScreen(morphWindow_) || fromSize_ != size() || end) {
        // Ended, or out of sight: the new series as it stands, drawn when the chart is seen.
        morphing_ = false;
        cacheValid_ = false;
        updateRows(inkTop(nullptr), inkBottom(nullptr));
        return false;
    }
    // Between frames the points move less than about half a pixel: the last frame stands.
    if (!due) return true;
    // Counted as the frame it stands for, so the next one stays on the grid. Within the slack
    // of its time, early or late, it shows the morph where it is due then (the frames drawn
    // ahead are drawn for those times); later than that, where the morph is now.
    const double elapsed = now - start_;
    framedAt_ = elapsed <= dueAt + ChartFrames::slack ? dueAt : elapsed;
    cacheValid_ = false;
    updateRows(morphTop_, morphBottom_);
    return true;
}

void MonitorChart::endMorph() {
    ChartFrames::instance().remove(this);
    morphing_ = false;
    cacheValid_ = false;
    updateRows(inkTop(nullptr), inkBottom(nullptr));
}

void MonitorChart::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    endMorph();
    // The frames drawn ahead and their memory go.
    ahead_ = Ahead{};
    aheadLayer_ = QImage();
}

void MonitorChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (morphing_) endMorph();
}

QString MonitorChart::hoverText(double f) const {
    const int n = static_cast<int>(values_.size());
    if (n < 2 || !hover_) return {};
    return hover_(OLineChart::hoverIndex(f, n));
}

void MonitorChart::setHoverFraction(std::optional<double> f) {
    hoverFraction_ = f;
    update();
}

void MonitorChart::mouseMoveEvent(QMouseEvent* e) {
    if (!hover_ || width() <= 0) return;
    setHoverFraction(std::clamp(e->position().x() / width(), 0.0, 1.0));
}

void MonitorChart::leaveEvent(QEvent*) { setHoverFraction(std::nullopt); }

bool MonitorChart::event(QEvent* event) {
    // Off the card that made it opaque, nothing paints the surface behind it.
    if (event->type() == QEvent::ParentChange && testAttribute(Qt::WA_OpaquePaintEvent) && !OCard::cardBehind(this))
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    return QWidget::event(event);
}

void MonitorChart::prepareGuides(const QList<QColor>& colors, bool dark, qreal dpr) {
    const QSize pixels = size() * dpr;
    if (!options_.grid || (guides_.size() == pixels && guidesDark_ == dark && guides_.devicePixelRatio() == dpr)) return;
    guides_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    guides_.setDevicePixelRatio(dpr);
    guides_.fill(Qt::transparent);
    QPainter gp(&guides_);
    OLineChart::paintChart(gp, size(), {}, colors, OLineChart::Options{.grid = true, .lineWidth = options_.lineWidth}, dark);
    guidesDark_ = dark;
    drawnFrom_ = 0;
    underKey_ = 0;
}

void MonitorChart::prepareUnder(OCard& card, QImage::Format format) {
    const QImage& rows = card.surfaceRows(format);
    const int pw = width(), ph = height();
    if (underKey_ == rows.cacheKey() && underTop_ == y() && base_.size() == size()) return;
    under_.resize(static_cast<std::size_t>(ph));
    for (int r = 0; r < ph; ++r)
        under_[static_cast<std::size_t>(r)] =
            reinterpret_cast<const std::uint32_t*>(rows.constScanLine(std::clamp(y() + r, 0, rows.height() - 1)))[0];
    guideRows_.assign(static_cast<std::size_t>(ph), false);
    if (options_.grid && guides_.size() == size())
        for (int r = 0; r < ph; ++r) {
            const auto* g = reinterpret_cast<const std::uint32_t*>(guides_.constScanLine(r));
            guideRows_[static_cast<std::size_t>(r)] = std::any_of(g, g + pw, [](std::uint32_t v) { return v != 0; });
        }
    base_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    for (int r = 0; r < ph; ++r) {
        auto* line = reinterpret_cast<std::uint32_t*>(base_.scanLine(r));
        const std::uint32_t u = under_[static_cast<std::size_t>(r)];
        if (!guideRows_[static_cast<std::size_t>(r)]) {
            std::fill(line, line + pw, u);
            continue;
        }
        const auto* g = reinterpret_cast<const std::uint32_t*>(guides_.constScanLine(r));
        for (int x = 0; x < pw; ++x) line[x] = premultiplied::over(g[x], u);
    }
    underKey_ = rows.cacheKey();
    underTop_ = y();
    cacheValid_ = false;
    drawnFrom_ = 0;
}

int MonitorChart::compose(QImage& layer, const Drawing& drawing, int from, bool onSurface, bool layAbove,
                          const QList<QColor>& colors, bool dark) {
    const qreal dpr = layer.devicePixelRatio();
    const int pw = layer.width(), ph = layer.height();
    // Only the rows the last drawing reached differ from what lies under it, the guides
    // or nothing: those are laid again, the guides copied rather than blended.
    const OLineChart::Options options = lineOptions();
    // Mid-morph the points on their way; settled, the series itself (drawn dense where it is).
    const QList<QPointF>& pts = drawing.pts;
    const bool morph = pts.size() >= 2;
    const double ink = drawing.top;
    paintedTop_ = ink;
    paintedBottom_ = drawing.bottom;
    const int inkFrom = static_cast<int>(std::clamp(std::floor(ink * dpr), 0.0, static_cast<double>(ph)));
    // Over the surface the guides' rows above that were blended already: the new drawing
    // must find them unblended where it reaches.
    from = std::clamp(onSurface ? std::min(from, inkFrom) : from, 0, ph);
    const auto rowBytes = static_cast<std::size_t>(layer.bytesPerLine());
    const auto bytes = rowBytes * static_cast<std::size_t>(ph - from);
    // Rows by address: the layer's bits asked for once, not a row at a time.
    uchar* const bits = layer.bits();
    uchar* const into = bits + rowBytes * static_cast<std::size_t>(from);
    // On the surface, the chart's layer is composed over the surface where the guides are
    // clear (what blending it there would give), and over the guides alone where they
    // show, then over the surface, as the guides' rows and the newest value's dot (drawn
    // through the painter) were before.
    QRect dot;
    const auto row = [&](int r) { return reinterpret_cast<std::uint32_t*>(bits + rowBytes * static_cast<std::size_t>(r)); };
    const auto rowOf = [](const QImage& image, int r) {
        return reinterpret_cast<const std::uint32_t*>(image.constBits() + static_cast<std::size_t>(image.bytesPerLine()) *
                                                                              static_cast<std::size_t>(r));
    };
    if (onSurface) {
        // Above the drawing the rows are the guides over the surface, or the surface alone.
        if (layAbove)
            for (int r = 0; r < from; ++r) {
                std::uint32_t* const line = row(r);
                if (guideRows_[static_cast<std::size_t>(r)])
                    std::memcpy(line, rowOf(base_, r), static_cast<std::size_t>(pw) * 4);
                else
                    std::fill(line, line + pw, under_[static_cast<std::size_t>(r)]);
            }
        for (int r = from; r < ph; ++r) {
            std::uint32_t* const line = row(r);
            if (guideRows_[static_cast<std::size_t>(r)])
                std::memcpy(line, rowOf(guides_, r), static_cast<std::size_t>(pw) * 4);
            else
                std::fill(line, line + pw, under_[static_cast<std::size_t>(r)]);
        }
        if (options_.dot && (morph || values_.size() >= 2)) {
            const double last =
                morph ? pts.back().y() : StreamLine::points({values_[values_.size() - 2], values_.back()}, size()).back().y();
            const double reach = 1.5 * options_.lineWidth + OBlur::reach(4) + 3;
            dot = QRect(QPoint(static_cast<int>(std::floor(width() - reach)), static_cast<int>(std::floor(last - reach))),
                        QPoint(pw - 1, static_cast<int>(std::ceil(last + reach))))
                      .intersected(QRect(0, from, pw, ph - from));
            for (int r = dot.top(); r <= dot.bottom(); ++r)
                if (!guideRows_[static_cast<std::size_t>(r)])
                    std::memset(row(r) + dot.left(), 0, static_cast<std::size_t>(dot.width()) * 4);
        }
    } else if (options_.grid && guides_.bytesPerLine() == layer.bytesPerLine()) {
        std::memcpy(into, guides_.constBits() + rowBytes * static_cast<std::size_t>(from), bytes);
    } else {
        std::memset(into, 0, bytes);
    }
    {
        QPainter cp(&layer);
        if (morph)
            OLineChart::paintPoints(cp, size(), pts, colors, options, dark);
        else
            OLineChart::paintChart(cp, size(), values_, colors, options, dark);
    }
    if (onSurface)
        for (int r = from; r < ph; ++r) {
            const bool guide = guideRows_[static_cast<std::size_t>(r)];
            if (!guide && (r < dot.top() || r > dot.bottom())) continue;
            const int x = guide ? 0 : dot.left(), end = guide ? pw : dot.right() + 1;
            chartPixels::overColour(row(r) + x, end - x, under_[static_cast<std::size_t>(r)]);
        }
    return inkFrom;
}

bool MonitorChart::paintIntoWindow(const QRegion& region, const QList<QColor>& colors, bool dark) {
    // The whole chart written into the image the window is being painted into, at one pixel a
    // device pixel: no painter on the window, and no copy of a cache that the drawing would
    // only pass through. Only while the window paints itself (not a grab rendered elsewhere,
    // no effect), the whole chart at once, on its card and without the hover's read-out.
    if (!testAttribute(Qt::WA_OpaquePaintEvent) || (hoverFraction_ && values_.size() >= 2 && hover_)) return false;
    OCard* card = OCard::cardBehind(this);
    QPoint offset;
    QImage* target = windowImage(backingStore(), redirected(&offset), sharedPainter() || graphicsEffect());
    const QRect rows = region.boundingRect();
    const bool whole = (QRegion(rect()) - region).isEmpty();
    const bool band = region.rectCount() == 1 && rows.left() == 0 && rows.width() == width();
    if (!card || !target || !(whole || band)) return false;
    const QImage::Format format = target->format();
    // Where this widget's painter would draw: the redirection's offset taken back.
    const QRect at = rect().translated(-offset);
    if (devicePixelRatioF() != 1 || !target->rect().contains(at)) return false;
    prepareGuides(colors, dark, 1);
    prepareUnder(*card, format);
    ++directPaints_;
    const auto rowBytes = static_cast<std::size_t>(at.width()) * 4;
    const int ph = at.height();
    // The rows asked for copied from `from` (the chart's row `rows.top()`, `stride` bytes a row).
    const auto copyRows = [&](const uchar* from, std::size_t stride) {
        const auto windowStride = static_cast<std::size_t>(target->bytesPerLine());
        uchar* into = target->scanLine(at.top() + rows.top()) + 4 * at.left();
        for (int r = rows.top(); r <= rows.bottom(); ++r, from += stride, into += windowStride) std::memcpy(into, from, rowBytes);
    };
    if (cacheValid_ && cacheOpaque_ && cacheDark_ == dark && cache_.size() == size() && cache_.devicePixelRatio() == 1) {
        // Drawn already for these values (the hover shown, say): copied.
        copyRows(cache_.constScanLine(rows.top()), static_cast<std::size_t>(cache_.bytesPerLine()));
        return true;
    }
    // Whether a drawing whose ink reaches rows [top, bottom) changes only the rows asked for:
    // above them the window holds the last drawing's surface and guides, which it does not
    // reach either; below them the area (or nothing) under the line of either drawing, the same
    // for both.
    const bool toBottom = rows.bottom() == ph - 1;
    const auto within = [&](double top, double bottom) {
        return std::max(0.0, std::floor(top)) >= rows.top() &&
               (toBottom || std::ceil(std::max(paintedBottom_, bottom)) <= rows.bottom() + 1);
    };
    if (morphing_ && !whole) {
        // A frame of the morph drawn ahead: its rows copied, where they hold all the rows
        // asked for and what this drawing changes.
        const int k = aheadFrame(colors, dark);
        const auto n = static_cast<std::size_t>(k);
        if (k >= 0 && rows.top() >= ahead_.top && rows.bottom() < ahead_.end &&
            within(ahead_.ink[n].first, ahead_.ink[n].second)) {
            const std::uint32_t* frame = ahead_.pixels.data() + (n * static_cast<std::size_t>(ahead_.end - ahead_.top) +
                                                                 static_cast<std::size_t>(rows.top() - ahead_.top)) *
                                                                    static_cast<std::size_t>(at.width());
            copyRows(reinterpret_cast<const uchar*>(frame), rowBytes);
            paintedTop_ = ahead_.ink[n].first;
            paintedBottom_ = ahead_.ink[n].second;
            return true;
        }
    }
    // The window's rows where the chart lies, seen as the premultiplied layer the cache would
    // be (the window's opaque pixels are the same bits in either format). Kept while they stay
    // where they are, with the painter set-up that comes with an image.
    uchar* const first = target->scanLine(at.top()) + 4 * at.left();
    if (window_.constBits() != first || window_.size() != at.size() || window_.bytesPerLine() != target->bytesPerLine())
        window_ = QImage(first, at.width(), at.height(), target->bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    const Drawing now = drawing(1);
    if (whole) {
        compose(window_, now, ph, true, true, colors, dark);
        return true;
    }
    // The rows from `rows.top()` to `rows.bottom()`.
    if (!within(now.top, now.bottom)) {
        update(); // a drawing beyond the rows asked for: all of it again
        return false;
    }
    if (toBottom) {
        compose(window_, now, rows.top(), true, false, colors, dark);
        return true;
    }
    const int end = rows.bottom() + 1;
    if (windowRows_.constBits() != first || windowRows_.height() != end || windowRows_.width() != at.width() ||
        windowRows_.bytesPerLine() != target->bytesPerLine())
        windowRows_ = QImage(first, at.width(), end, target->bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    compose(windowRows_, now, rows.top(), true, false, colors, dark);
    return true;
}

int MonitorChart::aheadFrame(const QList<QColor>& colors, bool dark) {
    const auto size = this->size();
    const bool same = ahead_.morph == morphs_ && ahead_.dark == dark && ahead_.size == size && ahead_.under == underKey_ &&
                      ahead_.underTop == underTop_ && ahead_.guides == guides_.cacheKey() && ahead_.colors == colors;
    if (same) {
        const auto it = std::find(ahead_.at.begin(), ahead_.at.end(), framedAt_);
        if (it != ahead_.at.end()) return static_cast<int>(it - ahead_.at.begin());
        // A frame late beyond the slack, between those drawn: drawn alone, and the later ones
        // still copied (drawing them all again at each late frame would cost more than it saves
        // on a busy machine, where frames are late most).
        if (!ahead_.at.empty() && framedAt_ < ahead_.at.back()) return -1;
    }
    // From this frame on, the frames the morph asks for (on ChartMorph's grid), as many as the
    // memory given to them holds.
    const int pw = size.width(), ph = size.height();
    const int top = static_cast<int>(std::clamp(std::floor(morphTop_), 0.0, static_cast<double>(ph)));
    const int end = static_cast<int>(std::clamp(std::ceil(morphBottom_), 0.0, static_cast<double>(ph)));
    if (top >= end || pw <= 0 || fromSize_ != size) return -1;
    const std::size_t frame = static_cast<std::size_t>(end - top) * static_cast<std::size_t>(pw);
    const std::size_t room = aheadBytes / (4 * frame);
    std::vector<double> at;
    const double tick = ChartFrames::intervalMs() / 1000.0;
    for (double t = framedAt_; t < ChartMorph::duration && at.size() < room; t = ChartMorph::nextFrame(t, travel_, tick))
        at.push_back(t);
    if (at.size() < 2) return -1; // this frame alone: drawn as any other paint
    if (aheadLayer_.width() != pw || aheadLayer_.height() != end)
        aheadLayer_ = QImage(pw, end, QImage::Format_ARGB32_Premultiplied);
    ahead_.pixels.resize(at.size() * frame);
    ahead_.ink.resize(at.size());
    // Drawn as the window's rows would be from `top` down; the rows painted last stay as they are.
    const double paintedTop = paintedTop_, paintedBottom = paintedBottom_;
    std::uint32_t* into = ahead_.pixels.data();
    for (std::size_t k = 0; k < at.size(); ++k) {
        const Drawing d = drawingOf(pointsAt(at[k]), 1);
        compose(aheadLayer_, d, top, true, false, colors, dark);
        for (int r = top; r < end; ++r, into += pw)
            std::memcpy(into, aheadLayer_.constScanLine(r), static_cast<std::size_t>(pw) * 4);
        ahead_.ink[k] = {d.top, d.bottom};
    }
    paintedTop_ = paintedTop, paintedBottom_ = paintedBottom;
    ahead_.at = std::move(at);
    ahead_.top = top, ahead_.end = end;
    ahead_.morph = morphs_, ahead_.dark = dark, ahead_.size = size, ahead_.colors = colors;
    ahead_.under = underKey_, ahead_.underTop = underTop_, ahead_.guides = guides_.cacheKey();
    return 0;
}

void MonitorChart::paintEvent(QPaintEvent* event) {
    const bool dark = OAppearance::isDark(this);
    const QList<QColor> colors = oResolve(colors_, dark);
    if (paintIntoWindow(event->region(), colors, dark)) return;
    QPainter p(this);
    const qreal dpr = OPaint::targetRatio(p);
    const QSize pixels = size() * dpr;
    prepareGuides(colors, dark, dpr);
    // On its card's surface the chart is drawn over that surface once per value and copied;
    // elsewhere, or drawn through a painter the copy cannot follow, the card paints the surface
    // first and the chart is blended over it.
    OCard* card = testAttribute(Qt::WA_OpaquePaintEvent) ? OCard::cardBehind(this) : nullptr;
    const QImage::Format format = card ? OPaint::straightImageFormat(p) : QImage::Format_Invalid;
    const bool onSurface = format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32;
    if (card && !onSurface) card->paintBehind(p, this, event->region());
    const int pw = pixels.width(), ph = pixels.height();
    if (onSurface) prepareUnder(*card, format);
    if (cacheOpaque_ != onSurface) {
        cacheOpaque_ = onSurface;
        cacheValid_ = false;
        drawnFrom_ = 0;
    }
    if (!cacheValid_ || cacheDark_ != dark || cache_.size() != pixels || cache_.devicePixelRatio() != dpr) {
        // The buffer is kept between updates: a new one each second costs fresh pages.
        if (cache_.size() != pixels || cache_.devicePixelRatio() != dpr || cacheDark_ != dark) drawnFrom_ = 0;
        if (cache_.size() != pixels) cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        cache_.setDevicePixelRatio(dpr);
        drawnFrom_ = compose(cache_, drawing(dpr), drawnFrom_, onSurface, false, colors, dark);
        cacheDark_ = dark;
        cacheValid_ = true;
    }
    if (onSurface) {
        // Copied as the target's own format (RGB32 shares the premultiplied layout, opaque).
        const QImage view(cache_.constBits(), pw, ph, cache_.bytesPerLine(), format);
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), view);
        p.restore();
    } else {
        p.drawImage(QPointF(0, 0), cache_);
    }
    if (!hoverFraction_ || values_.size() < 2 || !hover_) return;
    const int n = static_cast<int>(values_.size());
    const int k = OLineChart::hoverIndex(*hoverFraction_, n);
    const double w = width(), h = height();
    const double x = n > 1 ? w * k / (n - 1) : 0;
    const double y = h - oUnit(values_[static_cast<std::size_t>(k)]) * h;
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(x - 0.5, 0, 1, h), OColor::textTertiary.opacity(0.5).resolve(dark));
    const QColor last = colors.isEmpty() ? OColor::brand().resolve(dark) : colors.back();
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(last);
    p.drawEllipse(QPointF(x, y), 3.4, 3.4);
    const QString text = hover_(k);
    if (text.isEmpty()) return;
    const QFont font = OFont::captionMono.font();
    const QSizeF box(OText::width(text, font) + 16, OText::height(font) + 4);
    // Beside the pointer, kept inside the chart.
    double left = x + 8;
    if (left + box.width() > w) left = x - 8 - box.width();
    left = std::clamp(left, 0.0, std::max(0.0, w - box.width()));
    const QRectF r(left, std::max(0.0, (h - box.height()) / 2), box.width(), box.height());
    p.fillPath(OPaint::capsule(r), OColor::surface.opacity(0.92).resolve(dark));
    OPaint::strokeInside(p, r, 0, OColor::border.resolve(dark), 1, true);
    OText::line(p, r.adjusted(8, 2, -8, -2), text, font, OColor::textPrimary.resolve(dark), Qt::AlignCenter);
}

} // namespace ovra
