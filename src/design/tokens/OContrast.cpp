/*
 * Computes luminance and contrast from the colour channels alone; alpha is ignored, so a
 * translucent colour counts as opaque.
 */
#include "design/tokens/OContrast.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace ovra {

double OContrast::luminance(const QColor& c) {
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double OContrast::ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // Argument order does not matter, and 0.05 keeps black from dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace ovra
