/*
 * Adds named drawing functions for marks, arrows, windows, gears and other controls to the
 * caller's set. Simple symbols are a few strokes; others build a path first, by rotating,
 * mirroring, uniting or subtracting shapes, and paint the result. Badges and overlapping parts
 * rely on the order of fill, cut and fill. Some arrows share their numbers with a twin, so both
 * have to change together.
 */
#include "design/symbols/OSymbolPen.h"
#include "design/symbols/OSymbolSets.h"
#include "design/symbols/OSymbolShapes.h"

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <utility>

namespace ovra {

using namespace symbolshape;

void addInterfaceSymbols(OSymbolRegistry::Set& set) {
    const OSymbolRegistry::Set own{
        {"checkmark", [](OSymbolPen& k) { k.stroke(check(), 2.8); }},
        {"xmark", [](OSymbolPen& k) { k.stroke(cross(6.5), 2.6); }},
        {"plus",
         [](OSymbolPen& k) {
             k.stroke(poly({{12, 4}, {12, 20}}));
             k.stroke(poly({{4, 12}, {20, 12}}));
         }},
        {"minus",
         [](OSymbolPen& k) {
             k.stroke(poly({{4, 12}, {20, 12}}), 2.6);
         }},
        {"checkmark.circle.fill",
         [](OSymbolPen& k) {
             k.fill(circle(12, 12, 10));
             k.cut(check(0.8), 2.4);
         }},
        {"xmark.circle.fill",
         [](OSymbolPen& k) {
             k.fill(circle(12, 12, 10));
             k.cut(cross(4), 2.4);
         }},
        {"info.circle.fill",
         [](OSymbolPen& k) {
             k.fill(circle(12, 12, 10));
             k.cut(poly({{12, 11}, {12, 17}}), 2.4);
             k.cut(circle(12, 7.3, 1.5));
         }},
        {"exclamationmark.triangle.fill",
         [](OSymbolPen& k) {
             QPainterPath tri = poly({{12, 2.5}, {22.5, 20.5}, {1.5, 20.5}}, true);
             // Pen and brush both take k.c, so one drawPath fills the triangle and also outlines
             // it 2 wide. The round joins soften the corners, and the shape grows by 1 on each
             // side: the base at y 20.5 reaches 21.5.
             k.p.setPen(QPen(k.c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             k.p.setBrush(k.c);
             k.p.drawPath(tri);
             k.cut(poly({{12, 8.5}, {12, 13.5}}), 2.4);
             k.cut(circle(12, 17, 1.4));
         }},
        {"circle.lefthalf.filled",
         [](OSymbolPen& k) {
             k.stroke(circle(12, 12, 9), 2);
             QPainterPath half;
             half.moveTo(12, 3);
             // The path already stands at (12, 3), the arc's start at 90 degrees, so no extra line
             // appears. The arc passes the left side to (12, 21), and closing it draws the
             // diameter.
             half.arcTo(QRectF(3, 3, 18, 18), 90, 180);
             half.closeSubpath();
             k.fill(half);
         }},
        {"sun.max.fill",
         [](OSymbolPen& k) {
             k.fill(circle(12, 12, 4.8));
             for (int i = 0; i < 8; ++i) {
                 QTransform t;
                 t.translate(12, 12);
                 t.rotate(i * 45.0);
                 // The rotation acts on the ray before the move to the centre, although translate
                 // is called first. For i = 2 the point (0, -8) turns to (8, 0) and lands on (20,
                 // 12).
                 k.stroke(t.map(poly({{0, -8}, {0, -10.5}})), 2);
             }
         }},
        {"moon.fill",
         [](OSymbolPen& k) {
             QPainterPath moon = circle(11, 12.5, 9);
             moon = moon.subtracted(circle(16.5, 8, 7.5));
             k.fill(moon);
         }},
        {"sparkles",
         [](OSymbolPen& k) {
             k.fill(sparkle(10, 13, 8));
             k.fill(sparkle(18.5, 5.5, 3.5));
             k.fill(sparkle(19, 18.5, 2.5));
         }},
        {"magnifyingglass",
         [](OSymbolPen& k) {
             k.stroke(circle(10, 10, 6.5), 2.4);
             k.stroke(poly({{15, 15}, {21, 21}}), 2.8);
         }},
        {"arrow.clockwise",
         [](OSymbolPen& k) {
             QPainterPath a;
             a.arcMoveTo(QRectF(4, 4, 16, 16), 60);
             // The arc runs counter-clockwise from 60 to 350 and leaves a gap of 70 degrees. The
             // arrowhead sits on its starting end, near (16, 5), and points right, which is
             // clockwise at the top of the circle.
             a.arcTo(QRectF(4, 4, 16, 16), 60, 290);
             k.stroke(a, 2.2);
             k.fill(poly({{14.5, 2}, {20, 5.5}, {14.5, 9}}, true));
         }},
        {"chevron.right",
         [](OSymbolPen& k) {
             k.stroke(poly({{9, 5}, {16, 12}, {9, 19}}), 2.6);
         }},
        {"chevron.down",
         [](OSymbolPen& k) {
             k.stroke(poly({{5, 9}, {12, 16}, {19, 9}}), 2.6);
         }},
        {"chevron.left",
         [](OSymbolPen& k) {
             k.stroke(poly({{15, 5}, {8, 12}, {15, 19}}), 2.6);
         }},
        {"gearshape.fill",
         [](OSymbolPen& k) {
             k.fill(gear());
             k.cut(circle(12, 12, 3.2));
         }},
        {"arrow.up",
         [](OSymbolPen& k) {
             k.stroke(poly({{12, 20}, {12, 4}}), 2.4);
             k.stroke(poly({{6, 10}, {12, 4}, {18, 10}}), 2.4);
         }},
        {"arrow.down",
         [](OSymbolPen& k) {
             k.stroke(poly({{12, 4}, {12, 20}}), 2.4);
             k.stroke(poly({{6, 14}, {12, 20}, {18, 14}}), 2.4);
         }},
        {"arrow.triangle.2.circlepath",
         [](OSymbolPen& k) {
             const QRectF ring(4.5, 4.5, 15, 15);
             QPainterPath top;
             top.arcMoveTo(ring, 160);
             // Each arc sweeps 125 degrees clockwise, from 160 to 35 and from -20 to -145. They
             // lie half a turn apart with gaps of 55 degrees, and the loop below puts a head on
             // each final angle.
             top.arcTo(ring, 160, -125);
             k.stroke(top, 2);
             QPainterPath bottom;
             bottom.arcMoveTo(ring, -20);
             bottom.arcTo(ring, -20, -125);
             k.stroke(bottom, 2);
             // Clockwise on the circle the direction at angle a is (sin a, cos a).
             for (double end : {35.0, -145.0}) {
                 const double a = end * 3.14159265358979 / 180.0;
                 k.fill(arrowhead(onCircle(7.5, end), {std::sin(a), std::cos(a)}));
             }
         }},
        {"eye",
         [](OSymbolPen& k) {
             k.stroke(eyeLid(10), 1.8);
             k.fill(circle(12, 12, 3.6));
         }},
        {"textformat",
         [](OSymbolPen& k) {
             k.stroke(poly({{2.5, 19}, {7.5, 5}, {12.5, 19}}), 2);
             // At y 14 the slanted legs are at about x 4.3 and 10.7, so the bar ends on them.
             k.stroke(poly({{4.3, 14}, {10.7, 14}}), 1.8);
             k.stroke(circle(17.5, 15.5, 3.3), 1.8);
             k.stroke(poly({{20.8, 11.5}, {20.8, 19}}), 1.8);
         }},
        {"macwindow",
         [](OSymbolPen& k) {
             k.stroke(rrect(2.5, 4, 19, 16, 2.5), 1.8);
             k.stroke(poly({{2.5, 8.5}, {21.5, 8.5}}), 1.6);
             for (double x : {5.3, 7.8, 10.3}) k.fill(circle(x, 6.3, 0.9));
         }},
        {"dock.rectangle",
         [](OSymbolPen& k) {
             k.stroke(rrect(2.5, 4, 19, 16, 2.5), 1.8);
             k.fill(rrect(5.5, 14.5, 13, 3, 1.2));
         }},
        {"arrow.counterclockwise",
         [](OSymbolPen& k) {
             // Maps x to 24 - x, so the arrow tip at 20 lands on 4. The arc and head repeat the
             // numbers of "arrow.clockwise" and should be kept equal to them.
             QTransform mirror(-1, 0, 0, 1, 24, 0);
             QPainterPath a;
             a.arcMoveTo(QRectF(4, 4, 16, 16), 60);
             a.arcTo(QRectF(4, 4, 16, 16), 60, 290);
             k.stroke(mirror.map(a), 2.2);
             k.fill(mirror.map(poly({{14.5, 2}, {20, 5.5}, {14.5, 9}}, true)));
         }},
        {"clock.arrow.circlepath",
         [](OSymbolPen& k) {
             // A clock face inside a circling arrow that runs back in time.
             QPainterPath a;
             a.arcMoveTo(QRectF(2.5, 2.5, 19, 19), 160);
             a.arcTo(QRectF(2.5, 2.5, 19, 19), 160, -295);
             k.stroke(a, 1.9);
             const QPointF tip = onCircle(9.5, 160);
             // The direction is the counter-clockwise tangent at 160 degrees, (-sin 160, -cos
             // 160), rounded, so the head points away from the arc that leaves this point
             // clockwise. The offset pulls the head back by about 1 to seat it on the line.
             k.fill(arrowhead(tip + QPointF(0.4, -0.9), QPointF(-0.34, 0.94), 2.6, 1.4, 3.1));
             k.stroke(poly({{12, 7}, {12, 12}, {15.5, 14}}), 1.9);
         }},
        {"hand.raised.slash",
         [](OSymbolPen& k) {
             QPainterPath hand = rrect(6.8, 9.5, 11.8, 12, 4.5);
             const double tops[] = {6, 3.6, 4.2, 6.6};
             // Fingers are 2.6 wide at steps of 3.1, which leaves slits of 0.5. Each is 12 long,
             // so even the highest, from 3.6 to 15.6, ends inside the palm that begins at 9.5.
             for (int i = 0; i < 4; ++i) hand.addPath(rrect(6.8 + i * 3.1, tops[i], 2.6, 12, 1.3));
             hand.addPath(rotated(rrect(3.2, 11, 2.6, 8.5, 1.3), -32, 4.5, 17));
             // Uniting the parts matters: with a path's default odd-even rule, places where a
             // finger overlaps the palm would otherwise stay empty.
             k.fill(hand.simplified());
             k.cut(poly({{3, 3}, {21, 21}}), 4.2);
             k.stroke(poly({{3.6, 3.6}, {20.4, 20.4}}), 1.8);
         }},
        {"gearshape.2.fill",
         [](OSymbolPen& k) {
             // Takes a path drawn around (12, 12) to a new centre and size. The transform written
             // last acts first, so the path is moved to the origin, scaled there and then placed;
             // in another order the scale would shift the centre as well.
             const auto placed = [](double cx, double cy, double scale) {
                 QTransform t;
                 t.translate(cx, cy);
                 t.scale(scale, scale);
                 t.translate(-12, -12);
                 return t;
             };
             const QTransform big = placed(9.2, 9.2, 0.68), small = placed(17.4, 17.4, 0.5);
             k.fill(big.map(gear()));
             k.cut(big.map(circle(12, 12, 3.4)));
             // At half scale this clears a radius of 6 from the large gear, while the small gear's
             // teeth reach 5.25, so a gap remains between them. It has to run before the small
             // gear is filled.
             k.cut(small.map(circle(12, 12, 12)));
             k.fill(small.map(gear()));
             k.cut(small.map(circle(12, 12, 3.4)));
         }},
        {"menubar.rectangle",
         [](OSymbolPen& k) {
             k.stroke(rrect(2.5, 4, 19, 16, 3), 1.8);
             QPainterPath bar;
             bar.addRect(QRectF(2.5, 4, 19, 5));
             // Intersecting with the frame's own rounded rectangle keeps the bar's square upper
             // corners from sticking out.
             k.fill(bar.intersected(rrect(2.5, 4, 19, 16, 3)));
         }},
        {"paintpalette.fill",
         [](OSymbolPen& k) {
             QPainterPath palette;
             palette.addEllipse(QPointF(12, 12), 10, 9);
             palette = palette.subtracted(circle(17.6, 17.2, 3.6));
             k.fill(palette);
             k.cut(circle(15.2, 13.4, 1.7));
             for (auto [x, y] : {std::pair{7.0, 9.5}, {11.0, 6.5}, {15.8, 7.6}, {7.4, 14.6}}) k.cut(circle(x, y, 1.6));
         }},
        {"bell.badge",
         [](OSymbolPen& k) {
             QPainterPath bell;
             bell.moveTo(4, 18);
             bell.lineTo(20, 18);
             bell.lineTo(18, 15);
             bell.lineTo(18, 10.5);
             bell.cubicTo(18, 6.8, 15.4, 4, 12, 4);
             bell.cubicTo(8.6, 4, 6, 6.8, 6, 10.5);
             bell.lineTo(6, 15);
             bell.closeSubpath();
             k.fill(bell);
             QPainterPath clapper;
             clapper.moveTo(9.5, 19.2);
             // The start (9.5, 19.2) is the left end of the circle's middle, so the half turn
             // through the bottom gives a half disc that hangs 1.2 below the bell.
             clapper.arcTo(QRectF(9.5, 16.7, 5, 5), 180, 180);
             clapper.closeSubpath();
             k.fill(clapper);
             k.cut(circle(18.5, 5.5, 5));
             k.fill(circle(18.5, 5.5, 3.6));
         }},
    };
    set.insert(own.begin(), own.end());
}

} // namespace ovra
