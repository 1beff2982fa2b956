#pragma once
// Where the parts of a result card lie inside the rectangles of its layout entries: the boxes,
// buttons and icon tile of a header, the words beside them, the box of a row. Painting and
// hit-testing of the result list both read these.
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

namespace ovra {

struct ScanResultGroup;

namespace ResultListParts {

constexpr double kCheck = 19;
constexpr double kThumb = 30;
constexpr double kSizeWidth = 76;
constexpr double kTile = 100;
constexpr double kExpand = 22;
constexpr double kInfo = 16;

// A header's words: the title on one line and under it the description, wrapped to as many
// lines as it takes (the header grows to hold them, above the divider of an expanded card).
constexpr double kTitleHeight = 20, kDescriptionTop = 19;

QRectF headerCheckbox(const QRectF& r);
QRectF headerExpand(const QRectF& r);
QRectF headerTile(const QRectF& r);
// The width of the group's total, as a header shows it.
double headerTotalWidth(const ScanResultGroup& g);
// The text column of a header in row `r`: from the icon tile to the info button, which leaves
// room for the widest total, so the lines stay as they are while the selection changes it.
QRectF headerTextColumn(const ScanResultGroup& g, const QRectF& r);
// The box a description takes, wrapped to `width`.
QRectF descriptionInk(const QString& text, double width);
// The header's height for a row as wide as `width`.
double headerHeightFor(const ScanResultGroup& g, double width);
QRectF rowCheckbox(const QRectF& r);
// Where a group's info popover of `size` opens for its button at `button` (both on the screen):
// centred below the button, `kInfoGap` away, above it when the room below is short, and moved
// whole into `room` (the screen's free area, or the window's own where the screen is unknown).
constexpr int kInfoGap = 4;
QRect infoPopover(const QRect& button, QSize size, const QRect& room);

} // namespace ResultListParts

} // namespace ovra
