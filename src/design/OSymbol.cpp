/*
 * Draws icons by name from shapes laid out on a 24 x 24 grid. A table built on first use maps each
 * name to a function that strokes, fills and cuts paths through a Pen, and small helpers build the
 * paths that several icons share. OSymbol::draw runs the function on a transparent image sized for
 * the target and then places that image in the middle of the rectangle. The separate image matters
 * because cuts erase pixels and would otherwise bite into the background. An unknown name yields a
 * dotted circle; has tells beforehand whether a name is in the table.
 */
#include "design/OSymbol.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace ovra {

namespace {

// Every symbol is drawn on a 24 x 24 grid; the painter is already scaled and coloured.
struct Pen {
    // Borrowed, so the painter must outlive the Pen. stroke and fill both set pen and brush anew,
    // and an entry can therefore call them in any order without clearing up in between.
    QPainter& p;
    QColor c;
    // Widths are in grid units, and the round caps add half the width at each end: a line ending
    // at y = 4 with the default 2.2 reaches y = 2.9.
    void stroke(const QPainterPath& path, double w = 2.2) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    void fill(const QPainterPath& path) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(path);
    }
    // Cuts shape out of what was drawn (for glyphs on filled badges).
    void cut(const QPainterPath& path, double w = 0) {
        // Saved and restored so that the clearing mode does not carry over to the next stroke or
        // fill, which would then erase instead of paint.
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        // With a width the line along the path is erased, without one the area inside it. A cut
        // affects just what is already drawn, so an entry must fill its badge first and cut
        // afterwards.
        if (w > 0) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
        }
        p.drawPath(path);
        p.restore();
    }
};

