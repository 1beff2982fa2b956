/*
 * Unpacks 24-bit colour values into QColor and resolves light and dark pairs, singly or as lists
 * in the same order.
 */
#include "design/tokens/ODynColor.h"

#include "design/paint/OFinite.h"

namespace ovra {

QColor oHexColor(std::uint32_t hex, double alpha) {
    // Red is the highest byte: 0x2E7BE6 gives 46, 123, 230.
    QColor c = QColor::fromRgb((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF);
    c.setAlphaF(static_cast<float>(oUnit(alpha)));
    return c;
}

QColor ODynColor::resolve(bool darkAppearance) const { return oHexColor(darkAppearance ? dark : light, alpha); }

QList<QColor> oResolve(const ODynColors& colors, bool darkAppearance) {
    QList<QColor> out;
    out.reserve(colors.size());
    for (const auto& c : colors) out.push_back(c.resolve(darkAppearance));
    return out;
}

} // namespace ovra
