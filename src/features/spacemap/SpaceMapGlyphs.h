#pragma once
// The few symbols of the space view that the design system does not draw, and the charts'
// fixed palettes.
#include <QColor>
#include <QRectF>

#include <string_view>

class QPainter;

namespace ovra {

// Draws `name` in `rect` (square, centred): the space view's own glyphs, else the design symbol.
void drawSpaceMapGlyph(QPainter& p, const QRectF& rect, std::string_view name, const QColor& color);

// The sunburst and legend palette (eight fixed colours, the same in light and dark).
QColor sunburstColor(int index);
// The treemap colour of a name: equal names get equal colours while the app runs.
QColor treemapColor(std::string_view name);

} // namespace ovra
