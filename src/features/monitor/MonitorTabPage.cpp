#include "features/monitor/MonitorTabPage.h"

#include "design/controls/OAdaptiveGrid.h"
#include "design/controls/OCard.h"
#include "design/paint/OPaint.h"
#include "design/paint/OShadow.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OSpacing.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace ovra {

namespace {

// The raised shadow of a card of this size, with `pad` points of room on every side.
const QImage& cardShadow(QSize size, bool dark, double dpr, int pad) {
    static std::map<std::tuple<int, int, bool, int>, QImage> cache;
    static qsizetype bytes = 0;
    const auto key = std::make_tuple(size.width(), size.height(), dark, static_cast<int>(std::lround(dpr * 100)));
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // Bounded by bytes: a window resized through many widths would otherwise keep a shadow of
    // every card at each of them.
    if (cache.size() > 64 || bytes > (8 << 20)) {
        cache.clear();
        bytes = 0;
    }
    QImage img(QSizeF((size.width() + 2 * pad) * dpr, (size.height() + 2 * pad) * dpr).toSize(),
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(pad, pad);
        OPaint::drawShadow(p, OPaint::continuousRect(QRectF(QPointF(0, 0), QSizeF(size)), ORadius::card),
                           oElevation(OElevation::raised));
    }
    bytes += img.sizeInBytes();
    return cache.emplace(key, std::move(img)).first->second;
}

} // namespace

void MonitorTabPage::paintEvent(QPaintEvent* event) {
    constexpr int pad = 48;
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    // One rectangle of the repainted region at a time: a copy clipped to a rectangle is a plain
    // blit, one clipped to a region of several rectangles (the charts and figures of a tick)
    // goes the toolkit's span way, spread over its painting threads.
    // The tab's cards: its own, and those of its grids.
    std::vector<OCard*> cards;
    for (QObject* child : children()) {
        if (auto* card = qobject_cast<OCard*>(child)) cards.push_back(card);
        if (auto* grid = qobject_cast<OAdaptiveGrid*>(child))
            for (QWidget* cell : grid->cells())
                if (auto* card = qobject_cast<OCard*>(cell)) cards.push_back(card);
    }
    for (const QRect& r : event->region()) {
        p.setClipRect(r);
        for (auto* card : cards) {
            if (!card->isVisible()) continue;
            const QRect g(card->mapTo(this, QPoint(0, 0)), card->size());
            if (!r.intersects(g.adjusted(-pad, -pad, pad, pad))) continue;
            p.drawImage(QPointF(g.x() - pad, g.y() - pad), cardShadow(g.size(), dark, devicePixelRatioF(), pad));
        }
    }
}

} // namespace ovra
