#pragma once
// The ring a control draws over itself while it holds the keyboard focus: the theme's colour on
// the outside, a line of the surface's colour inside it, so it shows on a plain surface and on a
// filled control (the primary button's gradient) alike, in either appearance. It lies wholly
// inside the rectangle given, following its corners. A press of a mouse button hides it
// until a key is pressed or the keyboard moves the focus: a focus that stays behind a click
// draws no ring.
#include <QRectF>

class QPainter;
class QWidget;

namespace ovra {

struct OFocusRing {
    static constexpr double ringWidth = 2;
    static constexpr double gapWidth = 1.5;
    // Draws the ring when `widget` has the focus; `radius` < 0: a capsule.
    static void paint(QPainter& p, const QWidget& widget, const QRectF& rect, double radius);
};

} // namespace ovra
