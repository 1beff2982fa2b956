#pragma once

#include <QColor>
#include <QList>

#include <cstdint>

namespace ovra {

// A colour with one 24-bit sRGB value for light and one for dark appearance, resolved when drawn.
struct ODynColor {
    std::uint32_t light = 0;
    std::uint32_t dark = 0;
    double alpha = 1.0;

    QColor resolve(bool darkAppearance) const;
    ODynColor opacity(double a) const { return {light, dark, alpha * a}; }
    bool operator==(const ODynColor&) const = default;
};

using ODynColors = QList<ODynColor>;

// An sRGB colour from the lowest 24 bits of hex; higher bits are ignored.
QColor oHexColor(std::uint32_t hex, double alpha = 1.0);

QList<QColor> oResolve(const ODynColors& colors, bool darkAppearance);

} // namespace ovra
