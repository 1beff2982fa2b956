/*
 * Draws small one-colour symbols from vector shapes and makes them available by name through the
 * shared symbol registry. A table maps most names to drawing functions, while the battery levels
 * share one function that works out the fill from the name. The first call to draw() or has()
 * registers them all as one set, and both then look names up in the registry under that set's
 * name. The drawing functions set the pen and brush they need as they go, so the order of calls
 * inside each one matters.
 */
#include "features/menubar/GlyphSymbols.h"

#include "design/symbols/OSymbolPen.h"
#include "design/symbols/OSymbolRegistry.h"
#include "design/symbols/OSymbolShapes.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace ovra {

namespace {

// Used both to register the set and to look it up; the two have to agree or the symbols here would
// not be found.
constexpr std::string_view kTraySet = "tray";

// Drawn on a 24 x 24 grid, like the design system's symbols.
using Draw = std::function<void(QPainter&, const QColor&)>;
using symbolshape::onCircle;
using symbolshape::roundPen;

// A thermometer whose column of mercury reaches up to `top`.
void thermometer(QPainter& p, const QColor& c, double top) {
    // Since y grows downwards, a smaller `top` means a longer column: 13.5 leaves 3.5 units down
    // to y 17, 10 leaves 7 and 5.5 leaves 11.5. The column ends inside the bulb, which spans y 14
    // to 22, so the two join.
    p.setPen(roundPen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(9.5, 2.5, 5, 14), 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 18), 4, 4);
    p.setPen(roundPen(c, 2));
    p.drawLine(QPointF(12, top), QPointF(12, 17));
}

