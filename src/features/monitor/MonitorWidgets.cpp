#include "features/monitor/MonitorWidgets.h"

#include "design/AppAppearance.h"
#include "design/AppBackground.h"
#include "design/ChartMorph.h"
#include "design/OBlur.h"
#include "design/OCard.h"
#include "design/OCheckbox.h"
#include "design/OColor.h"
#include "design/OFinite.h"
#include "design/OFont.h"
#include "design/OFrameClock.h"
#include "design/OIconTile.h"
#include "design/OLineChart.h"
#include "design/OMotion.h"
#include "design/OPaint.h"
#include "design/ORingGauge.h"
#include "design/OSymbol.h"
#include "design/OText.h"
#include "design/PremultipliedPixel.h"
#include "design/StreamLine.h"
#include "features/kit/FeatureLabel.h"

#include <QBackingStore>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace ovra {

namespace {

// The image a widget's paint goes into when it is its window's own backing store, at one pixel a
// device pixel, in a 32-bit format the widgets here write into without a painter: `device` is
// what the widget's painter is redirected to, `elsewhere` whether the paint goes through a
// shared painter or an effect. Null where the widget is painted anywhere else (a grab, an effect).
QImage* windowImage(QBackingStore* store, QPaintDevice* device, bool elsewhere) {
    if (!store || !device || device != store->paintDevice() || elsewhere || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (image->devicePixelRatio() != 1 ||
        (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied))
        return nullptr;
    return image;
}

QFont tracked(QFont f, double tracking) {
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

// One line of text truncated in the middle when wider than the rectangle.
void middleLine(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QColor& color, Qt::Alignment align) {
    const QFontMetricsF fm(font);
    const QString shown = fm.elidedText(text, Qt::ElideMiddle, std::max(0.0, r.width()));
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, static_cast<int>(align | Qt::AlignVCenter), shown);
}

void drawBadge(QPainter& p, const QRectF& right, const QString& text, const QColor& color) {
    const QFont font = OFont::captionEmphasis.font();
    const double w = OText::width(text, font) + 16, h = OText::height(font) + 6;
    const QRectF r(right.right() - w, right.center().y() - h / 2, w, h);
    p.fillPath(OPaint::capsule(r), OPaint::withAlpha(color, 0.15));
    OText::line(p, r, text, font, color, Qt::AlignCenter);
}

} // namespace

std::string monitorSymbol(std::string_view name) {
    if (OSymbol::has(name)) return std::string(name);
    static const std::pair<std::string_view, std::string_view> nearest[] = {
        {"laptopcomputer", "display"},
        {"memorychip.fill", "memorychip"},
        {"thermometer.medium", "thermometer"},
        {"sensor.tag.radiowaves.forward", "thermometer"},
        {"gauge.with.dots.needle.67percent", "gauge.with.needle"},
        {"list.bullet.rectangle", "app.fill"},
        {"cpu.fill", "cpu"},
        {"arrow.up.arrow.down", "arrow.triangle.2.circlepath"},
        {"internaldrive", "externaldrive.fill"},
        {"globe", "network"},
        {"cable.connector", "network"},
        {"lock.shield", "lock.shield.fill"},
        {"antenna.radiowaves.left.and.right", "wifi"},
    };
    for (const auto& [from, to] : nearest)
        if (from == name) return std::string(to);
    return std::string(name);
}

QWidget* monitorCardHeader(std::string_view symbol, const QString& title, const ODynColors& colors, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new OIconTile(monitorSymbol(symbol), colors, {.size = 28, .flat = true}, w));
    auto* label = new FeatureLabel(title.toUpper(), tracked(OFont::captionEmphasis.font(), 0.6), OColor::textSecondary, w);
    label->setObjectName(QStringLiteral("cardTitle"));
    row->addWidget(label);
    row->addStretch(1);
    return w;
}

MonitorCard::MonitorCard(std::string_view icon, const QString& title, const ODynColors& colors, QWidget* parent)
    : OCard({.padding = 16, .elevated = false}, nullptr, parent) {
    auto* inner = new QWidget;
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    body_ = new QVBoxLayout(inner);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(12);
    header_ = monitorCardHeader(icon, title, colors, inner);
    body_->addWidget(header_);
    setContent(inner);
}

QWidget* plainCard(QVBoxLayout*& body, int spacing, QWidget* parent) {
    auto* inner = new QWidget;
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    body = new QVBoxLayout(inner);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(spacing);
    return new OCard({.padding = 16, .elevated = false}, inner, parent);
}

// ---- RowsView --------------------------------------------------------------------------------

RowsView::RowsView(Style style, int spacing, QWidget* parent) : QWidget(parent), style_(style), spacing_(spacing) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