// Joins the points by straight lines in the given order; close adds the edge from the last point
// back to the first. An empty list gives an empty path.
QPainterPath poly(std::initializer_list<QPointF> pts, bool close = false) {
    QPainterPath path;
    bool first = true;
    for (const auto& pt : pts) {
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    if (close) path.closeSubpath();
    return path;
}

QPainterPath circle(double cx, double cy, double r) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

QPainterPath rrect(double x, double y, double w, double h, double r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

// A tick of three points, sized by s around x = 12 and moved by dx and dy. At s = 1 they are (6,
// 12.5), (10, 16) and (18.5, 7); at 0.8 they are (7.2, 12.5), (10.4, 15.2) and (17.2, 8). The left
// end keeps its height whatever the scale.
QPainterPath check(double s = 1, double dx = 0, double dy = 0) {
    return poly({{dx + 12 - 6 * s, dy + 12.5}, {dx + 12 - 2 * s, dy + 12 + 4 * s}, {dx + 12 + 6.5 * s, dy + 12 - 5 * s}});
}

// s is half the side of the square the cross spans: 6.5 around the centre runs from 5.5 to 18.5.
// The second moveTo keeps the two bars apart, with no line between them.
QPainterPath cross(double s, double cx = 12, double cy = 12) {
    QPainterPath path;
    path.moveTo(cx - s, cy - s);
    path.lineTo(cx + s, cy + s);
    path.moveTo(cx + s, cy - s);
    path.lineTo(cx - s, cy + s);
    return path;
}

QPainterPath sparkle(double cx, double cy, double r) {
    QPainterPath path;
    // The control points lie close to the centre and pull the four sides inward, which makes the
    // points slender. With a radius of 8 they sit 1.44 off the centre on each axis; a larger
    // factor gives a fatter star.
    const double k = r * 0.18;
    path.moveTo(cx, cy - r);
    path.quadTo(cx + k, cy - k, cx + r, cy);
    path.quadTo(cx + k, cy + k, cx, cy + r);
    path.quadTo(cx - k, cy + k, cx - r, cy);
    path.quadTo(cx - k, cy - k, cx, cy - r);
    path.closeSubpath();
    return path;
}

QPainterPath folder() {
    QPainterPath path = rrect(2, 6, 20, 14, 2.5);
    path.addPath(poly({{2.5, 8}, {2.5, 5.5}, {3.5, 4}, {9, 4}, {11, 6.5}, {11, 8}}, true));
    return path.simplified();
}

QPainterPath doc() { return poly({{5, 2.5}, {14, 2.5}, {19.5, 8}, {19.5, 21.5}, {5, 21.5}}, true); }

QPainterPath shield() {
    QPainterPath path;
    path.moveTo(12, 2);
    path.lineTo(20, 5);
    path.cubicTo(20, 13, 17, 19, 12, 22);
    path.cubicTo(7, 19, 4, 13, 4, 5);
    path.closeSubpath();
    return path;
}

QPainterPath drive() { return rrect(2, 7, 20, 11, 3); }

QPainterPath gear() {
    QPainterPath path;
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth = rrect(10.2, 1.5, 3.6, 5, 1);
        // Transforms apply in reverse order of the calls: the tooth is moved to the origin,
        // turned, and moved back. It is drawn at twelve o'clock, from y = 1.5 to 6.5, and so
        // overlaps the disc, whose top is at y = 4.5.
        QTransform t;
        t.translate(12, 12);
        t.rotate(i * 45.0);
        t.translate(-12, -12);
        path.addPath(t.map(tooth));
    }
    path.addPath(circle(12, 12, 7.5));
    return path.simplified();
}

// A filled arrowhead whose tip lies `ahead` past `at` in direction `dir` (a unit vector).
QPainterPath arrowhead(QPointF at, QPointF dir, double ahead = 2.6, double back = 1.6, double half = 3.2) {
    // The direction turned by a quarter, which spreads the base. With the defaults, at (0, 0) and
    // direction (1, 0), the tip is (2.6, 0) and the base corners are (-1.6, 3.2) and (-1.6, -3.2).
    // A direction that is not of unit length would scale the whole head.
    const QPointF normal(-dir.y(), dir.x());
    return poly({at + dir * ahead, at - dir * back + normal * half, at - dir * back - normal * half}, true);
}

// The point at `degrees` (counter-clockwise from three o'clock) on a circle around (12, 12).
QPointF onCircle(double r, double degrees) {
    const double a = degrees * 3.14159265358979 / 180.0;
    // The sine is subtracted because y grows downwards: radius 7 at 90 degrees is (12, 5), above
    // the centre.
    return {12 + r * std::cos(a), 12 - r * std::sin(a)};
}

// Turns the path around (cx, cy). Positive degrees go clockwise on the screen, the opposite sense
// to onCircle: (12, 3) turned by 45 moves to about (18.4, 5.6), up and to the right.
QPainterPath rotated(const QPainterPath& path, double degrees, double cx = 12, double cy = 12) {
    QTransform t;
    t.translate(cx, cy);
    t.rotate(degrees);
    t.translate(-cx, -cy);
    return t.map(path);
}

using Draw = std::function<void(Pen&)>;

// The entries are built once, on the first call, and shared by draw, has and names. The
// transparent comparator lets find take a string_view without building a string. Names must be
// unique, since the map keeps one entry per name.
const std::map<std::string, Draw, std::less<>>& table() {
    static const std::map<std::string, Draw, std::less<>> t{
        {"checkmark", [](Pen& k) { k.stroke(check(), 2.8); }},
        {"xmark", [](Pen& k) { k.stroke(cross(6.5), 2.6); }},
        {"plus",
         [](Pen& k) {
             k.stroke(poly({{12, 4}, {12, 20}}));
             k.stroke(poly({{4, 12}, {20, 12}}));
         }},
        {"minus",
         [](Pen& k) {
             k.stroke(poly({{4, 12}, {20, 12}}), 2.6);
         }},
        {"checkmark.circle.fill",
         [](Pen& k) {
             k.fill(circle(12, 12, 10));
             k.cut(check(0.8), 2.4);
         }},
        {"xmark.circle.fill",
         [](Pen& k) {
             k.fill(circle(12, 12, 10));
             k.cut(cross(4), 2.4);
         }},
        {"info.circle.fill",
         [](Pen& k) {
             k.fill(circle(12, 12, 10));
             k.cut(poly({{12, 11}, {12, 17}}), 2.4);
             k.cut(circle(12, 7.3, 1.5));
         }},
        {"exclamationmark.triangle.fill",
         [](Pen& k) {
             QPainterPath tri = poly({{12, 2.5}, {22.5, 20.5}, {1.5, 20.5}}, true);
             // Pen and brush are set directly because the triangle needs both at once: the
             // round-jointed outline softens the corners, which a plain fill would leave sharp. It
             // also adds one unit on each side, so the base ends at y = 21.5.
             k.p.setPen(QPen(k.c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             k.p.setBrush(k.c);
             k.p.drawPath(tri);
             k.cut(poly({{12, 8.5}, {12, 13.5}}), 2.4);
             k.cut(circle(12, 17, 1.4));
         }},
        {"circle.lefthalf.filled",
         [](Pen& k) {
             k.stroke(circle(12, 12, 9), 2);
             QPainterPath half;
             half.moveTo(12, 3);
             // Starts at the top and sweeps 180 degrees counter-clockwise through the left to the
             // bottom; closing the path then draws the straight edge along the diameter.
             half.arcTo(QRectF(3, 3, 18, 18), 90, 180);
             half.closeSubpath();
             k.fill(half);
         }},
        {"sun.max.fill",
         [](Pen& k) {
             k.fill(circle(12, 12, 4.8));
             for (int i = 0; i < 8; ++i) {
                 QTransform t;
                 t.translate(12, 12);
                 t.rotate(i * 45.0);
                 // The ray is given around the origin, so turning and then moving to (12, 12) is
                 // enough. Its round cap starts 7 units from the centre, which leaves a gap of 2.2
                 // to the disc.
                 k.stroke(t.map(poly({{0, -8}, {0, -10.5}})), 2);
             }
         }},
        {"moon.fill",
         [](Pen& k) {
             QPainterPath moon = circle(11, 12.5, 9);
             // Taking away a circle up and to the right leaves a crescent that opens that way.
             moon = moon.subtracted(circle(16.5, 8, 7.5));
             k.fill(moon);
         }},
        {"folder.fill", [](Pen& k) { k.fill(folder()); }},
        {"folder", [](Pen& k) { k.stroke(folder(), 1.8); }},
        {"doc.fill",
         [](Pen& k) {
             k.fill(doc());
             // The fold is an erased line along the corner's two inner edges, so the turned-down
             // triangle itself stays filled.
             k.cut(poly({{14, 2.5}, {14, 8}, {19.5, 8}}), 1.4);
         }},
        {"film.fill",
         [](Pen& k) {
             k.fill(rrect(3, 3, 18, 18, 2.5));
             for (int i = 0; i < 4; ++i) {
                 // The holes start at y = 5, 9, 13 and 17 and are 2 high, so the columns span 5 to
                 // 19, the same as the frame cut out between them.
                 k.cut(rrect(4.5, 5 + i * 4, 2.5, 2, 0.5));
                 k.cut(rrect(17, 5 + i * 4, 2.5, 2, 0.5));
             }
             k.cut(rrect(8.5, 5, 7, 14, 1));
         }},
        {"music.note",
         [](Pen& k) {
             k.fill(circle(8, 18, 3.5));
             k.stroke(poly({{11.2, 18}, {11.2, 3.5}, {18, 6.5}}), 2.2);
         }},
        {"archivebox.fill",
         [](Pen& k) {
             k.fill(rrect(2.5, 3.5, 19, 5, 1.5));
             k.fill(rrect(4, 10, 16, 11, 1.5));
             k.cut(poly({{9.5, 13.5}, {14.5, 13.5}}), 2);
         }},
        {"app.fill", [](Pen& k) { k.fill(rrect(3, 3, 18, 18, 5)); }},
        {"photo.fill",
         [](Pen& k) {
             k.fill(rrect(2, 4, 20, 16, 3));
             k.cut(poly({{4.5, 17.5}, {9.5, 11}, {13, 15}, {15.5, 12.5}, {19.5, 17.5}}, true));
             k.cut(circle(16, 8.5, 1.8));
         }},
        {"trash.fill",
         [](Pen& k) {
             k.fill(poly({{5, 7}, {19, 7}, {17.8, 21.5}, {6.2, 21.5}}, true));
             k.stroke(poly({{3.5, 5}, {20.5, 5}}), 2);
             k.stroke(poly({{9.5, 4.5}, {10, 2.5}, {14, 2.5}, {14.5, 4.5}}), 1.6);
         }},
        {"sparkles",
         [](Pen& k) {
             k.fill(sparkle(10, 13, 8));
             k.fill(sparkle(18.5, 5.5, 3.5));
             k.fill(sparkle(19, 18.5, 2.5));
         }},
        {"magnifyingglass",
         [](Pen& k) {
             k.stroke(circle(10, 10, 6.5), 2.4);
             k.stroke(poly({{15, 15}, {21, 21}}), 2.8);
         }},
        {"arrow.clockwise",
         [](Pen& k) {
             QPainterPath a;
             a.arcMoveTo(QRectF(4, 4, 16, 16), 60);
             // The arc is traced counter-clockwise from 60 to 350 degrees, but the arrowhead sits
             // at its starting end and points right, so the symbol reads as clockwise. The gap of
             // 70 degrees leaves room for the head.
             a.arcTo(QRectF(4, 4, 16, 16), 60, 290);
             k.stroke(a, 2.2);
             k.fill(poly({{14.5, 2}, {20, 5.5}, {14.5, 9}}, true));
         }},
        {"chevron.right",
         [](Pen& k) {
             k.stroke(poly({{9, 5}, {16, 12}, {9, 19}}), 2.6);
         }},
        {"chevron.down",
         [](Pen& k) {
             k.stroke(poly({{5, 9}, {12, 16}, {19, 9}}), 2.6);
         }},
        {"chevron.left",
         [](Pen& k) {
             k.stroke(poly({{15, 5}, {8, 12}, {15, 19}}), 2.6);
         }},
        {"checkmark.shield.fill",
         [](Pen& k) {
             k.fill(shield());
             k.cut(check(0.7, 0, 0.5), 2.4);
         }},
        {"externaldrive.fill",
         [](Pen& k) {
             k.fill(drive());
             k.cut(circle(17.5, 12.5, 1.3));
         }},
        {"externaldrive.fill.badge.checkmark",
         [](Pen& k) {
             k.fill(rrect(2, 5, 17, 10, 2.5));
             // The badge needs a wider cut before its fill: radius 6.5 cleared and 5.2 filled
             // leaves a ring of 1.3 between it and the drive. Filled first, the badge would be
             // erased.
             k.cut(circle(17, 16, 6.5));
             k.fill(circle(17, 16, 5.2));
             k.cut(poly({{14.5, 16}, {16.4, 17.9}, {19.6, 14.2}}), 1.6);
         }},
        {"circle.hexagongrid.fill",
         [](Pen& k) {
             k.fill(circle(12, 12, 10));
             // One hole in the centre and six around it, each about 5 units away, as in a
             // honeycomb.
             for (auto [x, y] :
                  {std::pair{12.0, 7.0}, {7.7, 9.5}, {16.3, 9.5}, {12.0, 12.0}, {7.7, 14.5}, {16.3, 14.5}, {12.0, 17.0}})
                 k.cut(circle(x, y, 1.6));
         }},
        {"cpu",
         [](Pen& k) {
             k.stroke(rrect(6, 6, 12, 12, 2), 2);
             k.fill(rrect(9.5, 9.5, 5, 5, 1));
             // The same three positions serve all four sides, so the pins stay evenly spaced;
             // changing one value moves a pin on each side.
             for (double v : {9.0, 12.0, 15.0}) {
                 k.stroke(poly({{v, 2.5}, {v, 5}}), 1.6);
                 k.stroke(poly({{v, 19}, {v, 21.5}}), 1.6);
                 k.stroke(poly({{2.5, v}, {5, v}}), 1.6);
                 k.stroke(poly({{19, v}, {21.5, v}}), 1.6);
             }
         }},
        {"memorychip",
         [](Pen& k) {
             k.fill(rrect(2, 7, 20, 10, 1.5));
             // x is the middle of a slot: the slots cover 5 to 7, 9 to 11, 13 to 15 and 17 to 19,
             // with equal bars between them.
             for (double x : {6.0, 10.0, 14.0, 18.0}) k.cut(rrect(x - 1, 9.5, 2, 5, 0.5));
         }},
        {"bolt.fill",
         [](Pen& k) {
             k.fill(poly({{13.5, 1.5}, {4.5, 13.5}, {11, 13.5}, {10, 22.5}, {19.5, 10}, {12.5, 10}}, true));
         }},
        {"thermometer",
         [](Pen& k) {
             k.stroke(rrect(9.5, 2.5, 5, 14, 2.5), 1.8);
             k.fill(circle(12, 18, 4));
             k.stroke(poly({{12, 8}, {12, 17}}), 2);
         }},
        {"network",
         [](Pen& k) {
             k.stroke(circle(12, 12, 9.5), 1.8);
             QPainterPath e;
             e.addEllipse(QPointF(12, 12), 4, 9.5);
             k.stroke(e, 1.6);
             k.stroke(poly({{2.5, 12}, {21.5, 12}}), 1.6);
         }},
        {"wifi",
         [](Pen& k) {
             for (double r : {4.0, 8.0, 12.0}) {
                 QPainterPath a;
                 // Each arc covers 45 to 135 degrees around (12, 19), where the dot is drawn.
                 // Moving the symbol means changing the 19 in both rectangles and in the dot.
                 a.arcMoveTo(QRectF(12 - r, 19 - r, 2 * r, 2 * r), 45);
                 a.arcTo(QRectF(12 - r, 19 - r, 2 * r, 2 * r), 45, 90);
                 k.stroke(a, 2.2);
             }
             k.fill(circle(12, 19, 1.6));
         }},
        {"gearshape.fill",
         [](Pen& k) {
             k.fill(gear());
             k.cut(circle(12, 12, 3.2));
         }},
        {"arrow.up",
         [](Pen& k) {
             k.stroke(poly({{12, 20}, {12, 4}}), 2.4);
             k.stroke(poly({{6, 10}, {12, 4}, {18, 10}}), 2.4);
         }},
        {"arrow.down",
         [](Pen& k) {
             k.stroke(poly({{12, 4}, {12, 20}}), 2.4);
             k.stroke(poly({{6, 14}, {12, 20}, {18, 14}}), 2.4);
         }},
        {"battery.100",
         [](Pen& k) {
             k.stroke(rrect(2, 7, 18, 10, 2.5), 1.6);
             k.fill(rrect(4, 9, 14, 6, 1));
             k.fill(rrect(20.8, 10, 1.7, 4, 0.8));
         }},
        {"battery.100.bolt",
         [](Pen& k) {
             k.stroke(rrect(2, 7, 18, 10, 2.5), 1.6);
             k.fill(rrect(4, 9, 14, 6, 1));
             k.fill(rrect(20.8, 10, 1.7, 4, 0.8));
             // The bolt runs from y = 7.5 to 16.5 and the charge bar from 9 to 15, so the cut
             // crosses the bar's full height. It must follow the fills.
             k.cut(poly({{12.2, 7.5}, {8.2, 12.6}, {11.2, 12.6}, {10.6, 16.5}, {14.8, 11.2}, {11.8, 11.2}}, true));
         }},
        {"battery.75",
         [](Pen& k) {
             k.stroke(rrect(2, 7, 18, 10, 2.5), 1.6);
             // The bar's full width is 14 in the battery.100 entry; three quarters of that is
             // 10.5.
             k.fill(rrect(4, 9, 10.5, 6, 1));
             k.fill(rrect(20.8, 10, 1.7, 4, 0.8));
         }},
        {"internaldrive",
         [](Pen& k) {
             k.stroke(rrect(2.5, 6.5, 19, 11, 2.5), 1.8);
             k.stroke(poly({{2.5, 13}, {21.5, 13}}), 1.4);
             k.fill(circle(17.5, 15.3, 1.1));
         }},
        {"thermometer.medium",
         [](Pen& k) {
             k.stroke(rrect(9.5, 2.5, 5, 14, 2.5), 1.8);
             k.fill(circle(12, 18, 4));
             // The column starts at y = 11 here and at 8 in the plain thermometer entry, which
             // makes this one read lower.
             k.stroke(poly({{12, 11}, {12, 17}}), 2.2);
         }},
        {"cpu.fill",
         [](Pen& k) {
             k.fill(rrect(5.5, 5.5, 13, 13, 2.5));
             // With a width the cut erases a line around the inner square and not the square
             // itself, so the core stays filled inside a clear frame.
             k.cut(rrect(9.5, 9.5, 5, 5, 1), 1.4);
             for (double v : {9.0, 12.0, 15.0}) {
                 k.stroke(poly({{v, 2.5}, {v, 5}}), 1.6);
                 k.stroke(poly({{v, 19}, {v, 21.5}}), 1.6);
                 k.stroke(poly({{2.5, v}, {5, v}}), 1.6);
                 k.stroke(poly({{19, v}, {21.5, v}}), 1.6);
             }
         }},
        {"sensor.tag.radiowaves.forward",
         [](Pen& k) {
             k.fill(rrect(3, 8, 9, 9, 2.5));
             for (double r : {4.0, 7.5}) {
                 QPainterPath a;
                 a.arcMoveTo(QRectF(11 - r, 12.5 - r, 2 * r, 2 * r), 50);
                 // A negative sweep runs clockwise, here from 50 to -50 degrees, so the waves
                 // bulge to the right, away from the tag.
                 a.arcTo(QRectF(11 - r, 12.5 - r, 2 * r, 2 * r), 50, -100);
                 k.stroke(a, 1.8);
             }
         }},
        {"laptopcomputer",
         [](Pen& k) {
             k.stroke(rrect(4.5, 5, 15, 10.5, 1.5), 1.8);
             k.fill(rrect(1.5, 17, 21, 2.5, 1.2));
         }},
        {"desktopcomputer",
         [](Pen& k) {
             k.stroke(rrect(2.5, 3.5, 19, 12.5, 2), 1.8);
             k.fill(rrect(2.5, 12.5, 19, 3.5, 1));
             k.stroke(poly({{10, 16}, {9.2, 20.5}}), 1.8);
             k.stroke(poly({{14, 16}, {14.8, 20.5}}), 1.8);
             k.stroke(poly({{7.5, 20.5}, {16.5, 20.5}}), 1.8);
         }},
        {"checkmark.seal.fill",
         [](Pen& k) {
             QPainterPath seal;
             for (int i = 0; i < 24; ++i) {
                 const double a = i * M_PI / 12;
                 // Corners come every 15 degrees and alternate between the two radii, which gives
                 // a rim of twelve points. The number of corners must stay even, or two outer ones
                 // would meet at the seam.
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
        {"fanblades.fill",
         [](Pen& k) {
             for (double deg : {0.0, 120.0, 240.0}) {
                 QPainterPath blade;
                 blade.moveTo(12, 12);
                 blade.cubicTo(10, 6, 13, 2, 16.5, 3.5);
                 blade.cubicTo(18.5, 6, 16, 9.5, 12, 12);
                 // One blade is described from the centre and turned by thirds of a circle. The
                 // disc drawn afterwards covers the place where the three meet, so it has to come
                 // after them.
                 k.fill(rotated(blade, deg));
             }
             k.fill(circle(12, 12, 2.6));
             k.cut(circle(12, 12, 1.1));
         }},
        {"cable.connector",
         [](Pen& k) {
             k.fill(rrect(7, 8, 10, 9, 1.5));
             k.stroke(poly({{9.5, 8}, {9.5, 4}}), 1.8);
             k.stroke(poly({{14.5, 8}, {14.5, 4}}), 1.8);
             k.stroke(poly({{12, 17}, {12, 22}}), 2.2);
         }},
        {"antenna.radiowaves.left.and.right",
         [](Pen& k) {
             k.fill(circle(12, 9, 2));
             k.stroke(poly({{12, 11}, {12, 21.5}}), 2);
             for (double r : {5.0, 9.0}) {
                 QPainterPath right, left;
                 right.arcMoveTo(QRectF(12 - r, 9 - r, 2 * r, 2 * r), 40);
                 right.arcTo(QRectF(12 - r, 9 - r, 2 * r, 2 * r), 40, -80);
                 left.arcMoveTo(QRectF(12 - r, 9 - r, 2 * r, 2 * r), 140);
                 // The left waves mirror the right ones: right sweeps from 40 down to -40 degrees,
                 // left from 140 up to 220, hence the opposite signs.
                 left.arcTo(QRectF(12 - r, 9 - r, 2 * r, 2 * r), 140, 80);
                 k.stroke(right, 1.8);
                 k.stroke(left, 1.8);
             }
         }},
        {"lock.shield",
         [](Pen& k) {
             k.stroke(shield(), 1.8);
             k.fill(rrect(9, 11, 6, 5, 1));
             QPainterPath shackle;
             shackle.moveTo(10.3, 11.5);
             shackle.lineTo(10.3, 9.8);
             // The half circle goes clockwise over the top from the left leg to the right one. Its
             // centre is at y = 9.8, where the left leg ends, so there is no kink, and both legs
             // run down to 11.5, inside the body that begins at 11.
             shackle.arcTo(QRectF(10.3, 8.1, 3.4, 3.4), 180, -180);
             shackle.lineTo(13.7, 11.5);
             k.stroke(shackle, 1.4);
         }},
        {"display",
         [](Pen& k) {
             k.stroke(rrect(2.5, 3.5, 19, 13, 2), 1.8);
             k.stroke(poly({{9, 20.5}, {15, 20.5}}), 2);
             k.stroke(poly({{12, 16.5}, {12, 20.5}}), 1.8);
         }},
        {"speedometer",
         [](Pen& k) {
             QPainterPath a;
             a.arcMoveTo(QRectF(2.5, 4, 19, 19), 210);
             // The dial runs clockwise from 210 to -30 degrees, which leaves 120 degrees open at
             // the bottom. Its centre is (12, 13.5), where the needle starts and the hub is drawn.
             a.arcTo(QRectF(2.5, 4, 19, 19), 210, -240);
             k.stroke(a, 2);
             k.stroke(poly({{12, 13.5}, {16.5, 8.5}}), 2.2);
             k.fill(circle(12, 13.5, 1.8));
         }},
        {"trash",
         [](Pen& k) {
             k.stroke(poly({{5.5, 7}, {6.6, 20.5}, {17.4, 20.5}, {18.5, 7}}), 1.8);
             k.stroke(poly({{3.5, 6}, {20.5, 6}}), 2);
             k.stroke(poly({{9.5, 5.5}, {10, 3}, {14, 3}, {14.5, 5.5}}), 1.6);
             k.stroke(poly({{10, 10}, {10.3, 17}}), 1.5);
             k.stroke(poly({{14, 10}, {13.7, 17}}), 1.5);
         }},
        {"trash.circle",
         [](Pen& k) {
             k.stroke(circle(12, 12, 10), 1.8);
             k.fill(poly({{8.6, 9.5}, {9.3, 17}, {14.7, 17}, {15.4, 9.5}}, true));
             k.stroke(poly({{7.5, 8}, {16.5, 8}}), 1.6);
             k.stroke(poly({{10.5, 7.5}, {10.8, 6}, {13.2, 6}, {13.5, 7.5}}), 1.3);
         }},
        {"doc.viewfinder",
         [](Pen& k) {
             for (const auto& corner : {poly({{2.5, 7}, {2.5, 2.5}, {7, 2.5}}), poly({{17, 2.5}, {21.5, 2.5}, {21.5, 7}}),
                                        poly({{21.5, 17}, {21.5, 21.5}, {17, 21.5}}), poly({{7, 21.5}, {2.5, 21.5}, {2.5, 17}})})
                 k.stroke(corner, 1.8);
             k.stroke(poly({{8, 6.5}, {13.2, 6.5}, {16.5, 9.8}, {16.5, 17.5}, {8, 17.5}}, true), 1.6);
             k.stroke(poly({{13, 6.7}, {13, 10}, {16.3, 10}}), 1.3);
         }},
        {"doc.on.doc",
         [](Pen& k) {
             k.stroke(rrect(8, 2.5, 12, 15, 2.2), 1.6);
             // Clears the place of the front sheet before it is drawn, 1.5 units larger on each
             // side. The front outline takes 0.8 of that, so a gap of 0.7 separates it from the
             // sheet behind.
             k.cut(rrect(2.5, 5, 15, 18, 3));
             k.stroke(rrect(4, 6.5, 12, 15, 2.2), 1.6);
             k.stroke(poly({{7, 11}, {13, 11}}), 1.4);
             k.stroke(poly({{7, 14.5}, {13, 14.5}}), 1.4);
             k.stroke(poly({{7, 18}, {11, 18}}), 1.4);
         }},
        {"photo.on.rectangle.angled",
         [](Pen& k) {
             k.stroke(rotated(rrect(6.5, 2.5, 14.5, 11.5, 2), -12, 14, 8), 1.6);
             // The tilted frame behind is drawn first and then cleared one unit around the front
             // picture, so the two do not touch.
             k.cut(rrect(1.5, 7.5, 17, 15, 3.5));
             k.fill(rrect(2.5, 8.5, 15, 13, 2.5));
             k.cut(poly({{4.5, 19.5}, {8.5, 14}, {11.5, 17.5}, {13.5, 15.5}, {16, 19.5}}, true));
             k.cut(circle(13.5, 11.8, 1.5));
         }},
        {"xmark.bin",
         [](Pen& k) {
             k.stroke(poly({{3, 10.5}, {3, 19}, {4.5, 20.5}, {19.5, 20.5}, {21, 19}, {21, 10.5}}), 1.8);
             k.stroke(poly({{3, 10.5}, {8, 10.5}, {9, 13.5}, {15, 13.5}, {16, 10.5}, {21, 10.5}}), 1.6);
             k.stroke(cross(2.6, 12, 5), 2);
         }},
        {"arrow.triangle.2.circlepath",
         [](Pen& k) {
             const QRectF ring(4.5, 4.5, 15, 15);
             QPainterPath top;
             top.arcMoveTo(ring, 160);
             // The upper arc runs clockwise from 160 to 35 degrees and the lower from -20 to -145,
             // which leaves two gaps of 55 degrees. The arrowheads below sit at the two ending
             // angles, so a changed sweep needs the matching value there.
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
        {"flame",
         [](Pen& k) {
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
         [](Pen& k) {
             QPainterPath wrenchHead = circle(12, 6, 4.2);
             // A slot 3 wide taken out of the top of the disc forms the open jaw. It is cut while
             // the wrench is upright, and head and handle are then turned by the same -45 degrees
             // so that they stay in line.
             wrenchHead = wrenchHead.subtracted(rrect(10.5, 0.5, 3, 6, 0.6));
             k.fill(rotated(wrenchHead, -45));
             k.stroke(rotated(poly({{12, 9.5}, {12, 20.5}}), -45), 3);
             // The screwdriver lies over the wrench, with a gap around it.
             const QPainterPath handle = rotated(rrect(10, 12, 4, 9.5, 1.8), 45);
             const QPainterPath shaft = rotated(poly({{12, 3}, {12, 12}}), 45);
             // Stroking the handle's outline 3 wide clears 1.5 beyond its edge, and the shaft's 4
             // against its own 1.8 leaves 1.1 on each side. Both cuts come before both drawings,
             // so that neither part erases the other.
             k.cut(handle, 3);
             k.cut(shaft, 4);
             k.fill(handle);
             k.stroke(shaft, 1.8);
         }},
        {"shield.lefthalf.filled",
         [](Pen& k) {
             k.stroke(shield(), 1.8);
             QPainterPath left;
             left.addRect(QRectF(0, 0, 12, 24));
             // The rectangle covers the grid's left half, so the fill follows the shield's curve
             // and stops at x = 12.
             k.fill(shield().intersected(left));
         }},
        {"gauge.with.needle",
         [](Pen& k) {
             k.stroke(circle(12, 12, 9.5), 1.8);
             for (double a : {150.0, 120.0, 90.0, 60.0, 30.0}) k.stroke(poly({onCircle(5.8, a), onCircle(7, a)}), 1.4);
             k.stroke(poly({{12, 12}, onCircle(6, 50)}), 2);
             k.fill(circle(12, 12, 1.9));
         }},
        {"waveform.path.ecg",
         [](Pen& k) {
             k.stroke(poly({{1.5, 12.5}, {6, 12.5}, {8, 8.5}, {10.5, 19}, {13.5, 4}, {16, 15.5}, {17.5, 12.5}, {22.5, 12.5}}), 2);
         }},
        {"eye",
         [](Pen& k) {
             QPainterPath lid;
             lid.moveTo(2, 12);
             // A quadratic curve gets just halfway to its control point: with the ends at y = 12
             // and the control at y = 2, the lid peaks at y = 7. The lower lid reaches 17 in the
             // same way.
             lid.quadTo(12, 2, 22, 12);
             lid.quadTo(12, 22, 2, 12);
             k.stroke(lid, 1.8);
             k.fill(circle(12, 12, 3.6));
         }},
        {"textformat",
         [](Pen& k) {
             k.stroke(poly({{2.5, 19}, {7.5, 5}, {12.5, 19}}), 2);
             k.stroke(poly({{4.3, 14}, {10.7, 14}}), 1.8);
             k.stroke(circle(17.5, 15.5, 3.3), 1.8);
             // The stem stands at x = 20.8, the right edge of the bowl (17.5 + 3.3), so the two
             // join into one letter.
             k.stroke(poly({{20.8, 11.5}, {20.8, 19}}), 1.8);
         }},
        {"macwindow",
         [](Pen& k) {
             k.stroke(rrect(2.5, 4, 19, 16, 2.5), 1.8);
             k.stroke(poly({{2.5, 8.5}, {21.5, 8.5}}), 1.6);
             for (double x : {5.3, 7.8, 10.3}) k.fill(circle(x, 6.3, 0.9));
         }},
        {"dock.rectangle",
         [](Pen& k) {
             k.stroke(rrect(2.5, 4, 19, 16, 2.5), 1.8);
             k.fill(rrect(5.5, 14.5, 13, 3, 1.2));
         }},
        {"lock.shield.fill",
         [](Pen& k) {
             k.fill(shield());
             k.cut(rrect(8.5, 11, 7, 6, 1.2));
             QPainterPath shackle;
             shackle.moveTo(10, 11.5);
             shackle.lineTo(10, 9.5);
             shackle.arcTo(QRectF(10, 7.5, 4, 4), 180, -180);
             shackle.lineTo(14, 11.5);
             k.cut(shackle, 1.6);
         }},
        {"globe",
         [](Pen& k) {
             k.stroke(circle(12, 12, 9.5), 1.8);
             QPainterPath meridian;
             meridian.addEllipse(QPointF(12, 12), 4.2, 9.5);
             k.stroke(meridian, 1.5);
             k.stroke(poly({{2.5, 12}, {21.5, 12}}), 1.5);
             // At 4.8 above the centre the circle is 8.2 wide to each side. The line goes 7.6 and
             // its cap adds 0.65, so it ends within the outline instead of sticking out.
             k.stroke(poly({{4.4, 7.2}, {19.6, 7.2}}), 1.3);
             k.stroke(poly({{4.4, 16.8}, {19.6, 16.8}}), 1.3);
         }},
        {"arrow.counterclockwise",
         [](Pen& k) {
             // Maps x to 24 - x, which turns the shapes of the arrow.clockwise entry around: the
             // tip at x = 20 lands at x = 4. The numbers are repeated here, so a change to one
             // entry belongs in the other too.
             QTransform mirror(-1, 0, 0, 1, 24, 0);
             QPainterPath a;
             a.arcMoveTo(QRectF(4, 4, 16, 16), 60);
             a.arcTo(QRectF(4, 4, 16, 16), 60, 290);
             k.stroke(mirror.map(a), 2.2);
             k.fill(mirror.map(poly({{14.5, 2}, {20, 5.5}, {14.5, 9}}, true)));
         }},
        {"clock.arrow.circlepath",
         [](Pen& k) {
             // A clock face inside a circling arrow that runs back in time.
             QPainterPath a;
             a.arcMoveTo(QRectF(2.5, 2.5, 19, 19), 160);
             // Runs clockwise from 160 to -135 degrees and leaves a gap of 65 degrees, into which
             // the arrowhead at the starting end points.
             a.arcTo(QRectF(2.5, 2.5, 19, 19), 160, -295);
             k.stroke(a, 1.9);
             const QPointF tip = onCircle(9.5, 160);
             // The direction is the counter-clockwise tangent at 160 degrees, (-sin, -cos) with y
             // downwards. The small offset moves the head back along it, over the end of the arc.
             k.fill(arrowhead(tip + QPointF(0.4, -0.9), QPointF(-0.34, 0.94), 2.6, 1.4, 3.1));
             k.stroke(poly({{12, 7}, {12, 12}, {15.5, 14}}), 1.9);
         }},
        {"hand.raised.slash",
         [](Pen& k) {
             QPainterPath hand = rrect(6.8, 9.5, 11.8, 12, 4.5);
             const double tops[] = {6, 3.6, 4.2, 6.6};
             // Fingers 2.6 wide at steps of 3.1 leave gaps of 0.5. They differ in where they
             // start, and each reaches below y = 9.5, where the palm begins.
             for (int i = 0; i < 4; ++i) hand.addPath(rrect(6.8 + i * 3.1, tops[i], 2.6, 12, 1.3));
             hand.addPath(rotated(rrect(3.2, 11, 2.6, 8.5, 1.3), -32, 4.5, 17));
             k.fill(hand.simplified());
             // The wide cut comes before the line: 4.2 cleared against 1.8 drawn leaves 1.2 clear
             // on each side of the slash, which keeps it visible over a hand of the same colour.
             k.cut(poly({{3, 3}, {21, 21}}), 4.2);
             k.stroke(poly({{3.6, 3.6}, {20.4, 20.4}}), 1.8);
         }},
        {"gearshape.2.fill",
         [](Pen& k) {
             const auto placed = [](double cx, double cy, double scale) {
                 QTransform t;
                 t.translate(cx, cy);
                 t.scale(scale, scale);
                 // Applied first, this brings the gear's centre to the origin, so that scaling
                 // keeps it in place before it moves to (cx, cy).
                 t.translate(-12, -12);
                 return t;
             };
             const QTransform big = placed(9.2, 9.2, 0.68), small = placed(17.4, 17.4, 0.5);
             k.fill(big.map(gear()));
             k.cut(big.map(circle(12, 12, 3.4)));
             // Radius 12 at half scale clears 6 units around the small gear, whose teeth reach
             // 10.5 * 0.5 = 5.25, so 0.75 stays free between the gears. The large gear must be
             // finished before this cut.
             k.cut(small.map(circle(12, 12, 12)));
             k.fill(small.map(gear()));
             k.cut(small.map(circle(12, 12, 3.4)));
         }},
        {"menubar.rectangle",
         [](Pen& k) {
             k.stroke(rrect(2.5, 4, 19, 16, 3), 1.8);
             QPainterPath bar;
             bar.addRect(QRectF(2.5, 4, 19, 5));
             // Intersecting with the frame's own rounded rectangle gives the bar the same upper
             // corners; a plain rectangle would stick out of them.
             k.fill(bar.intersected(rrect(2.5, 4, 19, 16, 3)));
         }},
        {"paintpalette.fill",
         [](Pen& k) {
             QPainterPath palette;
             palette.addEllipse(QPointF(12, 12), 10, 9);
             // The bite is taken from the path itself, before the fill; the thumb hole and the
             // paint wells are erased afterwards.
             palette = palette.subtracted(circle(17.6, 17.2, 3.6));
             k.fill(palette);
             k.cut(circle(15.2, 13.4, 1.7));
             for (auto [x, y] : {std::pair{7.0, 9.5}, {11.0, 6.5}, {15.8, 7.6}, {7.4, 14.6}}) k.cut(circle(x, y, 1.6));
         }},
        {"bell.badge",
         [](Pen& k) {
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
             // A positive sweep from 180 degrees passes through the bottom, so this is the lower
             // half of a circle centred at y = 19.2, flat side up beneath the bell.
             clapper.arcTo(QRectF(9.5, 16.7, 5, 5), 180, 180);
             clapper.closeSubpath();
             k.fill(clapper);
             // Clears 5 units for a badge of 3.6, leaving a ring of 1.4 that separates it from the
             // bell.
             k.cut(circle(18.5, 5.5, 5));
             k.fill(circle(18.5, 5.5, 3.6));
         }},
        {"gauge.with.dots.needle.50percent",
         [](Pen& k) {
             k.stroke(circle(12, 12, 9.5), 1.8);
             for (double a : {180.0, 140.0, 90.0, 40.0, 0.0})
                 k.fill(QPainterPath(circle(onCircle(6.4, a).x(), onCircle(6.4, a).y(), 1.15)));
             // Points straight up at 90 degrees, the middle of the dots that run from 180 to 0, so
             // the gauge shows one half.
             k.stroke(poly({{12, 12.5}, onCircle(6.2, 90)}), 2);
             k.fill(circle(12, 12.5, 2));
         }},
    };
    return t;
}

} // namespace

void OSymbol::draw(QPainter& p, const QRectF& rect, std::string_view name, const QColor& color) {
    const double side = std::min(rect.width(), rect.height());
    // Written as a negation so that a side that is not a number returns as well as an empty or
    // negative one.
    if (!(side > 0)) return;
    // The root of the determinant is the mean scale of the painter, so a side of 20 under a scale
    // of 2 needs 40 pixels. It also holds under rotation, where a single matrix element would not.
    const double device = side * std::sqrt(std::abs(p.worldTransform().determinant()));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the square: in a rectangle of 40 x 20 the side is 20 and the symbol starts 10 units
    // from the left.
    p.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    p.scale(side / 24.0, side / 24.0);
    // Cut-outs clear pixels, so each symbol is composed on its own layer.
    const int px = std::clamp(static_cast<int>(std::ceil(device)), 8, 1024);
    QImage layer(px, px, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // This painter lives in its own block so that it has finished before the layer is read
        // below.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.scale(px / 24.0, px / 24.0);
        Pen pen{lp, color};
        auto it = table().find(name);
        if (it != table().end()) {
            it->second(pen);
        } else {
            lp.setBrush(Qt::NoBrush);
            // Marks an unknown name visibly in the requested colour instead of leaving an empty
            // space.
            lp.setPen(QPen(color, 2, Qt::DotLine, Qt::RoundCap));
            lp.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        }
    }
    // The layer's whole pixel count seldom equals the exact target size, so drawing it resamples;
    // without this hint edges would come out jagged.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, 24, 24), layer);
    p.restore();
}

// Builds the table if it is the first call, and compares names exactly, including case.
bool OSymbol::has(std::string_view name) { return table().find(name) != table().end(); }

QStringList OSymbol::names() {
    QStringList out;
    for (const auto& [name, draw] : table()) out << QString::fromStdString(name);
    return out;
}

} // namespace ovra
