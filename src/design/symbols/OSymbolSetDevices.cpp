/*
 * Builds a table from symbol names to small drawing functions for drives, chips, batteries, gauges
 * and computers, and adds it to the caller's set. Nothing is painted while the table is built;
 * that waits until a function is called with a pen. The functions capture nothing, so they share
 * no state. Within one function the order counts, because a cut has to follow the fill it opens.
 */
#include "design/symbols/OSymbolPen.h"
#include "design/symbols/OSymbolSets.h"
#include "design/symbols/OSymbolShapes.h"

#include <QPainter>

#include <utility>

namespace ovra {

using namespace symbolshape;

namespace {

// Three pins on each side of a chip's square.
void chipPins(OSymbolPen& k) {
    // The outline of "cpu" decides these ends: a square from 6 to 18 stroked 2 wide has its outer
    // edge at 5 and 19, where the pins stop. The far side mirrors the near one around 12, as 24 -
    // 5 = 19 and 24 - 2.5 = 21.5.
    for (double v : {9.0, 12.0, 15.0}) {
        k.stroke(poly({{v, 2.5}, {v, 5}}), 1.6);
        k.stroke(poly({{v, 19}, {v, 21.5}}), 1.6);
        k.stroke(poly({{2.5, v}, {5, v}}), 1.6);
        k.stroke(poly({{19, v}, {21.5, v}}), 1.6);
    }
}

// A thermometer whose column rises from the bulb to `top`, drawn `width` wide.
void thermometer(OSymbolPen& k, double top, double width) {
    k.stroke(rrect(9.5, 2.5, 5, 14, 2.5), 1.8);
    k.fill(circle(12, 18, 4));
    // The column ends at y 17, inside the bulb that spans 14 to 22, so the two join. Since y grows
    // downwards, a smaller top reads hotter: 8 gives a column 9 long, 11 one of 6.
    k.stroke(poly({{12, top}, {12, 17}}), width);
}

// A battery's case and terminal, filled `charge` wide of the 14 its inside holds.
void battery(OSymbolPen& k, double charge) {
    k.stroke(rrect(2, 7, 18, 10, 2.5), 1.6);
    // The fill starts 2 in from the case's left side, so a charge of 14 ends at x 18 and leaves
    // the same 2 on the right. Three quarters is 0.75 * 14 = 10.5.
    k.fill(rrect(4, 9, charge, 6, 1));
    k.fill(rrect(20.8, 10, 1.7, 4, 0.8));
}

} // namespace

void addDeviceSymbols(OSymbolRegistry::Set& set) {
    const OSymbolRegistry::Set own{
        {"externaldrive.fill",
         [](OSymbolPen& k) {
             k.fill(drive());
             k.cut(circle(17.5, 12.5, 1.3));
         }},
        {"externaldrive.fill.badge.checkmark",
         [](OSymbolPen& k) {
             k.fill(rrect(2, 5, 17, 10, 2.5));
             // This radius is 1.3 larger than that of the badge filled after it, which leaves a
             // clear ring between badge and drive. Filling first would let the cut take the badge
             // away.
             k.cut(circle(17, 16, 6.5));
             k.fill(circle(17, 16, 5.2));
             k.cut(poly({{14.5, 16}, {16.4, 17.9}, {19.6, 14.2}}), 1.6);
         }},
        {"circle.hexagongrid.fill",
         [](OSymbolPen& k) {
             k.fill(circle(12, 12, 10));
             // The six outer holes sit about 5 from the centre, so a radius of 1.6 leaves about
             // 1.8 between neighbours. Only the first entry names std::pair; the bare braces after
             // it take their type from it.
             for (auto [x, y] :
                  {std::pair{12.0, 7.0}, {7.7, 9.5}, {16.3, 9.5}, {12.0, 12.0}, {7.7, 14.5}, {16.3, 14.5}, {12.0, 17.0}})
                 k.cut(circle(x, y, 1.6));
         }},
        {"cpu",
         [](OSymbolPen& k) {
             k.stroke(rrect(6, 6, 12, 12, 2), 2);
             k.fill(rrect(9.5, 9.5, 5, 5, 1));
             chipPins(k);
         }},
        {"memorychip",
         [](OSymbolPen& k) {
             k.fill(rrect(2, 7, 20, 10, 1.5));
             for (double x : {6.0, 10.0, 14.0, 18.0}) k.cut(rrect(x - 1, 9.5, 2, 5, 0.5));
         }},
        {"bolt.fill",
         [](OSymbolPen& k) {
             k.fill(poly({{13.5, 1.5}, {4.5, 13.5}, {11, 13.5}, {10, 22.5}, {19.5, 10}, {12.5, 10}}, true));
         }},
        {"thermometer", [](OSymbolPen& k) { thermometer(k, 8, 2); }},
        {"network",
         [](OSymbolPen& k) {
             k.stroke(circle(12, 12, 9.5), 1.8);
             QPainterPath e;
             e.addEllipse(QPointF(12, 12), 4, 9.5);
             k.stroke(e, 1.6);
             k.stroke(poly({{2.5, 12}, {21.5, 12}}), 1.6);
         }},
        {"wifi",
         [](OSymbolPen& k) {
             for (double r : {4.0, 8.0, 12.0}) {
                 QPainterPath a;
                 // Without arcMoveTo the path would start at (0, 0) and arcTo would add a line
                 // from there to the arc. Angles run counter-clockwise from three o'clock, so 45
                 // with a sweep of 90 covers the top quarter around the dot at (12, 19).
                 a.arcMoveTo(QRectF(12 - r, 19 - r, 2 * r, 2 * r), 45);
                 a.arcTo(QRectF(12 - r, 19 - r, 2 * r, 2 * r), 45, 90);
                 k.stroke(a, 2.2);
             }
             k.fill(circle(12, 19, 1.6));
         }},
        {"battery.100", [](OSymbolPen& k) { battery(k, 14); }},
        {"battery.100.bolt",
         [](OSymbolPen& k) {
             battery(k, 14);
             k.cut(poly({{12.2, 7.5}, {8.2, 12.6}, {11.2, 12.6}, {10.6, 16.5}, {14.8, 11.2}, {11.8, 11.2}}, true));
         }},
        {"battery.75", [](OSymbolPen& k) { battery(k, 10.5); }},
        {"internaldrive",
         [](OSymbolPen& k) {
             k.stroke(rrect(2.5, 6.5, 19, 11, 2.5), 1.8);
             k.stroke(poly({{2.5, 13}, {21.5, 13}}), 1.4);
             k.fill(circle(17.5, 15.3, 1.1));
         }},
        {"thermometer.medium", [](OSymbolPen& k) { thermometer(k, 11, 2.2); }},
        {"cpu.fill",
         [](OSymbolPen& k) {
             k.fill(rrect(5.5, 5.5, 13, 13, 2.5));
             k.cut(rrect(9.5, 9.5, 5, 5, 1), 1.4);
             chipPins(k);
         }},
        {"sensor.tag.radiowaves.forward",
         [](OSymbolPen& k) {
             k.fill(rrect(3, 8, 9, 9, 2.5));
             for (double r : {4.0, 7.5}) {
                 QPainterPath a;
                 a.arcMoveTo(QRectF(11 - r, 12.5 - r, 2 * r, 2 * r), 50);
                 a.arcTo(QRectF(11 - r, 12.5 - r, 2 * r, 2 * r), 50, -100);
                 k.stroke(a, 1.8);
             }
         }},
        {"laptopcomputer",
         [](OSymbolPen& k) {
             k.stroke(rrect(4.5, 5, 15, 10.5, 1.5), 1.8);
             k.fill(rrect(1.5, 17, 21, 2.5, 1.2));
         }},
        {"desktopcomputer",
         [](OSymbolPen& k) {
             k.stroke(rrect(2.5, 3.5, 19, 12.5, 2), 1.8);
             k.fill(rrect(2.5, 12.5, 19, 3.5, 1));
             k.stroke(poly({{10, 16}, {9.2, 20.5}}), 1.8);
             k.stroke(poly({{14, 16}, {14.8, 20.5}}), 1.8);
             k.stroke(poly({{7.5, 20.5}, {16.5, 20.5}}), 1.8);
         }},
        {"fanblades.fill",
         [](OSymbolPen& k) {
             for (double deg : {0.0, 120.0, 240.0}) {
                 QPainterPath blade;
                 blade.moveTo(12, 12);
                 blade.cubicTo(10, 6, 13, 2, 16.5, 3.5);
                 blade.cubicTo(18.5, 6, 16, 9.5, 12, 12);
                 k.fill(rotated(blade, deg));
             }
             // The hub hides the point where the three blades meet, so it comes after them; the
             // cut then opens its middle.
             k.fill(circle(12, 12, 2.6));
             k.cut(circle(12, 12, 1.1));
         }},
        {"cable.connector",
         [](OSymbolPen& k) {
             k.fill(rrect(7, 8, 10, 9, 1.5));
             k.stroke(poly({{9.5, 8}, {9.5, 4}}), 1.8);
             k.stroke(poly({{14.5, 8}, {14.5, 4}}), 1.8);
             k.stroke(poly({{12, 17}, {12, 22}}), 2.2);
         }},
        {"antenna.radiowaves.left.and.right",
         [](OSymbolPen& k) {
             k.fill(circle(12, 9, 2));
             k.stroke(poly({{12, 11}, {12, 21.5}}), 2);
             for (double r : {5.0, 9.0}) {
                 QPainterPath right, left;
                 right.arcMoveTo(QRectF(12 - r, 9 - r, 2 * r, 2 * r), 40);
                 // A negative sweep runs clockwise, here from 40 to -40. The left arc goes
                 // counter-clockwise from 140 to 220, which makes the two mirror images.
                 right.arcTo(QRectF(12 - r, 9 - r, 2 * r, 2 * r), 40, -80);
                 left.arcMoveTo(QRectF(12 - r, 9 - r, 2 * r, 2 * r), 140);
                 left.arcTo(QRectF(12 - r, 9 - r, 2 * r, 2 * r), 140, 80);
                 k.stroke(right, 1.8);
                 k.stroke(left, 1.8);
             }
         }},
        {"display",
         [](OSymbolPen& k) {
             k.stroke(rrect(2.5, 3.5, 19, 13, 2), 1.8);
             k.stroke(poly({{9, 20.5}, {15, 20.5}}), 2);
             k.stroke(poly({{12, 16.5}, {12, 20.5}}), 1.8);
         }},
        {"speedometer",
         [](OSymbolPen& k) {
             QPainterPath a;
             a.arcMoveTo(QRectF(2.5, 4, 19, 19), 210);
             // Sweeping -240 from 210 ends at -30 and leaves the lowest 120 degrees open. The box
             // is centred on (12, 13.5), which is also the needle's pivot, so the two must move
             // together.
             a.arcTo(QRectF(2.5, 4, 19, 19), 210, -240);
             k.stroke(a, 2);
             k.stroke(poly({{12, 13.5}, {16.5, 8.5}}), 2.2);
             k.fill(circle(12, 13.5, 1.8));
         }},
        {"gauge.with.needle",
         [](OSymbolPen& k) {
             k.stroke(circle(12, 12, 9.5), 1.8);
             for (double a : {150.0, 120.0, 90.0, 60.0, 30.0}) k.stroke(poly({onCircle(5.8, a), onCircle(7, a)}), 1.4);
             k.stroke(poly({{12, 12}, onCircle(6, 50)}), 2);
             k.fill(circle(12, 12, 1.9));
         }},
        {"waveform.path.ecg",
         [](OSymbolPen& k) {
             k.stroke(poly({{1.5, 12.5}, {6, 12.5}, {8, 8.5}, {10.5, 19}, {13.5, 4}, {16, 15.5}, {17.5, 12.5}, {22.5, 12.5}}), 2);
         }},
        {"globe",
         [](OSymbolPen& k) {
             k.stroke(circle(12, 12, 9.5), 1.8);
             QPainterPath meridian;
             meridian.addEllipse(QPointF(12, 12), 4.2, 9.5);
             k.stroke(meridian, 1.5);
             k.stroke(poly({{2.5, 12}, {21.5, 12}}), 1.5);
             k.stroke(poly({{4.4, 7.2}, {19.6, 7.2}}), 1.3);
             k.stroke(poly({{4.4, 16.8}, {19.6, 16.8}}), 1.3);
         }},
        {"gauge.with.dots.needle.50percent",
         [](OSymbolPen& k) {
             k.stroke(circle(12, 12, 9.5), 1.8);
             // The dots span the half circle from 180 to 0, so the needle at 90 stands at its
             // middle and its tip runs into the top dot.
             for (double a : {180.0, 140.0, 90.0, 40.0, 0.0})
                 k.fill(QPainterPath(circle(onCircle(6.4, a).x(), onCircle(6.4, a).y(), 1.15)));
             k.stroke(poly({{12, 12.5}, onCircle(6.2, 90)}), 2);
             k.fill(circle(12, 12.5, 2));
         }},
    };
    set.insert(own.begin(), own.end());
}

} // namespace ovra
