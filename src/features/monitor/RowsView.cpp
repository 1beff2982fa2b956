/*
 * Paints a list of label-value rows in one widget, with no child widget per row. Static converters
 * turn stat and network data into rows, setRows stores them and fixes the height from their count,
 * and paintEvent walks down them, one row height plus spacing at a time. The style and the flags
 * of a row decide its look: the branches are tried in order, and the first that finishes a row
 * skips the rest, so a note or process row never reaches the badge, dot and bar code.
 */
#include "features/monitor/RowsView.h"

#include "design/paint/OPaint.h"
#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {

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
    // The capsule is 16 wider and 6 higher than its text, which is centred in it: 8 on either
    // side, 3 above and below. It sits against the right edge of `right`.
    const double w = OText::width(text, font) + 16, h = OText::height(font) + 6;
    const QRectF r(right.right() - w, right.center().y() - h / 2, w, h);
    p.fillPath(OPaint::capsule(r), OPaint::withAlpha(color, 0.15));
    OText::line(p, r, text, font, color, Qt::AlignCenter);
}

} // namespace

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
        // Other kinds keep bars at -1. paintEvent takes 0 or more as a signal row, so a signal
        // with nothing lit still draws its four bars, all unlit.
        if (r.kind == NetRowData::Kind::signal) row.bars = r.barsLit;
        row.note = r.kind == NetRowData::Kind::note;
        out.push_back(row);
    }
    return out;
}

double RowsView::rowHeight() const { return style_ == Style::process ? 20 : 18; }

// setRows relies on this to skip repaints, so a field added to Row must be compared here too, or a
// change in it alone would not be shown.
bool operator==(const RowsView::Row& a, const RowsView::Row& b) {
    return a.label == b.label && a.value == b.value && a.valueColor == b.valueColor && a.dot == b.dot && a.badge == b.badge &&
           a.latency == b.latency && a.placeholder == b.placeholder && a.bars == b.bars && a.note == b.note;
}

void RowsView::setRows(std::vector<Row> rows) {
    if (rows == rows_) return; // an unchanged card is not painted again
    // Style and spacing are set once in the constructor, so the height changes only with the
    // number of rows. The count is compared before the new rows replace the old.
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
    // Spacing lies only between rows: three 18-high rows 4 apart give 3 × 18 + 2 × 4 = 62. No rows
    // is a case of its own, as (n - 1) would count one spacing as negative.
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
        // Moved on before any branch, because the `continue`s below leave the loop body early.
        y += rh + spacing_;
        if (r.note) {
            OText::line(p, line, r.label, caption, OColor::textTertiary.resolve(dark));
            continue;
        }
        if (style_ == Style::process) {
            // The name gets what the value leaves: in a width of 200 with a value 40 wide, 200 -
            // 44 - 12 = 144.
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
        // The label takes at most 60% of the width. At 200 wide without a dot, a label measuring
        // 150 is held to 120, and the value starts at 128 with 72 left.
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
            // The value is drawn first and `right` becomes the edge 6 to its left, from which the
            // dot or the bars are placed.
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
            // 7.5 below the middle, so the tallest bar, 15 high, is centred on the line.
            const double base = line.center().y() + 7.5;
            for (int i = 0; i < 4; ++i) {
                const double h = 3.0 * i + 6;
                const QColor c = (i < r.bars ? OColor::success : OColor::surfaceAlt).resolve(dark);
                p.fillPath(OPaint::continuousRect(QRectF(bx, base - h, 3, h), 1), c);
                bx += 5;
            }
            continue;
        }
        // Only latency placeholders get here. Their text was drawn above, and going on would draw
        // it a second time.
        if (r.latency) continue;
        middleLine(p, valueRect, r.value, valueFont, valueColor, Qt::AlignRight);
    }
}

} // namespace ovra