std::vector<RowsView::Row> RowsView::fromStats(const std::vector<StatRowData>& rows) {
    std::vector<Row> out;
    for (const auto& r : rows) out.push_back({r.label, r.value, r.valueColor, {}});
    return out;
}

std::vector<RowsView::Row> RowsView::fromNet(const std::vector<NetRowData>& rows) {
    std::vector<Row> out;
    for (const auto& r : rows) {
        Row row{r.label, r.value, OColor::textPrimary, r.dot};
        row.latency = r.kind == NetRowData::Kind::latency;
        row.placeholder = r.placeholder;
        if (r.kind == NetRowData::Kind::signal) row.bars = r.barsLit;
        row.note = r.kind == NetRowData::Kind::note;
        out.push_back(row);
    }
    return out;
}

double RowsView::rowHeight() const { return style_ == Style::process ? 20 : 18; }

bool operator==(const RowsView::Row& a, const RowsView::Row& b) {
    return a.label == b.label && a.value == b.value && a.valueColor == b.valueColor && a.dot == b.dot && a.badge == b.badge &&
           a.latency == b.latency && a.placeholder == b.placeholder && a.bars == b.bars && a.note == b.note;
}

void RowsView::setRows(std::vector<Row> rows) {
    if (rows == rows_) return; // an unchanged card is not painted again
    const bool resized = rows.size() != rows_.size();
    rows_ = std::move(rows);
    if (resized) {
        setFixedHeight(sizeHint().height());
        updateGeometry();
    }
    update();
}

QSize RowsView::sizeHint() const {
    const auto n = static_cast<int>(rows_.size());
    const int h = n == 0 ? 0 : static_cast<int>(std::ceil(n * rowHeight() + (n - 1) * spacing_));
    return {200, h};
}

QSize RowsView::minimumSizeHint() const { return {80, sizeHint().height()}; }

void RowsView::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width(), rh = rowHeight();
    const QFont caption = OFont::caption.font();
    const QFont mono = OFont::mono.font();
    double y = 0;
    for (const auto& r : rows_) {
        const QRectF line(0, y, w, rh);
        y += rh + spacing_;
        if (r.note) {
            OText::line(p, line, r.label, caption, OColor::textTertiary.resolve(dark));
            continue;
        }
        if (style_ == Style::process) {
            const double valueW = OText::width(r.value, mono) + 4;
            middleLine(p, QRectF(0, line.y(), std::max(0.0, w - valueW - 12), rh), r.label, OFont::body.font(),
                       OColor::textPrimary.resolve(dark), Qt::AlignLeft);
            OText::line(p, line, r.value, mono, r.valueColor.resolve(dark), Qt::AlignRight | Qt::AlignVCenter);
            continue;
        }
        double x = 0;
        if (style_ == Style::breakdown) {
            p.setPen(Qt::NoPen);
            p.setBrush(r.dot.resolve(dark));
            p.drawEllipse(QRectF(0, line.center().y() - 3.5, 7, 7));
            x = 15;
        }
        const double labelW = std::min(OText::width(r.label, caption) + 1, w * 0.6);
        OText::line(p, QRectF(x, line.y(), labelW, rh), r.label, caption, OColor::textSecondary.resolve(dark));
        const double valueLeft = x + labelW + 8;
        const QRectF valueRect(valueLeft, line.y(), std::max(0.0, w - valueLeft), rh);
        if (r.badge) {
            drawBadge(p, valueRect, r.value, r.valueColor.resolve(dark));
            continue;
        }
        const bool emphasis = style_ == Style::info && !r.latency && r.bars < 0;
        const QFont valueFont = emphasis ? OFont::bodyEmphasis.font() : mono;
        const QColor valueColor = r.placeholder ? OColor::textTertiary.resolve(dark) : r.valueColor.resolve(dark);
        double right = w;
        if (r.latency || r.bars >= 0) {
            const double tw = OText::width(r.value, valueFont) + 2;
            OText::line(p, QRectF(w - tw, line.y(), tw, rh), r.value, valueFont, valueColor, Qt::AlignRight | Qt::AlignVCenter);
            right = w - tw - 6;
        }
        if (r.latency && !r.placeholder) {
            p.setPen(Qt::NoPen);
            p.setBrush(r.dot.resolve(dark));
            p.drawEllipse(QRectF(right + 1 - 7, line.center().y() - 3.5, 7, 7));
            continue;
        }
        if (r.bars >= 0) {
            // Four bars 3 pt wide, 6/9/12/15 pt high, 2 pt apart, bottom-aligned.
            double bx = right - (4 * 3 + 3 * 2);
            const double base = line.center().y() + 7.5;
            for (int i = 0; i < 4; ++i) {
                const double h = 3.0 * i + 6;
                const QColor c = (i < r.bars ? OColor::success : OColor::surfaceAlt).resolve(dark);
                p.fillPath(OPaint::continuousRect(QRectF(bx, base - h, 3, h), 1), c);
                bx += 5;
            }
            continue;
        }
        if (r.latency) continue;
        middleLine(p, valueRect, r.value, valueFont, valueColor, Qt::AlignRight);
    }
}

