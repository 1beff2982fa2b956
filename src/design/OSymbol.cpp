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
    QPainter& p;
    QColor c;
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
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Clear);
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

QPainterPath poly(std::initializer_list<QPointF> pts, bool close = false) {
    QPainterPath path;
    bool first = true;
    for (const auto& pt : pts) {
        if (first) path.moveTo(pt); else path.lineTo(pt);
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

QPainterPath check(double s = 1, double dx = 0, double dy = 0) {
    return poly({{dx + 12 - 6 * s, dy + 12.5}, {dx + 12 - 2 * s, dy + 12 + 4 * s}, {dx + 12 + 6.5 * s, dy + 12 - 5 * s}});
}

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

QPainterPath doc() {
    return poly({{5, 2.5}, {14, 2.5}, {19.5, 8}, {19.5, 21.5}, {5, 21.5}}, true);
}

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
        QTransform t;
        t.translate(12, 12);
        t.rotate(i * 45.0);
        t.translate(-12, -12);
        path.addPath(t.map(tooth));
    }
    path.addPath(circle(12, 12, 7.5));
    return path.simplified();
}

using Draw = std::function<void(Pen&)>;

const std::map<std::string, Draw, std::less<>>& table() {
    static const std::map<std::string, Draw, std::less<>> t{
        {"checkmark", [](Pen& k) { k.stroke(check(), 2.8); }},
        {"xmark", [](Pen& k) { k.stroke(cross(6.5), 2.6); }},
        {"plus", [](Pen& k) { k.stroke(poly({{12, 4}, {12, 20}})); k.stroke(poly({{4, 12}, {20, 12}})); }},
        {"minus", [](Pen& k) { k.stroke(poly({{4, 12}, {20, 12}}), 2.6); }},
        {"checkmark.circle.fill", [](Pen& k) { k.fill(circle(12, 12, 10)); k.cut(check(0.8), 2.4); }},
        {"xmark.circle.fill", [](Pen& k) { k.fill(circle(12, 12, 10)); k.cut(cross(4), 2.4); }},
        {"info.circle.fill", [](Pen& k) {
             k.fill(circle(12, 12, 10));
             k.cut(poly({{12, 11}, {12, 17}}), 2.4);
             k.cut(circle(12, 7.3, 1.5));
         }},
        {"exclamationmark.triangle.fill", [](Pen& k) {
             QPainterPath tri = poly({{12, 2.5}, {22.5, 20.5}, {1.5, 20.5}}, true);
             k.p.setPen(QPen(k.c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             k.p.setBrush(k.c);
             k.p.drawPath(tri);
             k.cut(poly({{12, 8.5}, {12, 13.5}}), 2.4);
             k.cut(circle(12, 17, 1.4));
         }},
        {"circle.lefthalf.filled", [](Pen& k) {
             k.stroke(circle(12, 12, 9), 2);
             QPainterPath half;
             half.moveTo(12, 3);
             half.arcTo(QRectF(3, 3, 18, 18), 90, 180);
             half.closeSubpath();
             k.fill(half);
         }},
        {"sun.max.fill", [](Pen& k) {
             k.fill(circle(12, 12, 4.8));
             for (int i = 0; i < 8; ++i) {
                 QTransform t;
                 t.translate(12, 12);
                 t.rotate(i * 45.0);
                 k.stroke(t.map(poly({{0, -8}, {0, -10.5}})), 2);
             }
         }},
        {"moon.fill", [](Pen& k) {
             QPainterPath moon = circle(11, 12.5, 9);
             moon = moon.subtracted(circle(16.5, 8, 7.5));
             k.fill(moon);
         }},
        {"folder.fill", [](Pen& k) { k.fill(folder()); }},
        {"folder", [](Pen& k) { k.stroke(folder(), 1.8); }},
        {"doc.fill", [](Pen& k) { k.fill(doc()); k.cut(poly({{14, 2.5}, {14, 8}, {19.5, 8}}), 1.4); }},
        {"film.fill", [](Pen& k) {
             k.fill(rrect(3, 3, 18, 18, 2.5));
             for (int i = 0; i < 4; ++i) {
                 k.cut(rrect(4.5, 5 + i * 4, 2.5, 2, 0.5));
                 k.cut(rrect(17, 5 + i * 4, 2.5, 2, 0.5));
             }
             k.cut(rrect(8.5, 5, 7, 14, 1));
         }},
        {"music.note", [](Pen& k) {
             k.fill(circle(8, 18, 3.5));
             k.stroke(poly({{11.2, 18}, {11.2, 3.5}, {18, 6.5}}), 2.2);
         }},
        {"archivebox.fill", [](Pen& k) {
             k.fill(rrect(2.5, 3.5, 19, 5, 1.5));
             k.fill(rrect(4, 10, 16, 11, 1.5));
             k.cut(poly({{9.5, 13.5}, {14.5, 13.5}}), 2);
         }},
        {"app.fill", [](Pen& k) { k.fill(rrect(3, 3, 18, 18, 5)); }},
        {"photo.fill", [](Pen& k) {
             k.fill(rrect(2, 4, 20, 16, 3));
             k.cut(poly({{4.5, 17.5}, {9.5, 11}, {13, 15}, {15.5, 12.5}, {19.5, 17.5}}, true));
             k.cut(circle(16, 8.5, 1.8));
         }},
        {"trash.fill", [](Pen& k) {
             k.fill(poly({{5, 7}, {19, 7}, {17.8, 21.5}, {6.2, 21.5}}, true));
             k.stroke(poly({{3.5, 5}, {20.5, 5}}), 2);
             k.stroke(poly({{9.5, 4.5}, {10, 2.5}, {14, 2.5}, {14.5, 4.5}}), 1.6);
         }},
        {"sparkles", [](Pen& k) {
             k.fill(sparkle(10, 13, 8));
             k.fill(sparkle(18.5, 5.5, 3.5));
             k.fill(sparkle(19, 18.5, 2.5));
         }},
        {"magnifyingglass", [](Pen& k) {
             k.stroke(circle(10, 10, 6.5), 2.4);
             k.stroke(poly({{15, 15}, {21, 21}}), 2.8);
         }},
        {"arrow.clockwise", [](Pen& k) {
             QPainterPath a;
             a.arcMoveTo(QRectF(4, 4, 16, 16), 60);
             a.arcTo(QRectF(4, 4, 16, 16), 60, 290);
             k.stroke(a, 2.2);
             k.fill(poly({{14.5, 2}, {20, 5.5}, {14.5, 9}}, true));
         }},
        {"chevron.right", [](Pen& k) { k.stroke(poly({{9, 5}, {16, 12}, {9, 19}}), 2.6); }},
        {"chevron.down", [](Pen& k) { k.stroke(poly({{5, 9}, {12, 16}, {19, 9}}), 2.6); }},
        {"chevron.left", [](Pen& k) { k.stroke(poly({{15, 5}, {8, 12}, {15, 19}}), 2.6); }},
        {"checkmark.shield.fill", [](Pen& k) { k.fill(shield()); k.cut(check(0.7, 0, 0.5), 2.4); }},
        {"externaldrive.fill", [](Pen& k) { k.fill(drive()); k.cut(circle(17.5, 12.5, 1.3)); }},
        {"externaldrive.fill.badge.checkmark", [](Pen& k) {
             k.fill(rrect(2, 5, 17, 10, 2.5));
             k.cut(circle(17, 16, 6.5));
             k.fill(circle(17, 16, 5.2));
             k.cut(poly({{14.5, 16}, {16.4, 17.9}, {19.6, 14.2}}), 1.6);
         }},
        {"circle.hexagongrid.fill", [](Pen& k) {
             k.fill(circle(12, 12, 10));
             for (auto [x, y] : {std::pair{12.0, 7.0}, {7.7, 9.5}, {16.3, 9.5}, {12.0, 12.0}, {7.7, 14.5},
                                 {16.3, 14.5}, {12.0, 17.0}})
                 k.cut(circle(x, y, 1.6));
         }},
        {"cpu", [](Pen& k) {
             k.stroke(rrect(6, 6, 12, 12, 2), 2);
             k.fill(rrect(9.5, 9.5, 5, 5, 1));
             for (double v : {9.0, 12.0, 15.0}) {
                 k.stroke(poly({{v, 2.5}, {v, 5}}), 1.6);
                 k.stroke(poly({{v, 19}, {v, 21.5}}), 1.6);
                 k.stroke(poly({{2.5, v}, {5, v}}), 1.6);
                 k.stroke(poly({{19, v}, {21.5, v}}), 1.6);
             }
         }},
        {"memorychip", [](Pen& k) {
             k.fill(rrect(2, 7, 20, 10, 1.5));
             for (double x : {6.0, 10.0, 14.0, 18.0}) k.cut(rrect(x - 1, 9.5, 2, 5, 0.5));
         }},
        {"bolt.fill", [](Pen& k) { k.fill(poly({{13.5, 1.5}, {4.5, 13.5}, {11, 13.5}, {10, 22.5}, {19.5, 10}, {12.5, 10}}, true)); }},
        {"thermometer", [](Pen& k) {
             k.stroke(rrect(9.5, 2.5, 5, 14, 2.5), 1.8);
             k.fill(circle(12, 18, 4));
             k.stroke(poly({{12, 8}, {12, 17}}), 2);
         }},
        {"network", [](Pen& k) {
             k.stroke(circle(12, 12, 9.5), 1.8);
             QPainterPath e;
             e.addEllipse(QPointF(12, 12), 4, 9.5);
             k.stroke(e, 1.6);
             k.stroke(poly({{2.5, 12}, {21.5, 12}}), 1.6);
         }},
        {"wifi", [](Pen& k) {
             for (double r : {4.0, 8.0, 12.0}) {
                 QPainterPath a;
                 a.arcMoveTo(QRectF(12 - r, 19 - r, 2 * r, 2 * r), 45);
                 a.arcTo(QRectF(12 - r, 19 - r, 2 * r, 2 * r), 45, 90);
                 k.stroke(a, 2.2);
             }
             k.fill(circle(12, 19, 1.6));
         }},
        {"gearshape.fill", [](Pen& k) { k.fill(gear()); k.cut(circle(12, 12, 3.2)); }},
        {"arrow.up", [](Pen& k) { k.stroke(poly({{12, 20}, {12, 4}}), 2.4); k.stroke(poly({{6, 10}, {12, 4}, {18, 10}}), 2.4); }},
        {"arrow.down", [](Pen& k) { k.stroke(poly({{12, 4}, {12, 20}}), 2.4); k.stroke(poly({{6, 14}, {12, 20}, {18, 14}}), 2.4); }},
        {"battery.100", [](Pen& k) {
             k.stroke(rrect(2, 7, 18, 10, 2.5), 1.6);
             k.fill(rrect(4, 9, 14, 6, 1));
             k.fill(rrect(20.8, 10, 1.7, 4, 0.8));
         }},
        {"display", [](Pen& k) {
             k.stroke(rrect(2.5, 3.5, 19, 13, 2), 1.8);
             k.stroke(poly({{9, 20.5}, {15, 20.5}}), 2);
             k.stroke(poly({{12, 16.5}, {12, 20.5}}), 1.8);
         }},
        {"speedometer", [](Pen& k) {
             QPainterPath a;
             a.arcMoveTo(QRectF(2.5, 4, 19, 19), 210);
             a.arcTo(QRectF(2.5, 4, 19, 19), 210, -240);
             k.stroke(a, 2);
             k.stroke(poly({{12, 13.5}, {16.5, 8.5}}), 2.2);
             k.fill(circle(12, 13.5, 1.8));
         }},
    };
    return t;
}

}  // namespace

void OSymbol::draw(QPainter& p, const QRectF& rect, std::string_view name, const QColor& color) {
    const double side = std::min(rect.width(), rect.height());
    if (!(side > 0)) return;
    const double device = side * std::sqrt(std::abs(p.worldTransform().determinant()));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    p.scale(side / 24.0, side / 24.0);
    // Cut-outs clear pixels, so each symbol is composed on its own layer.
    const int px = std::clamp(static_cast<int>(std::ceil(device)), 8, 1024);
    QImage layer(px, px, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.scale(px / 24.0, px / 24.0);
        Pen pen{lp, color};
        auto it = table().find(name);
        if (it != table().end()) {
            it->second(pen);
        } else {
            lp.setBrush(Qt::NoBrush);
            lp.setPen(QPen(color, 2, Qt::DotLine, Qt::RoundCap));
            lp.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        }
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, 24, 24), layer);
    p.restore();
}

bool OSymbol::has(std::string_view name) { return table().find(name) != table().end(); }

QStringList OSymbol::names() {
    QStringList out;
    for (const auto& [name, draw] : table()) out << QString::fromStdString(name);
    return out;
}

}  // namespace ovra
