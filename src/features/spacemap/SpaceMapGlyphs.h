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

// The WCAG 2 contrast ratio of two opaque colours, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// `top`, with its alpha, laid over the opaque `bottom`: the opaque colour one sees.
QColor composited(const QColor& top, const QColor& bottom);
// The colour of a treemap label drawn at `opacity` on an opaque tile: white where it reaches
// 4.5:1 there, else the dark text colour, at that opacity.
QColor treemapLabelColor(const QColor& tile, double opacity = 1.0);

} // namespace ovra
