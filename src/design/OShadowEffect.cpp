/*
 * Paints blurred, tinted copies of a widget's picture beneath it as shadows or glows. setLayers
 * stores the layers and asks for new bounds, boundingRectFor widens those bounds by each visible
 * layer's offset and blur reach, and draw blurs the source pixmap per layer and puts the sharp
 * picture on top. Layers with zero alpha count for neither.
 */
#include "design/OShadowEffect.h"

#include "design/OBlur.h"

#include <QPainter>
#include <cmath>

namespace ovra {

OShadowEffect::OShadowEffect(QObject* parent) : QGraphicsEffect(parent) {}

void OShadowEffect::setLayers(const QList<OShadowLayer>& layers) {
    if (layers.size() == layers_.size()) {
        bool same = true;
        for (qsizetype i = 0; i < layers.size() && same; ++i)
            same = layers[i].color == layers_[i].color && layers[i].radius == layers_[i].radius &&
                   layers[i].offset == layers_[i].offset;
        // Equal layers return early, so setting the same shadow again costs no repaint.
        if (same) return;
    }
    layers_ = layers;
    updateBoundingRect();
    update();
}

QRectF OShadowEffect::boundingRectFor(const QRectF& rect) const {
    QRectF out = rect;
    for (const auto& l : layers_) {
        if (l.color.alpha() == 0) continue;
        const double reach = OBlur::reach(l.radius);
        out |= rect.translated(l.offset).adjusted(-reach, -reach, reach, reach);
    }
    return out;
}

void OShadowEffect::draw(QPainter* painter) {
    bool visible = false;
    for (const auto& l : layers_) visible = visible || l.color.alpha() > 0;
    if (!visible) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap px = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (px.isNull()) return;
    const QTransform restore = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    // Radii and offsets are logical but the pixmap is in device pixels: at a scale of 2, a radius
    // of 6 blurs by 12.
    const double scale = std::max(0.01, std::sqrt(std::abs(restore.determinant())));
    const QString key = QStringLiteral("fx:%1").arg(px.cacheKey());
    for (const auto& l : layers_) {
        if (l.color.alpha() == 0) continue;
        const double radius = l.radius * scale;
        const QImage blurred = OBlur::cached(key, radius, [&] { return px.toImage(); });
        QImage tinted(blurred.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(l.color);
        QPainter tp(&tinted);
        // The blurred alpha masks the flat colour, so the source's own colours do not show in the
        // shadow.
        tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tp.drawImage(0, 0, blurred);
        tp.end();
        const int pad = OBlur::reach(radius);
        painter->drawImage(QPointF(offset) + l.offset * scale - QPointF(pad, pad), tinted);
    }
    painter->drawPixmap(offset, px);
    painter->setWorldTransform(restore);
}

}  // namespace ovra