// ---- PulseDot --------------------------------------------------------------------------------

PulseDot::PulseDot(ODynColor color, double size, QWidget* parent) : QWidget(parent), color_(color), size_(size) {
    // Room for the ring at its widest (2.6 times the dot).
    const int side = static_cast<int>(std::ceil(size * 2.6 + 4));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &PulseDot::step);
}

namespace {
constexpr double fadedEased = 1 - 0.03 / 0.55; // ring opacity 0.03
// Each step moves the ring by the first step's distance divided by its opacity at the step's
// start (the opacity falls as 1 - eased), so distance times opacity stays the same.
constexpr std::array<double, PulseDot::ringFrames> ringEased = [] {
    std::array<double, PulseDot::ringFrames> out{};
    double e = 0;
    for (double& v : out) {
        v = e;
        e += PulseDot::easedStep / (1 - e);
    }
    return out;
}();
static_assert(ringEased.back() < fadedEased && ringEased.back() + PulseDot::easedStep / (1 - ringEased.back()) >= fadedEased,
              "ringFrames is the number of steps before the ring has faded");
double eased(double phase) { return OAnimation::easeOut(1).value(phase); }
} // namespace

double PulseDot::frameEased(int k) {
    if (k >= ringFrames) return fadedEased;
    return ringEased[static_cast<std::size_t>(std::max(k, 0))];
}

double PulseDot::drawnEased(int k) {
    if (k >= ringFrames) return fadedEased;
    k = std::max(k, 0);
    return (frameEased(k) + frameEased(k + 1)) / 2;
}

double PulseDot::frameStart(int k) {
    k = std::clamp(k, 0, ringFrames);
    static const std::array<double, ringFrames + 1> starts = [] {
        std::array<double, ringFrames + 1> out{};
        for (int i = 0; i <= ringFrames; ++i) {
            // The eased value rises steadily: its inverse by halving.
            double lo = 0, hi = 1;
            for (int n = 0; n < 50; ++n) {
                const double mid = (lo + hi) / 2;
                (eased(mid) < frameEased(i) ? lo : hi) = mid;
            }
            out[static_cast<std::size_t>(i)] = hi;
        }
        return out;
    }();
    return starts[static_cast<std::size_t>(k)];
}

int PulseDot::frameAt(double phase) {
    if (!(phase >= 0)) return 0;
    if (phase >= 1) return ringFrames;
    int k = 0;
    while (k < ringFrames && phase >= frameStart(k + 1)) ++k;
    return k;
}

bool PulseDot::ringShows(double phase) { return frameAt(phase) < ringFrames; }

int PulseDot::nextFrameMs(double phase) {
    if (!(phase >= 0 && phase < 1)) return static_cast<int>(std::ceil(frameStart(1) * OLiveDot::period * 1000));
    const int k = frameAt(phase);
    const double next = k < ringFrames ? frameStart(k + 1) : 1.0;
    // Rounded up, so the frame found on waking is the next one.
    return std::max(1, static_cast<int>(std::ceil((next - phase) * OLiveDot::period * 1000)) + 1);
}

QRectF PulseDot::frameRect(int k, QPointF centre, double size) {
    // The ring's radius and half its pen, with a pixel of antialiasing on each side.
    const double r = k < ringFrames ? size / 2 * OLiveDot::ringScaleAt(drawnEased(k)) + 0.75 + 1 : size / 2 + 1;
    return {centre.x() - r, centre.y() - r, 2 * r, 2 * r};
}

double PulseDot::phaseNow() const { return std::fmod(std::max(0.0, OFrameClock::now() - start_) / OLiveDot::period, 1.0); }

void PulseDot::step() {
    // Covered by other windows or minimised: nothing is drawn, and the timer only looks once a
    // second whether the window is back.
    if (const QWindow* handle = window()->windowHandle(); handle && !handle->isExposed()) {
        timer_->start(idleMs);
        return;
    }
    const double phase = phaseNow();
    const int k = frameAt(phase);
    if (k != shownFrame_) {
        const QPointF centre = QRectF(rect()).center();
        QRectF dirty = frameRect(k, centre, size_);
        if (shownFrame_ >= 0) dirty |= frameRect(shownFrame_, centre, size_);
        shownFrame_ = k;
        // Painted now, on the timer's own wake-up, rather than through a posted update request.
        repaint(dirty.toAlignedRect());
    }
    timer_->start(nextFrameMs(phase));
}

