/*
 * Draws a ring gauge with centred text lines. set stores new values and asks for a repaint only if
 * something visible changed; paintEvent then draws a cached image of the still layers, the arc at
 * the current progress and the text on top. Two caches save work: base_ is rebuilt when size,
 * pixel ratio, appearance or colours change, and fitted_ when the lines do.
 */
#include "features/monitor/LiveRing.h"

#include "design/charts/ORingGauge.h"
#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {
// Room around the ring for the half of the stroke outside it and the arc's glow.
double ringMargin(double lineWidth) { return std::ceil(lineWidth / 2 + 8); }
} // namespace

LiveRing::LiveRing(Options options, QWidget* parent) : QWidget(parent), size_(options.size), lineWidth_(options.lineWidth) {
    // With size 96 and line width 9 the margin is ceil(4.5 + 8) = 13, so the widget is 122 on a
    // side.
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
    // The comparison is with the progress last accepted, which an early return leaves alone. Slow
    // drift therefore adds up until it passes the threshold and is painted.
    if (std::abs(oUnit(progress) - progress_) < 1e-3 && OColor::orGradient(colors) == colors_ && same) return;
    progress_ = oUnit(progress);
    colors_ = OColor::orGradient(colors);
    // An empty list makes the next paint measure the fonts again. It must follow the comparison
    // above, which reads the old lines before they are replaced.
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
    // The first paint also comes through here, as a null image has no size. Diameter and line
    // width need no check because they are fixed at construction.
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
    // From here on the origin is the corner of the ring's own square, inside the margin.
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
                // The second test prevents a division by zero when a very small ring makes the
                // inner width negative. With 70 available, a 14 pt text 100 wide shrinks to 9.8
                // pt; one 200 wide would need 4.9 but stops at 7.
                if (tw > inner && tw > 0) f.setPointSizeF(std::max(f.pointSizeF() * 0.5, f.pointSizeF() * inner / tw));
            }
            fitted_.push_back(f);
        }
    }
    const auto& fonts = fitted_;
    double total = 0;
    for (const auto& f : fonts) total += OText::height(f);
    // Line heights of 20 and 12 in a ring of 96 start at (96 - 32) / 2 = 32, and the second line
    // at 52.
    double y = (size_ - total) / 2;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const double h = OText::height(fonts[i]);
        OText::line(p, QRectF((size_ - inner) / 2, y, inner, h), lines_[i].text, fonts[i], lines_[i].color.resolve(dark),
                    Qt::AlignCenter);
        y += h;
    }
}

} // namespace ovra
