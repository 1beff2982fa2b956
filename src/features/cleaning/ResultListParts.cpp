/*
 * Places the parts of headers and item rows inside the rectangle they are given, and the info
 * popover near its button. In a header, the checkbox and tile are measured from the left and the
 * expand button from the right; the text column gets what remains. headerHeightFor wraps the
 * description to that column's width to find the height.
 */
#include "features/cleaning/ResultListParts.h"

#include "design/locale/Localization.h"
#include "design/paint/OText.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "domain/ScanResultGroup.h"
#include "features/cleaning/ResultListLayout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace ovra::ResultListParts {

QRectF headerCheckbox(const QRectF& r) { return {r.left(), r.center().y() - kCheck / 2, kCheck, kCheck}; }
QRectF headerExpand(const QRectF& r) { return {r.right() - kExpand, r.center().y() - kExpand / 2, kExpand, kExpand}; }
QRectF headerTile(const QRectF& r) { return {r.left() + kCheck + 12, r.center().y() - 18, 36, 36}; }

double headerTotalWidth(const ScanResultGroup& g) {
    return OText::width(QString::fromStdString(formattedBytes(g.reclaimableSize())), OFont::mono.font());
}

QRectF headerTextColumn(const ScanResultGroup& g, const QRectF& r) {
    // Reserving at least this width keeps the column, and so the wrapping, the same for all
    // shorter totals.
    const double widestTotal = OText::width(QStringLiteral("000.00 GB"), OFont::mono.font());
    const double left = headerTile(r).right() + 12;
    const double right = r.right() - kExpand - 12 - std::max(headerTotalWidth(g), widestTotal) - 12 - kInfo - 12;
    return {left, r.top(), std::max(0.0, right - left), r.height()};
}

QRectF descriptionInk(const QString& text, double width) {
    // The box is tall enough not to limit the wrapped text, and at least 1 wide.
    return QFontMetricsF(OFont::caption.font())
        .boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
}

double headerHeightFor(const ScanResultGroup& g, double width) {
    if (g.description.empty()) return ResultListLayout::headerHeight;
    // The column's width does not depend on the height, so the minimum height can stand in here.
    const QRectF column = headerTextColumn(g, QRectF(0, 0, width, ResultListLayout::headerHeight));
    const double need = kDescriptionTop + descriptionInk(oLoc(QString::fromStdString(g.description)), column.width()).height();
    return std::max(ResultListLayout::headerHeight, std::ceil(need));
}

QRectF rowCheckbox(const QRectF& r) { return {r.left() + 8, r.center().y() - kCheck / 2, kCheck, kCheck}; }

QRect infoPopover(const QRect& button, QSize size, const QRect& room) {
    QRect place(QPoint(button.center().x() - size.width() / 2, button.bottom() + 1 + kInfoGap), size);
    // Moves above the button only if it fits there; otherwise it stays below and is clamped.
    // QRect's bottom and right are the last pixel inside, hence the ones added and subtracted.
    if (place.bottom() > room.bottom() && button.top() - kInfoGap - size.height() >= room.top())
        place.moveBottom(button.top() - 1 - kInfoGap);
    // std::clamp needs its upper limit to be no less than the lower, which the inner max ensures.
    // A popover wider than the room starts at its left edge.
    place.moveLeft(std::clamp(place.left(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    place.moveTop(std::clamp(place.top(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    return place;
}

} // namespace ovra::ResultListParts
