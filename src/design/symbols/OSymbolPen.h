#pragma once

#include <QColor>

class QPainter;
class QPainterPath;

namespace ovra {

// What a symbol draws with: the painter, already scaled to the symbol's 24 x 24 grid, and the
// symbol's colour, with round-capped strokes, fills and cut-outs.
struct OSymbolPen {
    QPainter& p;
    QColor c;
    void stroke(const QPainterPath& path, double w = 2.2);
    void fill(const QPainterPath& path);
    // Cuts shape out of what was drawn (for glyphs on filled badges).
    void cut(const QPainterPath& path, double w = 0);
};

} // namespace ovra