// Built on the first call and kept for the life of the program. The keys are views of string
// literals, so they stay valid; a key made from a temporary string would dangle.
const std::map<std::string_view, Draw>& table() {
    static const std::map<std::string_view, Draw> t{
        {"antenna.radiowaves.left.and.right",
         [](QPainter& p, const QColor& c) {
             p.setPen(roundPen(c, 1.8));
             p.setBrush(Qt::NoBrush);
             for (double r : {4.5, 8.5}) {
                 // Qt measures arcs in sixteenths of a degree, counterclockwise from three
                 // o'clock. This one runs from 135 to 225 degrees on the left, the next from -45
                 // to 45 on the right.
                 p.drawArc(QRectF(12 - r, 10 - r, 2 * r, 2 * r), 135 * 16, 90 * 16);
                 p.drawArc(QRectF(12 - r, 10 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
             }
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             p.drawEllipse(QPointF(12, 10), 2, 2);
             p.setPen(roundPen(c, 2));
             // Starts at y 12, the lower edge of the dot of radius 2 centred on y 10.
             p.drawLine(QPointF(12, 12), QPointF(12, 21.5));
         }},
        // The rate arrows of the small network cell: solid, so a few pixels still read at full
        // strength on a light panel (a stroked arrow of that size is all half-covered pixels).
        {"tray.arrow.up",
         [](QPainter& p, const QColor& c) {
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             p.drawPolygon(QPolygonF({{12, 1}, {22, 12}, {2, 12}}));
             // The shaft begins at y 11 while the head ends at 12; the overlap of one unit keeps a
             // seam from showing between them.
             p.drawRect(QRectF(8, 11, 8, 12));
         }},
        {"tray.arrow.down",
         [](QPainter& p, const QColor& c) {
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             // The up arrow mirrored: the head fills y 12 to 23 and the shaft runs from 1 to 13,
             // again overlapping by one.
             p.drawPolygon(QPolygonF({{12, 23}, {22, 12}, {2, 12}}));
             p.drawRect(QRectF(8, 1, 8, 12));
         }},
        {"arrow.down.doc",
         [](QPainter& p, const QColor& c) {
             p.setPen(roundPen(c, 1.7));
             p.setBrush(Qt::NoBrush);
             // The slanted edge from (14, 2.5) to (19, 7.5) is the page's cut corner; drawPolygon
             // closes the outline. The other arrow page repeats these points, so a change to one
             // needs the same in the other.
             p.drawPolygon(QPolygonF({{5, 2.5}, {14, 2.5}, {19, 7.5}, {19, 21.5}, {5, 21.5}}));
             p.drawLine(QPointF(12, 8), QPointF(12, 17));
             p.drawPolyline(QPolygonF({{8.5, 13.5}, {12, 17}, {15.5, 13.5}}));
         }},
        {"arrow.up.doc",
         [](QPainter& p, const QColor& c) {
             p.setPen(roundPen(c, 1.7));
             p.setBrush(Qt::NoBrush);
             p.drawPolygon(QPolygonF({{5, 2.5}, {14, 2.5}, {19, 7.5}, {19, 21.5}, {5, 21.5}}));
             p.drawLine(QPointF(12, 17), QPointF(12, 8));
             p.drawPolyline(QPolygonF({{8.5, 11.5}, {12, 8}, {15.5, 11.5}}));
         }},
        {"power",
         [](QPainter& p, const QColor& c) {
             p.setPen(roundPen(c, 2.2));
             p.setBrush(Qt::NoBrush);
             // Starts at 120 degrees and sweeps 300, ending at 420, which is 60. That leaves a gap
             // of 60 degrees centred on the top, where the upright line goes.
             p.drawArc(QRectF(4, 4.5, 16, 16), 120 * 16, 300 * 16);
             p.drawLine(QPointF(12, 2.5), QPointF(12, 11));
         }},
        {"fan.fill",
         [](QPainter& p, const QColor& c) {
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             for (int i = 0; i < 3; ++i) {
                 // Each blade is the same path turned about the centre of the grid. Saving and
                 // restoring keeps the turns at 0, 120 and 240 degrees; otherwise they would add
                 // up, and the hub would be moved as well.
                 p.save();
                 p.translate(12, 12);
                 p.rotate(i * 120.0);
                 QPainterPath blade;
                 blade.moveTo(0, -1.5);
                 blade.cubicTo(-2, -8, 3, -11, 6.5, -8.5);
                 blade.cubicTo(7, -5, 3, -2, 0.5, -0.5);
                 blade.closeSubpath();
                 p.drawPath(blade);
                 p.restore();
             }
             // Covers the blade roots, which start 1.5 units or less from the centre.
             p.drawEllipse(QPointF(12, 12), 2.2, 2.2);
         }},
        {"thermometer.low", [](QPainter& p, const QColor& c) { thermometer(p, c, 13.5); }},
        {"thermometer.high", [](QPainter& p, const QColor& c) { thermometer(p, c, 5.5); }},
        {"flame.fill",
         [](QPainter& p, const QColor& c) {
             QPainterPath f;
             f.moveTo(12, 2);
             f.cubicTo(13, 7, 19, 9, 19, 15);
             f.cubicTo(19, 19.5, 15.5, 22, 12, 22);
             f.cubicTo(8.5, 22, 5, 19.5, 5, 15);
             f.cubicTo(5, 11, 8, 9.5, 8.5, 6.5);
             f.cubicTo(10, 8, 10.5, 9.5, 10.5, 11);
             f.cubicTo(12, 9, 12.5, 5, 12, 2);
             f.closeSubpath();
             // fillPath takes the colour directly and ignores the painter's pen and brush, so
             // neither is set here.
             p.fillPath(f, c);
         }},
        {"internaldrive.fill",
         [](QPainter& p, const QColor& c) {
             QPainterPath body;
             body.addRoundedRect(QRectF(2.5, 6.5, 19, 11), 3, 3);
             QPainterPath led;
             led.addEllipse(QPointF(17.5, 14.5), 1.2, 1.2);
             // With a single colour the light can only show as a hole, so it is cut out of the
             // body and the background shows through.
             p.fillPath(body.subtracted(led), c);
         }},
        {"cable.connector",
         [](QPainter& p, const QColor& c) {
             p.setPen(roundPen(c, 1.8));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(6, 7, 12, 9), 1.5, 1.5);
             p.drawLine(QPointF(9.5, 7), QPointF(9.5, 3));
             p.drawLine(QPointF(14.5, 7), QPointF(14.5, 3));
             p.drawLine(QPointF(12, 16), QPointF(12, 21.5));
         }},
        {"lock.shield",
         [](QPainter& p, const QColor& c) {
             QPainterPath s;
             s.moveTo(12, 2.5);
             s.lineTo(19.5, 5.5);
             s.cubicTo(19.5, 13, 16.5, 18.5, 12, 21.5);
             s.cubicTo(7.5, 18.5, 4.5, 13, 4.5, 5.5);
             s.closeSubpath();
             p.setPen(roundPen(c, 1.7));
             p.setBrush(Qt::NoBrush);
             p.drawPath(s);
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             p.drawRoundedRect(QRectF(9, 11, 6, 5), 1, 1);
             p.setPen(roundPen(c, 1.4));
             p.setBrush(Qt::NoBrush);
             // The upper half of an ellipse centred on y 10.5: an arch whose ends stop just above
             // the lock body, which starts at y 11.
             p.drawArc(QRectF(10, 8, 4, 5), 0, 180 * 16);
         }},
        {"cpu.fill",
         [](QPainter& p, const QColor& c) {
             QPainterPath body;
             body.addRoundedRect(QRectF(5.5, 5.5, 13, 13), 2.5, 2.5);
             QPainterPath core;
             core.addRoundedRect(QRectF(9.5, 9.5, 5, 5), 1, 1);
             p.fillPath(body.subtracted(core), c);
             p.setPen(roundPen(c, 1.6));
             // Each value places one pin on each of the four sides, so three values make twelve.
             for (double v : {9.0, 12.0, 15.0}) {
                 p.drawLine(QPointF(v, 2.5), QPointF(v, 5));
                 p.drawLine(QPointF(v, 19), QPointF(v, 21.5));
                 p.drawLine(QPointF(2.5, v), QPointF(5, v));
                 p.drawLine(QPointF(19, v), QPointF(21.5, v));
             }
         }},
        {"internaldrive",
         [](QPainter& p, const QColor& c) {
             p.setPen(roundPen(c, 1.8));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(2.5, 6.5, 19, 11), 3, 3);
             p.setPen(roundPen(c, 1.6));
             p.drawLine(QPointF(2.5, 13), QPointF(21.5, 13));
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             p.drawEllipse(QPointF(17.5, 15.2), 1, 1);
         }},
        {"thermometer.medium", [](QPainter& p, const QColor& c) { thermometer(p, c, 10); }},
        {"gauge.with.dots.needle.50percent",
         [](QPainter& p, const QColor& c) {
             const QPointF centre(12, 13.5);
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             // Seven dots, from 180 degrees down to 0 in steps of 30. The fourth, at i = 3, is at
             // 90, the angle of the needle, whose length of 7 stops short of the dot's inner edge
             // at 9 - 1.25 = 7.75.
             for (int i = 0; i <= 6; ++i) p.drawEllipse(onCircle(centre, 9, 180 - i * 30.0), 1.25, 1.25);
             p.setPen(roundPen(c, 2.2));
             p.drawLine(centre, onCircle(centre, 7, 90));
             p.setPen(Qt::NoPen);
             // The brush set before the dots is still in force, so only the pen has to be turned
             // off for the hub.
             p.drawEllipse(centre, 2.3, 2.3);
             p.setPen(roundPen(c, 1.8));
             p.drawLine(QPointF(6, 20.5), QPointF(18, 20.5));
         }},
    };
    return t;
}

