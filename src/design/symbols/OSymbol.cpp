/*
 * Forwards static calls to the one shared registry without naming a set, so only the design set is
 * drawn from, searched and listed.
 */
#include "design/symbols/OSymbol.h"

#include "design/symbols/OSymbolRegistry.h"

namespace ovra {

void OSymbol::draw(QPainter& p, const QRectF& rect, std::string_view name, const QColor& color) {
    OSymbolRegistry::shared().draw(p, rect, name, color);
}

bool OSymbol::has(std::string_view name) { return OSymbolRegistry::shared().find(name) != nullptr; }

QStringList OSymbol::names() { return OSymbolRegistry::shared().names(); }

} // namespace ovra