bool PulseDot::pulsing() const { return timer_->isActive(); }

void PulseDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    canvas_ = AppBackground::canvasBeneath(this);
    setAttribute(Qt::WA_OpaquePaintEvent, !canvas_.isNull());
    start_ = OFrameClock::now();
    shownFrame_ = -1;
    if (!OMotion::reduceMotion()) timer_->start(0);
}

void PulseDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
}

const QImage& PulseDot::frame(int k, bool dark, qreal dpr) {
    FramesFor now{dark, dpr, size(), {}, {}};
    if (canvas_) {
        now.onCanvas = QRect(mapTo(canvas_, QPoint(0, 0)), canvas_->size());
        now.glows = {OColor::ring(2).resolve(dark).rgba(), OColor::ring(0).resolve(dark).rgba()};
    }
    if (frames_.empty() || !(framesFor_ == now)) {
        frames_.assign(ringFrames + 1, QImage());
        framesFor_ = now;
    }
    const auto i = static_cast<std::size_t>(std::clamp(k, 0, ringFrames));
    QImage& img = frames_[i];
    if (!img.isNull()) return img;
    img = QImage(size() * dpr, canvas_ ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    const QColor c = color_.resolve(dark);
    QPainter p(&img);
    if (canvas_) {
        // The part of the canvas the dot covers, drawn as its owner draws the whole.
        p.translate(-now.onCanvas.topLeft());
        AppBackground::paint(p, QRectF(QPointF(0, 0), QSizeF(now.onCanvas.size())), dark);
        p.resetTransform();
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    if (k < ringFrames) {
        const double e = drawnEased(k);
        const double r = size_ / 2 * OLiveDot::ringScaleAt(e);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(OPaint::withAlpha(c, c.alphaF() * OLiveDot::ringOpacityAt(e)), 1.5));
        p.drawEllipse(centre, r, r);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(centre, size_ / 2, size_ / 2);
    return img;
}

void PulseDot::paintEvent(QPaintEvent* event) {
    const bool dark = OAppearance::isDark(this);
    const int k = timer_->isActive() && shownFrame_ >= 0 ? shownFrame_ : ringFrames;
    if (canvas_ && copyIntoWindow(event->region(), k, dark)) return;
    QPainter p(this);
    p.drawImage(QPointF(0, 0), frame(k, dark, OPaint::targetRatio(p)));
}

bool PulseDot::copyIntoWindow(const QRegion& region, int k, bool dark) {
    // A pulse frame is a few hundred opaque pixels: copied into the image the window is being
    // painted into, without a painter, whose set-up costs more than the copy. Only while the
    // window paints itself (not a grab rendered elsewhere, no effect) at one pixel a device pixel.
    QPoint offset;
    QImage* target = windowImage(backingStore(), redirected(&offset), sharedPainter() || graphicsEffect());
    if (!target) return false;
    const QImage& f = frame(k, dark, 1);
    if (f.format() != QImage::Format_RGB32 || f.size() != size()) return false;
    // Where this widget's painter would draw: the redirection's offset taken back.
    const QPoint at = -offset;
    const QRect bounds = target->rect().translated(-at) & rect();
    for (const QRect& r : region) {
        const QRect c = r & bounds;
        for (int y = c.top(); y <= c.bottom(); ++y)
            std::memcpy(target->scanLine(y + at.y()) + 4 * (c.left() + at.x()), f.constScanLine(y) + 4 * c.left(),
                        4 * static_cast<std::size_t>(c.width()));
    }
    return true;
}

// ---- LiveRing --------------------------------------------------------------------------------

namespace {
// Room around the ring for the half of the stroke outside it and the arc's glow.
double ringMargin(double lineWidth) { return std::ceil(lineWidth / 2 + 8); }
} // namespace

LiveRing::LiveRing(Options options, QWidget* parent) : QWidget(parent), size_(options.size), lineWidth_(options.lineWidth) {
    const int side = static_cast<int>(size_ + 2 * ringMargin(lineWidth_));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void LiveRing::set(double progress, const ODynColors& colors, std::vector<Line> lines) {
    const auto sameLines = [&] {
        if (lines.size() != lines_.size()) return false;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text != lines_[i].text || lines[i].font != lines_[i].font || !(lines[i].color == lines_[i].color))
                return false;
        return true;
    };
    // A change below a thousandth of a turn moves the arc by less than a pixel: not painted again.
    const bool same = sameLines();
    if (std::abs(oUnit(progress) - progress_) < 1e-3 && OColor::orGradient(colors) == colors_ && same) return;
    progress_ = oUnit(progress);
    colors_ = OColor::orGradient(colors);
    if (!same) fitted_.clear();
    lines_ = std::move(lines);
    update();
}

QSize LiveRing::sizeHint() const {
    const int side = static_cast<int>(size_ + 2 * ringMargin(lineWidth_));
    return {side, side};
}

void LiveRing::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double m = ringMargin(lineWidth_);
    const QList<QColor> colors = oResolve(colors_, dark);
    const qreal dpr = OPaint::targetRatio(p);
    if (base_.size() != size() * dpr || base_.devicePixelRatio() != dpr || baseDark_ != dark || baseColors_ != colors) {
        base_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        base_.setDevicePixelRatio(dpr);
        base_.fill(Qt::transparent);
        QPainter bp(&base_);
        bp.translate(m, m);
        ORingGauge::paintBase(bp, QRectF(0, 0, size_, size_), colors, lineWidth_, dark);
        baseDark_ = dark;
        baseColors_ = colors;
    }
    p.drawImage(QPointF(0, 0), base_);
    p.translate(m, m);
    const QRectF r(0, 0, size_, size_);
    ORingGauge::paintFrame(p, r, ORingGauge::Frame{progress_, false, 0}, colors, lineWidth_, dark);
    // Centre lines, stacked and centred, each within the ring's inner width.
    const double inner = size_ - 2 * lineWidth_ - 8;
    if (fitted_.size() != lines_.size()) {
        fitted_.clear();
        for (const auto& l : lines_) {
            QFont f = l.font;
            if (l.shrink) {
                const double tw = OText::width(l.text, f);
                if (tw > inner && tw > 0) f.setPointSizeF(std::max(f.pointSizeF() * 0.5, f.pointSizeF() * inner / tw));
            }
            fitted_.push_back(f);
        }
    }
    const auto& fonts = fitted_;
    double total = 0;
    for (const auto& f : fonts) total += OText::height(f);
    double y = (size_ - total) / 2;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const double h = OText::height(fonts[i]);
        OText::line(p, QRectF((size_ - inner) / 2, y, inner, h), lines_[i].text, fonts[i], lines_[i].color.resolve(dark),
                    Qt::AlignCenter);
        y += h;
    }
}

