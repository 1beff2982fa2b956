#include "platform/desktop/ScreenArea.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace ovra {

qreal ScreenArea::ratio() const { return geometry.width() > 0 ? qreal(nativeGeometry().width()) / geometry.width() : 1.0; }

QPoint ScreenArea::toNative(QPoint p) const {
    const qreal r = ratio();
    const QPoint o = geometry.topLeft();
    return nativeGeometry().topLeft() + QPoint(qRound((p.x() - o.x()) * r), qRound((p.y() - o.y()) * r));
}

QPoint ScreenArea::fromNative(QPoint p) const {
    const qreal r = ratio();
    const QPoint o = nativeGeometry().topLeft();
    return geometry.topLeft() + QPoint(qRound((p.x() - o.x()) / r), qRound((p.y() - o.y()) / r));
}

std::vector<ScreenArea> ScreenAreas::current() {
    std::vector<ScreenArea> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const auto add = [&](const QScreen* s) {
        const QRect g = s->geometry();
        const qreal r = s->devicePixelRatio();
        out.push_back({g, s->availableGeometry(), QRect(g.topLeft(), QSize(qRound(g.width() * r), qRound(g.height() * r)))});
    };
    if (primary) add(primary);
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary) add(s);
    return out;
}

int ScreenAreas::at(const std::vector<ScreenArea>& screens, QPoint p) {
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].geometry.contains(p)) return static_cast<int>(i);
    return -1;
}

QRegion ScreenAreas::toNative(const QRegion& reach, const std::vector<ScreenArea>& screens) {
    QRegion native;
    for (const ScreenArea& s : screens) {
        const qreal r = s.ratio();
        const QPoint from = s.geometry.topLeft(), to = s.nativeGeometry().topLeft();
        for (const QRect& piece : reach.intersected(s.geometry)) {
            const auto scaled = [&](int v, int origin, int target, bool up) {
                const double x = target + (v - origin) * r;
                return static_cast<int>(up ? std::ceil(x) : std::floor(x));
            };
            const int left = scaled(piece.x(), from.x(), to.x(), false);
            const int top = scaled(piece.y(), from.y(), to.y(), false);
            const int right = scaled(piece.x() + piece.width(), from.x(), to.x(), true);
            const int bottom = scaled(piece.y() + piece.height(), from.y(), to.y(), true);
            native += QRect(left, top, right - left, bottom - top);
        }
    }
    return native;
}

} // namespace ovra
