#pragma once

#include <QColor>
#include <QRectF>
#include <QStringList>

#include <string_view>

class QPainter;

namespace ovra {

// The symbols the interface names ("folder.fill", "checkmark", ...), drawn as vector paths in
// the square centred in the given rectangle. An unknown name draws a neutral dotted circle, so a
// missing symbol never leaves a hole or a crash.
class OSymbol {
public:
    static void draw(QPainter& p, const QRectF& rect, std::string_view name, const QColor& color);
    static bool has(std::string_view name);
    static QStringList names();
};

} // namespace ovra
