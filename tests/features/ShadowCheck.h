#pragma once
// The shadow check of the screen tests: a card's shadow or a button's glow falls outside its
// rectangle, and a holder up the tree that is too small cuts it off with a hard edge.
#include "design/paint/OShadowEffect.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include <cmath>

namespace ovra::test {

// A widget as the reports name it: its class and object name.
inline QString describe(const QWidget* w) {
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) name += QLatin1Char('#') + w->objectName();
    return name;
}

// How far beyond the edge of a wide shape a shadow layer stays visible: where its blurred edge
// (a Gaussian of half the radius) falls below two levels of 255.
inline double visibleReach(const OShadowLayer& layer) {
    const double levels = layer.color.alphaF() * 255;
    if (levels <= 2) return -1; // nowhere visible
    const double sigma = layer.radius / 2;
    double lo = 0, hi = 8;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (levels * std::erfc(mid / std::sqrt(2.0)) / 2 > 2 ? lo : hi) = mid;
    }
    return sigma * lo;
}

// Visible cards, panels and buttons whose shadow or glow visibly runs outside one of their
// holders, which cuts it off with a hard edge.
inline QStringList clippedShadows(QWidget& window) {
    QStringList out;
    for (auto* w : window.findChildren<QWidget*>()) {
        auto* fx = qobject_cast<OShadowEffect*>(w->graphicsEffect());
        if (!fx || !fx->isEnabled() || !w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
        QRectF reach = QRectF(w->rect());
        for (const OShadowLayer& layer : fx->layers() + fx->extraLayers()) {
            const double r = visibleReach(layer);
            if (r >= 0) reach |= QRectF(w->rect()).translated(layer.offset).adjusted(-r, -r, r, r);
        }
        for (QWidget* holder = w->parentWidget(); holder && holder != &window; holder = holder->parentWidget()) {
            if (qobject_cast<QAbstractScrollArea*>(holder->parentWidget())) break; // a viewport
            const QRectF inHolder = reach.translated(w->mapTo(holder, QPoint(0, 0)));
            if (!QRectF(holder->rect()).adjusted(-1, -1, 1, 1).contains(inHolder)) {
                out << describe(w) + QStringLiteral(" casts a shadow cut by ") + describe(holder);
                break;
            }
        }
    }
    return out;
}

} // namespace ovra::test
