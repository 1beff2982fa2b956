#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

namespace ovra {

// One plain shadow: a colour (with its opacity), a blur radius and an offset.
struct OShadowLayer {
    QColor color;
    double radius = 0;
    QPointF offset;
};

// The two-layer shadow: a soft one plus a tight contact shadow.
struct OShadow {
    double radius = 0;
    double y = 0;
    double opacity = 0;

    QList<OShadowLayer> layers() const;
    bool operator==(const OShadow&) const = default;

    static constexpr OShadow card() { return {18, 8, 0.10}; }
    static constexpr OShadow soft() { return {8, 3, 0.08}; }
};

enum class OElevation { flush, resting, raised, overlay };

OShadow oElevation(OElevation level);

// One shadow of color at opacity, centred (no offset).
OShadowLayer oGlow(const QColor& color, double radius, double opacity);

} // namespace ovra
