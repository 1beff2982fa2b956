/*
 * Paints one overview card by hand: a tinted rounded box, a header line and rows that are bars,
 * plain values or badges. The card's data sets the fixed height, and painting steps down by the
 * same constants, so sizeHint() and paintEvent() have to change together. A bar's length is asked
 * for at every paint, from the motion state if there is one, while the texts come straight from
 * the card. Replacing the card through setCard() keeps the widget and its motion pointer.
 */
#include "features/menubar/OverviewCardView.h"

#include "design/motion/OFrameClock.h"
#include "design/paint/OPaint.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/menubar/GlyphSymbols.h"
#include "features/menubar/PanelBuilders.h"
#include "features/menubar/PanelMotion.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ovra {

using namespace PanelData;
using namespace PanelBuilders;

namespace {

// A card without rows is 2 * 8 + 14 = 30 high. Each bar or info row adds 5 + 16 and each badge row
// 5 + 18, so two bars and a badge give 95.
constexpr double kCardPad = 8, kCardSpacing = 5, kHeaderH = 14, kRowH = 16, kBadgeRowH = 18;

double rowHeight(const OverviewRow& r) { return r.kind == OverviewRow::Kind::badge ? kBadgeRowH : kRowH; }

} // namespace

// The motion state is not owned and has to outlive the widget. The body reads card_ because the
// parameter has already been moved from.
OverviewCardView::OverviewCardView(OverviewCard card, const PanelMotion* motion, QWidget* parent)
    : QWidget(parent), card_(std::move(card)), motion_(motion) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    setAccessibleName(qs(card_.title));
}

void OverviewCardView::setCard(OverviewCard card) {
    card_ = std::move(card);
    // The new card may have other rows, so the height is worked out again. The update() below is
    // still needed, as new values at an unchanged height cause no repaint by themselves.
    setFixedHeight(sizeHint().height());
    setAccessibleName(qs(card_.title));
    update();
}

// The line break keeps the parts apart, so `ab` with `c` and `a` with `bc` give different keys.
// Rows with the same label in one card share a key, and so one motion.
std::string OverviewCardView::barKey(const OverviewCard& card, const OverviewRow& row) { return card.title + '\n' + row.label; }

double OverviewCardView::shownFraction(std::size_t row) const {
    if (row >= card_.rows.size()) return 0;
    const auto& r = card_.rows[row];
    // The clock is read on each call, so every repaint during a motion asks for the position at
    // that moment.
    return motion_ ? motion_->bar(barKey(card_, r), OFrameClock::now(), r.fraction) : r.fraction;
}

QSize OverviewCardView::sizeHint() const {
    double h = 2 * kCardPad + kHeaderH;
    for (const auto& r : card_.rows) h += kCardSpacing + rowHeight(r);
    return {276, static_cast<int>(std::ceil(h))};
}

void OverviewCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = OAppearance::isDark(this);
    const QColor tint = card_.tint.resolve(dark);
    const QRectF box(rect());
    const auto shape = OPaint::continuousRect(box, 12);
    QColor base = OColor::surfaceAlt.resolve(dark);
    base.setAlphaF(0.55f);
    p.fillPath(shape, base);
    // The tint fades out from the top left corner to the centre; beyond its last stop the gradient
    // stays clear, leaving the base colour alone there.
    QLinearGradient wash(box.topLeft(), box.center());
    QColor t1 = tint;
    t1.setAlphaF(0.1f);
    QColor t0 = tint;
    t0.setAlphaF(0);
    wash.setColorAt(0, t1);
    wash.setColorAt(1, t0);
    p.fillPath(shape, wash);
    // Header.
    const QRectF inner = box.adjusted(kCardPad, kCardPad, -kCardPad, -kCardPad);
    GlyphSymbols::draw(p, QRectF(inner.left() + 1, inner.top() + 1, 12, 12), card_.symbol, tint);
    QFont title = sysFont(9, QFont::Bold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    p.setFont(title);
    p.setPen(OColor::textTertiary.resolve(dark));
    p.drawText(QRectF(inner.left() + 18, inner.top(), inner.width() - 18, kHeaderH), Qt::AlignLeft | Qt::AlignVCenter,
               qs(card_.title).toUpper());
    if (!card_.trailing.empty()) {
        p.setFont(tf(OFont::microMono));
        p.setPen(OColor::textSecondary.resolve(dark));
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), kHeaderH), Qt::AlignRight | Qt::AlignVCenter,
                   qs(card_.trailing));
    }
    double y = inner.top() + kHeaderH;
    const QFont caption = tf(OFont::caption), mono = tf(OFont::microMono);
    for (std::size_t rowIndex = 0; rowIndex < card_.rows.size(); ++rowIndex) {
        const auto& row = card_.rows[rowIndex];
        y += kCardSpacing;
        const double h = rowHeight(row);
        const QRectF r(inner.left(), y, inner.width(), h);
        // Info and badge rows draw their label with this font and pen, so both are set before the
        // switch; a bar row swaps in a fitted font.
        p.setFont(caption);
        p.setPen(OColor::textSecondary.resolve(dark));
        const QString label = qs(row.label);
        switch (row.kind) {
        case OverviewRow::Kind::bar: {
            // The elision is measured in the fitted font, so it cuts only what is still wider than
            // 58 after shrinking.
            const QFont labelFont = shrunkToFit(caption, label, 58, 0.6);
            p.setFont(labelFont);
            p.drawText(QRectF(r.left(), r.top(), 58, h), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(labelFont).elidedText(label, Qt::ElideRight, 58));
            // The track starts 8 after the label's 58 and ends at 174, and the value begins 12
            // further on. In a card 276 wide the inner width is 260, which leaves the value 74.
            const QRectF track(r.left() + 66, r.center().y() - 2.5, 108, 5);
            QColor tc = OColor::textTertiary.resolve(dark);
            tc.setAlphaF(0.16f);
            p.setPen(Qt::NoPen);
            p.setBrush(tc);
            p.drawRoundedRect(track, 2.5, 2.5);
            const QColor rc = row.color.resolve(dark);
            QColor start = rc;
            start.setAlphaF(0.8f);
            const QRectF fill(track.left(), track.top(), overviewBarWidth(shownFraction(rowIndex)), 5);
            // The gradient spans the fill rather than the track, so even a short bar reaches the
            // full colour at its tip.
            QLinearGradient g(fill.topLeft(), fill.topRight());
            g.setColorAt(0, start);
            g.setColorAt(1, rc);
            p.setBrush(g);
            p.drawRoundedRect(fill, 2.5, 2.5);
            const QRectF valueBox(track.right() + 12, r.top(), r.right() - track.right() - 12, h);
            const QString value = qs(row.value);
            const QFont valueFont = shrunkToFit(mono, value, valueBox.width(), 0.6);
            p.setFont(valueFont);
            p.setPen(OColor::textPrimary.resolve(dark));
            p.drawText(valueBox, Qt::AlignRight | Qt::AlignVCenter,
                       QFontMetricsF(valueFont).elidedText(value, Qt::ElideRight, valueBox.width()));
            break;
        }
        case OverviewRow::Kind::info:
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, label);
            p.setFont(mono);
            p.setPen(OColor::textPrimary.resolve(dark));
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, qs(row.value));
            break;
        case OverviewRow::Kind::badge: {
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, label);
            const QFont bf = tf(OFont::captionEmphasis);
            const QString value = qs(row.value);
            // The extra 16 leaves 8 on each side of the centred text.
            const double bw = QFontMetricsF(bf).horizontalAdvance(value) + 16;
            const QRectF badge(r.right() - bw, r.top(), bw, h);
            const QColor bc = row.color.resolve(dark);
            QColor bg = bc;
            bg.setAlphaF(0.15f);
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRoundedRect(badge, h / 2, h / 2);
            p.setFont(bf);
            p.setPen(bc);
            p.drawText(badge, Qt::AlignCenter, value);
            break;
        }
        }
        y += h;
    }
    // The border over everything, inside the edge.
    QColor border = tint;
    border.setAlphaF(0.18f);
    // The last row may have left a brush set, which would fill the card over its content. The 1
    // wide pen is centred on its path, so the inset of 0.5 keeps the whole stroke inside the
    // widget, and the radius shrinks from 12 to 11.5 with it.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(border, 1));
    p.drawPath(OPaint::continuousRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5));
}

} // namespace ovra
