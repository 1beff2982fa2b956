#include "design/paint/OShadowEffect.h"

#include "design/paint/OBlur.h"

#include <QHashFunctions>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovra {

OShadowEffect::OShadowEffect(QObject* parent) : QGraphicsEffect(parent) {}

namespace {

bool sameLayers(const QList<OShadowLayer>& a, const QList<OShadowLayer>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].color != b[i].color || a[i].radius != b[i].radius || a[i].offset != b[i].offset) return false;
    return true;
}

// A shadow depends on nothing but the coverage of what casts it. The source is drawn anew on every
// update of the widget (a figure ticking, a hover, each frame of a page's entrance) while its
// shape stays: the blurs are keyed by the size and the alpha channel, so they are made once per
// shape and shared by widgets of the same shape.
QString shapeKey(const QImage& source) {
    const QImage alpha = source.convertToFormat(QImage::Format_Alpha8);
    std::size_t hash = 0;
    for (int y = 0; y < alpha.height(); ++y) hash = qHashBits(alpha.constScanLine(y), std::size_t(alpha.width()), hash);
    return QStringLiteral("fx:%1x%2:%3").arg(alpha.width()).arg(alpha.height()).arg(hash);
}

} // namespace

void OShadowEffect::setLayers(const QList<OShadowLayer>& layers) {
    if (sameLayers(layers, layers_)) return;
    layers_ = layers;
    updateBoundingRect();
    update();
}

void OShadowEffect::setExtraLayers(const QList<OShadowLayer>& layers) {
    if (sameLayers(layers, extra_)) return;
    extra_ = layers;
    updateBoundingRect();
    update();
}

void OShadowEffect::setTransform(double scale, const QPointF& shift) {
    if (scale == scale_ && shift == shift_) return;
    scale_ = scale;
    shift_ = shift;
    updateBoundingRect();
    update();
}

QRectF OShadowEffect::boundingRectFor(const QRectF& source) const {
    // Room for the largest scale and shift a component uses.
    const double grow = std::max(0.0, scale_ - 1.0) * std::max(source.width(), source.height()) / 2 + 2;
    const QRectF rect = source.adjusted(-grow, -grow, grow, grow).translated(shift_);
    QRectF out = rect | source;
    for (const auto& l : all()) {
        if (l.color.alpha() == 0) continue;
        const double reach = OBlur::reach(l.radius);
        out |= rect.translated(l.offset).adjusted(-reach, -reach, reach, reach);
    }
    return out;
}

void OShadowEffect::draw(QPainter* painter) {
    // Always through the source pixmap: drawing the source directly after another effect's
    // pixmap pass in the same widget render loses it.
    QPoint offset;
    const QPixmap px = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (px.isNull()) return;
    const QTransform restore = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    const double scale = std::max(0.01, std::sqrt(std::abs(restore.determinant())));
    const QImage source = px.toImage();
    const QString key = shapeKey(source);
    // Scale about the source's centre, then shift; shadows follow the same transform.
    const QPointF centre = QPointF(offset) + QPointF(px.width(), px.height()) / (2 * px.devicePixelRatio());
    QTransform t;
    t.translate(centre.x() + shift_.x() * scale, centre.y() + shift_.y() * scale);
    t.scale(scale_, scale_);
    t.translate(-centre.x(), -centre.y());
    painter->setWorldTransform(t);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, scale_ != 1.0);
    for (const auto& l : all()) {
        if (l.color.alpha() == 0) continue;
        const double radius = l.radius * scale;
        const QImage tinted = OBlur::cachedTinted(key, radius, l.color, [&] { return source; });
        const int pad = OBlur::reach(radius);
        painter->drawImage(QPointF(offset) + l.offset * scale - QPointF(pad, pad), tinted);
    }
    painter->drawPixmap(offset, px);
    painter->setWorldTransform(restore);
}

} // namespace ovra