// ---- MonitorChart ----------------------------------------------------------------------------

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
    framed_ = shown;
    fromSize_ = size();
    start_ = OFrameClock::now();
    morphing_ = true;
    // Each point moves in a straight line, and so does each control point of the curve: no
    // drawing on the way reaches above the higher of the first and the last. Of two lengths,
    // the shorter drawing's newest point stands for the points it lacks, as they move
    // (ChartMorph::between).
    QList<QPointF> first = from_, last = ChartMorph::points(values_, size());
    while (first.size() < last.size()) first.push_back(first.back());
    while (last.size() < first.size()) last.push_back(last.back());
    morphTop_ = std::min(inkTop(&first), inkTop(&last));
    // The morph begins with the drawing shown: the frames paint from here.
    ChartFrames::instance().add(this);
}

double MonitorChart::inkTop(const QList<QPointF>* pts) const {
    const OLineChart::Options options{.fill = options_.fill, .dot = options_.dot, .lineWidth = options_.lineWidth};
    const qreal dpr = devicePixelRatioF();
    return pts ? OLineChart::pointsInkTop(size(), *pts, options, dpr) : OLineChart::inkTop(size(), values_, options, dpr);
}

void MonitorChart::updateFrom(double top) {
    // The read-out follows the values wherever it stands.
    if (hoverFraction_ && hover_ && values_.size() >= 2) return update();
    const int from = static_cast<int>(std::clamp(std::floor(std::min(paintedTop_, top)), 0.0, static_cast<double>(height())));
    if (from < height()) update(0, from, width(), height() - from);
}

QList<QPointF> MonitorChart::shownPoints() const {
    const QList<QPointF> to = ChartMorph::points(values_, size());
    if (!morphing_ || fromSize_ != size()) return to;
    return ChartMorph::between(from_, to, ChartMorph::progress(start_, OFrameClock::now()));
}

bool MonitorChart::framesScheduled() const { return ChartFrames::instance().has(this) && ChartFrames::instance().running(); }

bool MonitorChart::onScreen() const {
    if (!isVisible()) return false;
    const QWidget* top = window();
    const QWindow* handle = top->windowHandle();
    return handle && handle->isExposed() && !(top->windowState() & Qt::WindowMinimized);
}

