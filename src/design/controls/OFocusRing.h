#pragma once
// The ring a control draws over itself while it holds the keyboard focus: the theme's colour on
// the outside, a line of the surface's colour inside it, so it shows on a plain surface and on a
// filled control (the primary button's gradient) alike, in either appearance. It lies wholly
// inside the rectangle given, following its corners. It shows only while the keyboard is in
// use: no ring before the first key is pressed, and a press of a mouse button hides it until a
// key is pressed or the keyboard moves the focus (a focus that stays behind a click draws none).
#include <QRectF>

class QPainter;
class QWidget;

namespace ovra {

struct OFocusRing {
    static constexpr double ringWidth = 2;
    static constexpr double gapWidth = 1.5;
    // Whether `widget` draws its ring now: it has the focus and the keyboard is in use.
    static bool shows(const QWidget& widget);
    // Draws the ring when `widget` shows it; `radius` < 0: a capsule.
    static void paint(QPainter& p, const QWidget& widget, const QRectF& rect, double radius);
};

} // namespace ovra
