#pragma once
// The symbols of the tray glyphs and panels: the design system's set plus the few only the
// tray draws (filled chip, internal drive, medium thermometer, dotted gauge). GUI thread.
#include <QColor>
#include <QRectF>

#include <string_view>

class QPainter;

namespace ovra {

struct GlyphSymbols {
    static void draw(QPainter& p, const QRectF& rect, std::string_view name, const QColor& color);
    static bool has(std::string_view name);
};

} // namespace ovra