bool MonitorChart::frame() {
    if (!morphing_) return false;
    if (!onScreen() || fromSize_ != size() || ChartMorph::progress(start_, OFrameClock::now()) >= 1) {
        // Ended, or out of sight: the new series as it stands, drawn when the chart is seen.
        morphing_ = false;
        cacheValid_ = false;
        updateFrom(inkTop(nullptr));
        return false;
    }
    // A frame in which no point moves a quarter of a pixel looks like the last one.
    QList<QPointF> pts = shownPoints();
    if (ChartMorph::moved(framed_, pts) * devicePixelRatioF() < 0.25) return true;
    framed_ = std::move(pts);
    cacheValid_ = false;
    updateFrom(morphTop_);
    return true;
}

void MonitorChart::endMorph() {
    ChartFrames::instance().remove(this);
    morphing_ = false;
    cacheValid_ = false;
    updateFrom(inkTop(nullptr));
}

void MonitorChart::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    endMorph();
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

int MonitorChart::compose(QImage& layer, int from, bool onSurface, bool layAbove, const QList<QColor>& colors, bool dark) {
    const qreal dpr = layer.devicePixelRatio();
    const int pw = layer.width(), ph = layer.height();
    // Only the rows the last drawing reached differ from what lies under it, the guides
    // or nothing: those are laid again, the guides copied rather than blended.
    const OLineChart::Options options{.fill = options_.fill, .dot = options_.dot, .lineWidth = options_.lineWidth};
    // Mid-morph the points on their way; settled, the series itself (drawn dense where it is).
    const QList<QPointF> pts = morphing_ ? shownPoints() : QList<QPointF>{};
    const bool morph = pts.size() >= 2;
    const double ink = morph ? OLineChart::pointsInkTop(size(), pts, options, dpr) : OLineChart::inkTop(size(), values_, options, dpr);
    paintedTop_ = ink;
    const int inkFrom = static_cast<int>(std::clamp(std::floor(ink * dpr), 0.0, static_cast<double>(ph)));
    // Over the surface the guides' rows above that were blended already: the new drawing
    // must find them unblended where it reaches.
    from = std::clamp(onSurface ? std::min(from, inkFrom) : from, 0, ph);
    const auto rowBytes = static_cast<std::size_t>(layer.bytesPerLine());
    const auto bytes = rowBytes * static_cast<std::size_t>(ph - from);
    uchar* const into = layer.bits() + rowBytes * static_cast<std::size_t>(from);
    // On the surface, the chart's layer is composed over the surface where the guides are
    // clear (what blending it there would give), and over the guides alone where they
    // show, then over the surface, as the guides' rows and the newest value's dot (drawn
    // through the painter) were before.
    QRect dot;
    if (onSurface) {
        // Above the drawing the rows are the guides over the surface, or the surface alone.
        if (layAbove)
            for (int r = 0; r < from; ++r) {
                auto* line = reinterpret_cast<std::uint32_t*>(layer.scanLine(r));
                if (guideRows_[static_cast<std::size_t>(r)])
                    std::memcpy(line, base_.constScanLine(r), static_cast<std::size_t>(pw) * 4);
                else
                    std::fill(line, line + pw, under_[static_cast<std::size_t>(r)]);
            }
        for (int r = from; r < ph; ++r) {
            auto* line = reinterpret_cast<std::uint32_t*>(layer.scanLine(r));
            if (guideRows_[static_cast<std::size_t>(r)])
                std::memcpy(line, guides_.constScanLine(r), static_cast<std::size_t>(pw) * 4);
            else
                std::fill(line, line + pw, under_[static_cast<std::size_t>(r)]);
        }
        if (options_.dot && (morph || values_.size() >= 2)) {
            const double last = morph ? pts.back().y()
                                      : StreamLine::points({values_[values_.size() - 2], values_.back()}, size()).back().y();
            const double reach = 1.5 * options_.lineWidth + OBlur::reach(4) + 3;
            dot = QRect(QPoint(static_cast<int>(std::floor(width() - reach)), static_cast<int>(std::floor(last - reach))),
                        QPoint(pw - 1, static_cast<int>(std::ceil(last + reach))))
                      .intersected(QRect(0, from, pw, ph - from));
            for (int r = dot.top(); r <= dot.bottom(); ++r)
                if (!guideRows_[static_cast<std::size_t>(r)])
                    std::memset(layer.scanLine(r) + dot.left() * 4, 0, static_cast<std::size_t>(dot.width()) * 4);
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
            auto* c = reinterpret_cast<std::uint32_t*>(layer.scanLine(r));
            const std::uint32_t u = under_[static_cast<std::size_t>(r)];
            for (int x = guide ? 0 : dot.left(), end = guide ? pw : dot.right() + 1; x < end; ++x)
                c[x] = premultiplied::over(c[x], u);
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
    const bool below = region.rectCount() == 1 && rows.left() == 0 && rows.width() == width() && rows.bottom() == height() - 1;
    if (!card || !target || !(whole || below)) return false;
    const QImage::Format format = target->format();
    // Where this widget's painter would draw: the redirection's offset taken back.
    const QRect at = rect().translated(-offset);
    if (devicePixelRatioF() != 1 || !target->rect().contains(at)) return false;
    prepareGuides(colors, dark, 1);
    prepareUnder(*card, format);
    ++directPaints_;
    const auto rowBytes = static_cast<std::size_t>(at.width()) * 4;
    const int ph = at.height();
    if (cacheValid_ && cacheOpaque_ && cacheDark_ == dark && cache_.size() == size() && cache_.devicePixelRatio() == 1) {
        // Drawn already for these values (the hover shown, say): copied.
        for (int r = rows.top(); r <= rows.bottom(); ++r)
            std::memcpy(target->scanLine(at.top() + r) + 4 * at.left(), cache_.constScanLine(r), rowBytes);
        return true;
    }
    // The window's rows where the chart lies, seen as the premultiplied layer the cache would
    // be (the window's opaque pixels are the same bits in either format). Kept while they stay
    // where they are, with the painter set-up that comes with an image.
    uchar* const first = target->scanLine(at.top()) + 4 * at.left();
    if (window_.constBits() != first || window_.size() != at.size() || window_.bytesPerLine() != target->bytesPerLine())
        window_ = QImage(first, at.width(), at.height(), target->bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    if (whole) {
        compose(window_, ph, true, true, colors, dark);
        return true;
    }
    // The rows from `rows.top()` down: above them the window holds the last drawing's surface
    // and guides, which this drawing does not reach either.
    const QList<QPointF> pts = morphing_ ? shownPoints() : QList<QPointF>{};
    if (std::max(0.0, std::floor(inkTop(pts.size() >= 2 ? &pts : nullptr))) < rows.top()) {
        update(); // a drawing above the rows asked for: all of it again
        return false;
    }
    compose(window_, rows.top(), true, false, colors, dark);
    return true;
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
        drawnFrom_ = compose(cache_, drawnFrom_, onSurface, false, colors, dark);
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

// ---- ChartFrames -----------------------------------------------------------------------------

ChartFrames::ChartFrames() {
    timer_.setTimerType(Qt::CoarseTimer);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &ChartFrames::tick);
}

ChartFrames& ChartFrames::instance() {
    static ChartFrames* frames = new ChartFrames; // lives as long as the GUI thread's widgets
    return *frames;
}

void ChartFrames::add(MonitorChart* chart) {
    if (!has(chart)) charts_.push_back(chart);
    if (!timer_.isActive()) timer_.start();
}

void ChartFrames::remove(MonitorChart* chart) {
    std::erase(charts_, chart);
    if (charts_.empty()) timer_.stop();
}

bool ChartFrames::has(const MonitorChart* chart) const { return std::find(charts_.begin(), charts_.end(), chart) != charts_.end(); }

void ChartFrames::tick() {
    // A chart whose morph ended (or went out of sight) leaves; the last one stops the timer.
    std::erase_if(charts_, [](MonitorChart* chart) { return !chart->frame(); });
    if (charts_.empty()) timer_.stop();
}

// ---- Segmented -------------------------------------------------------------------------------

Segmented::Segmented(std::vector<Segment> segments, int current, std::function<void(int)> onChoose, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), current_(current), onChoose_(std::move(onChoose)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void Segmented::setStretch(bool on) {
    stretch_ = on;
    setMinimumSize(sizeHint());
    setMaximumSize(on ? QWIDGETSIZE_MAX : sizeHint().width(), sizeHint().height());
    setSizePolicy(on ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    update();
}

std::vector<double> Segmented::segmentWidths() const {
    std::vector<double> out;
    if (stretch_ && !segments_.empty()) {
        const double each = std::max(0.0, width() - 4.0) / static_cast<double>(segments_.size());
        out.assign(segments_.size(), each);
        return out;
    }
    const QFont font = OFont::captionEmphasis.font();
    for (const auto& s : segments_) out.push_back(s.glyph.empty() ? OText::width(s.text, font) + 24 : 30);
    return out;
}

std::vector<QRectF> Segmented::segmentRects() const {
    std::vector<QRectF> out;
    double x = 2;
    for (double w : segmentWidths()) {
        out.emplace_back(x, 2, w, height() - 4);
        x += w;
    }
    return out;
}

QSize Segmented::sizeHint() const {
    double w = 4;
    const QFont font = OFont::captionEmphasis.font();
    for (const auto& s : segments_) w += s.glyph.empty() ? OText::width(s.text, font) + 24 : 30;
    return {static_cast<int>(std::ceil(w)), 26};
}

void Segmented::setCurrent(int index) {
    if (index == current_) return;
    current_ = index;
    update();
}

void Segmented::choose(int index) {
    if (index < 0 || index >= count()) return;
    setCurrent(index);
    if (onChoose_) onChoose_(index);
}

void Segmented::mousePressEvent(QMouseEvent* e) {
    const auto rects = segmentRects();
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(e->position())) {
            choose(static_cast<int>(i));
            return;
        }
}

void Segmented::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillPath(OPaint::continuousRect(all, 8), OColor::surfaceAlt.opacity(0.8).resolve(dark));
    const auto rects = segmentRects();
    const QFont font = OFont::captionEmphasis.font();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const bool on = static_cast<int>(i) == current_;
        const QRectF r = rects[i];
        if (on) {
            const QPainterPath chip = OPaint::continuousRect(r, 6);
            p.fillPath(chip, OColor::surface.resolve(dark));
            OPaint::strokeInside(p, r, 6, OColor::border.resolve(dark), 1);
        }
        const QColor c = (on ? OColor::textPrimary : OColor::textSecondary).resolve(dark);
        const auto& s = segments_[i];
        if (s.glyph.empty()) {
            OText::line(p, r, s.text, font, c, Qt::AlignCenter);
            continue;
        }
        // Small drawn glyphs: three bars, four rings, a 3 × 3 grid.
        const QPointF o = r.center() - QPointF(6, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        if (s.glyph == "bars") {
            const double hs[] = {7, 12, 9};
            for (int k = 0; k < 3; ++k) p.drawRoundedRect(QRectF(o.x() + k * 4.5, o.y() + 12 - hs[k], 3, hs[k]), 1, 1);
        } else if (s.glyph == "rings") {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(c, 1.3));
            for (int k = 0; k < 4; ++k) p.drawEllipse(QRectF(o.x() + (k % 2) * 7, o.y() + (k / 2) * 7, 5, 5));
        } else {
            for (int k = 0; k < 9; ++k) {
                p.setOpacity(0.45 + 0.55 * ((k * 5) % 9) / 8.0);
                p.drawRoundedRect(QRectF(o.x() + (k % 3) * 4.3, o.y() + (k / 3) * 4.3, 3.4, 3.4), 0.8, 0.8);
            }
            p.setOpacity(1);
        }
    }
}

// ---- AdaptiveGridLayout ----------------------------------------------------------------------

AdaptiveGridLayout::AdaptiveGridLayout(Options options, QWidget* parent)
    : QLayout(parent), minWidth_(options.minWidth), spacing_(options.spacing) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout() {
    for (auto* item : items_) delete item;
}

int AdaptiveGridLayout::columnsFor(int width, int minWidth, int spacing, int items) {
    const int fit = minWidth <= 0 ? 1 : std::max(1, (width + spacing) / (minWidth + spacing));
    return std::clamp(items, 1, fit);
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    auto* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

QSize AdaptiveGridLayout::sizeHint() const { return {minWidth_, heightForWidth(minWidth_)}; }
QSize AdaptiveGridLayout::minimumSize() const { return {minWidth_, heightForWidth(minWidth_)}; }

int AdaptiveGridLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int AdaptiveGridLayout::doLayout(const QRect& rect, bool apply) const {
    std::vector<QLayoutItem*> shown;
    for (auto* item : items_)
        if (!item->isEmpty()) shown.push_back(item);
    if (shown.empty()) return 0;
    const int cols = columnsFor(rect.width(), minWidth_, spacing_, static_cast<int>(shown.size()));
    const double colW = (rect.width() - spacing_ * (cols - 1)) / static_cast<double>(cols);
    int y = rect.y();
    for (std::size_t start = 0; start < shown.size(); start += static_cast<std::size_t>(cols)) {
        int rowH = 0;
        const std::size_t end = std::min(shown.size(), start + static_cast<std::size_t>(cols));
        const int cw = static_cast<int>(std::floor(colW));
        for (std::size_t i = start; i < end; ++i) {
            auto* item = shown[i];
            rowH = std::max(rowH, item->hasHeightForWidth() ? item->heightForWidth(cw) : item->sizeHint().height());
        }
        for (std::size_t i = start; apply && i < end; ++i) {
            const int x = rect.x() + static_cast<int>(std::lround((colW + spacing_) * static_cast<double>(i - start)));
            shown[i]->setGeometry(QRect(x, y, cw, rowH));
        }
        y += rowH + spacing_;
    }
    return y - spacing_ - rect.y();
}

} // namespace ovra
