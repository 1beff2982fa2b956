#pragma once
// Contrast of two colours as accessibility guidelines reckon it: relative luminance of the
// sRGB channels, then (lighter + 0.05) / (darker + 0.05), from 1 (same) to 21 (black on white).
class QColor;

namespace ovra {

struct OContrast {
    static double luminance(const QColor& c);
    static double ratio(const QColor& a, const QColor& b);
};

} // namespace ovra