// battery.0 ... battery.100.bolt: an outline with a level fill and, charging, a bolt cut out.
bool drawBattery(QPainter& p, std::string_view name, const QColor& c) {
    // A negative level marks a name that is not a battery; the function then returns false before
    // touching the painter.
    double level = -1;
    bool bolt = false;
    if (name == "battery.0")
        level = 0;
    else if (name == "battery.25")
        level = 0.25;
    else if (name == "battery.50")
        level = 0.5;
    else if (name == "battery.75")
        level = 0.75;
    else if (name == "battery.100.bolt")
        level = 1, bolt = true;
    if (level < 0) return false;
    p.setPen(roundPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 7, 18, 10), 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(20.8, 10, 1.7, 4), 0.8, 0.8);
    QPainterPath fill;
    // A full level is 14 wide, leaving 2 units inside the outline at either end, so 0.25 gives 3.5
    // and 0.5 gives 7. At level 0 the path stays empty and only the outline and the terminal show.
    if (level > 0) fill.addRoundedRect(QRectF(4, 9, 14 * level, 6), 1, 1);
    // The bolt reaches from y 7.5 to 16.5 but the fill only from 9 to 15, so its tips cut nothing
    // away.
    if (bolt) {
        QPainterPath b;
        b.addPolygon(QPolygonF({{12.5, 7.5}, {8, 12.8}, {11, 12.8}, {10, 16.5}, {14.5, 11.2}, {11.5, 11.2}}));
        b.closeSubpath();
        fill = fill.subtracted(b.translated(0, 0));
    }
    p.drawPath(fill);
    return true;
}

// The tray's set: its own symbols and the battery levels, drawn straight on the painter.
void registerTraySymbols() {
    // The static's initialiser runs once, so later calls register nothing again; the value itself
    // carries no information.
    static const bool added = [] {
        OSymbolRegistry::Set set;
        // Adapts a function of painter and colour to the registry's pen. The function is captured
        // by value, because the parameter is gone when the symbol is drawn.
        const auto direct = [](Draw draw) { return OSymbolRegistry::direct([draw](OSymbolPen& k) { draw(k.p, k.c); }); };
        for (const auto& [name, draw] : table()) set.emplace(std::string(name), direct(draw));
        // These names must match those drawBattery knows. Its result is dropped here, so a name
        // missing there would be registered yet draw nothing. The captured views point at literals
        // and stay valid.
        for (const std::string_view name : {"battery.0", "battery.25", "battery.50", "battery.75", "battery.100.bolt"})
            set.emplace(std::string(name), direct([name](QPainter& p, const QColor& c) { drawBattery(p, name, c); }));
        OSymbolRegistry::shared().extend(kTraySet, std::move(set));
        return true;
    }();
    (void)added;
}

} // namespace

// Registration comes first in both functions, so callers need no set-up step of their own.
void GlyphSymbols::draw(QPainter& p, const QRectF& rect, std::string_view name, const QColor& color) {
    registerTraySymbols();
    OSymbolRegistry::shared().draw(p, rect, name, color, kTraySet);
}

bool GlyphSymbols::has(std::string_view name) {
    registerTraySymbols();
    return OSymbolRegistry::shared().find(name, kTraySet) != nullptr;
}

} // namespace ovra
