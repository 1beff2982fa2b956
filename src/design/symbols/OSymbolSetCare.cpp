/*
 * Adds the shield, seal, flame and tool symbols to the set it is given. Each entry is a function
 * that draws on the 24 x 24 grid when the registry calls it. All of them keep the default layer
 * canvas, so a cut clears the symbol's own pixels and leaves what lies behind it on the target.
 * Within an entry the order of fills, cuts and strokes decides what remains visible.
 */
#include "design/symbols/OSymbolPen.h"
#include "design/symbols/OSymbolSets.h"
#include "design/symbols/OSymbolShapes.h"

#include <QPainter>

#include <cmath>

namespace ovra {

using namespace symbolshape;

namespace {

// A padlock's shackle: a half circle `width` wide from `top`, with legs down to the body at 11.5.
QPainterPath shackle(double left, double top, double width) {
    QPainterPath path;
    path.moveTo(left, 11.5);
    path.lineTo(left, top + width / 2);
    // The arc starts at the left end and runs clockwise over the top to the right one. With a top
    // of 8.1 and a width of 3.4 the legs meet it at 8.1 + 1.7 = 9.8.
    path.arcTo(QRectF(left, top, width, width), 180, -180);
    path.lineTo(left + width, 11.5);
    return path;
}

} // namespace

void addCareSymbols(OSymbolRegistry::Set& set) {
    const OSymbolRegistry::Set own{
        {"checkmark.shield.fill",
         [](OSymbolPen& k) {
             k.fill(shield());
             k.cut(check(0.7, 0, 0.5), 2.4);
         }},
        {"checkmark.seal.fill",
         [](OSymbolPen& k) {
             QPainterPath seal;
             // 24 points, 15 degrees apart, alternate between the two radii, which gives twelve
             // teeth.
             for (int i = 0; i < 24; ++i) {
                 const double a = i * M_PI / 12;
                 const double r = (i % 2 == 0) ? 10.5 : 8.8;
                 const QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
                 if (i == 0)
                     seal.moveTo(pt);
                 else
                     seal.lineTo(pt);
             }
             seal.closeSubpath();
             k.fill(seal);
             k.cut(check(0.75), 2.2);
         }},
        {"lock.shield",
         [](OSymbolPen& k) {
             k.stroke(shield(), 1.8);
             k.fill(rrect(9, 11, 6, 5, 1));
             k.stroke(shackle(10.3, 8.1, 3.4), 1.4);
         }},
        {"flame",
         [](OSymbolPen& k) {
             QPainterPath outer;
             outer.moveTo(12, 2);
             outer.cubicTo(13, 6, 19, 9, 19, 14.5);
             outer.cubicTo(19, 18.5, 16, 21.5, 12, 21.5);
             outer.cubicTo(8, 21.5, 5, 18.5, 5, 14.5);
             outer.cubicTo(5, 11.5, 6.5, 9.5, 8, 8.5);
             outer.cubicTo(8, 10.5, 9, 12, 10.5, 12.5);
             outer.cubicTo(10, 8.5, 10.5, 5, 12, 2);
             outer.closeSubpath();
             k.stroke(outer, 1.8);
             QPainterPath inner;
             inner.moveTo(12, 13.5);
             inner.cubicTo(13.5, 15, 15, 16.2, 15, 17.8);
             inner.cubicTo(15, 19.3, 13.7, 20, 12, 20);
             inner.cubicTo(10.3, 20, 9, 19.3, 9, 17.8);
             inner.cubicTo(9, 16.2, 10.5, 15, 12, 13.5);
             inner.closeSubpath();
             k.fill(inner);
         }},
        {"wrench.and.screwdriver",
         [](OSymbolPen& k) {
             QPainterPath wrenchHead = circle(12, 6, 4.2);
             wrenchHead = wrenchHead.subtracted(rrect(10.5, 0.5, 3, 6, 0.6));
             // Head and shaft are laid out upright and turned by the same angle, so they stay
             // joined only while both angles match.
             k.fill(rotated(wrenchHead, -45));
             k.stroke(rotated(poly({{12, 9.5}, {12, 20.5}}), -45), 3);
             // The screwdriver lies over the wrench, with a gap around it.
             const QPainterPath handle = rotated(rrect(10, 12, 4, 9.5, 1.8), 45);
             const QPainterPath shaft = rotated(poly({{12, 3}, {12, 12}}), 45);
             // Both cuts come before the screwdriver is drawn, or they would erase it. The shaft
             // is cut 4 wide and stroked 1.8 wide, which leaves a gap of 1.1 on each side; the
             // handle's line of 3 clears 1.5 beyond its edge.
             k.cut(handle, 3);
             k.cut(shaft, 4);
             k.fill(handle);
             k.stroke(shaft, 1.8);
         }},
        {"shield.lefthalf.filled",
         [](OSymbolPen& k) {
             k.stroke(shield(), 1.8);
             QPainterPath left;
             // The rectangle covers the grid's left half, up to x = 12, so the intersection fills
             // just that side of the shield.
             left.addRect(QRectF(0, 0, 12, 24));
             k.fill(shield().intersected(left));
         }},
        {"lock.shield.fill",
         [](OSymbolPen& k) {
             k.fill(shield());
             k.cut(rrect(8.5, 11, 7, 6, 1.2));
             k.cut(shackle(10, 7.5, 4), 1.6);
         }},
    };
    // insert keeps an entry whose name is already in the set, so a symbol added earlier wins over
    // one of the same name here.
    set.insert(own.begin(), own.end());
}

} // namespace ovra
