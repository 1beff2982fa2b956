/*
 * Draws a row of segments and chooses one on a mouse press. segmentWidths measures them,
 * segmentRects lays them end to end inside a margin of 2, and both painting and hit-testing work
 * from those rectangles. A press goes through choose, which moves the highlight and then calls the
 * callback; setCurrent moves the highlight alone.
 */
#include "features/monitor/Segmented.h"

#include "design/paint/OPaint.h"
#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovra {

Segmented::Segmented(std::vector<Segment> segments, int current, std::function<void(int)> onChoose, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), current_(current), onChoose_(std::move(onChoose)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void Segmented::setStretch(bool on) {
    stretch_ = on;
    // The constructor fixed both limits to the hint. Stretching lifts only the maximum width: the
    // natural width stays the minimum and the height stays fixed.
    setMinimumSize(sizeHint());
    setMaximumSize(on ? QWIDGETSIZE_MAX : sizeHint().width(), sizeHint().height());
    setSizePolicy(on ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    update();
}

std::vector<double> Segmented::segmentWidths() const {
    std::vector<double> out;
    if (stretch_ && !segments_.empty()) {
        // The 4 is the margin on both sides: a width of 304 with three segments gives 100 each.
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
    // The same widths as in segmentWidths without stretch, plus the margins. The two must change
    // together, or the segments would no longer fill the widget exactly.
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
    // Also called when the segment was already the current one, since only setCurrent returns
    // early for that.
    if (onChoose_) onChoose_(index);
}

void Segmented::mousePressEvent(QMouseEvent* e) {
    const auto rects = segmentRects();
    // A press in the margin hits no rectangle and does nothing. QRectF::contains counts the edges,
    // so on a shared edge the earlier segment wins.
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
            // The bars stand on the bottom of a 12 × 12 box: the one 7 high starts 5 down.
            for (int k = 0; k < 3; ++k) p.drawRoundedRect(QRectF(o.x() + k * 4.5, o.y() + 12 - hs[k], 3, hs[k]), 1, 1);
        } else if (s.glyph == "rings") {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(c, 1.3));
            for (int k = 0; k < 4; ++k) p.drawEllipse(QRectF(o.x() + (k % 2) * 7, o.y() + (k / 2) * 7, 5, 5));
        } else {
            for (int k = 0; k < 9; ++k) {
                // (k * 5) % 9 takes each value from 0 to 8 once, so the nine cells get nine
                // different opacities, from 0.45 (k = 0) to 1 (k = 7).
                p.setOpacity(0.45 + 0.55 * ((k * 5) % 9) / 8.0);
                p.drawRoundedRect(QRectF(o.x() + (k % 3) * 4.3, o.y() + (k / 3) * 4.3, 3.4, 3.4), 0.8, 0.8);
            }
            // The painter is shared with the segments still to come, which would otherwise be
            // drawn at the last cell's opacity.
            p.setOpacity(1);
        }
    }
}

} // namespace ovra
