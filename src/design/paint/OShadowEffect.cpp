#include "design/paint/OShadowEffect.h"

#include "design/paint/OBlur.h"

#include <QEvent>
#include <QHashFunctions>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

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

namespace {

long long wholeSources_ = 0;

// The alpha channel of `image` in `area`: all a shadow is made from.
QByteArray alphaOf(const QImage& image, const QRect& area) {
    QByteArray out;
    out.reserve(qsizetype(area.width()) * area.height());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) out.push_back(static_cast<char>(qAlpha(line[x])));
    }
    return out;
}

} // namespace

void OShadowEffect::drawLayers(QPainter* painter, const QImage& source, const QPoint& offset, const QString& key) {
    const QTransform restore = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    const double scale = std::max(0.01, std::sqrt(std::abs(restore.determinant())));
    // Scale about the source's centre, then shift; shadows follow the same transform.
    const QPointF centre = QPointF(offset) + QPointF(source.width(), source.height()) / (2 * source.devicePixelRatio());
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
    painter->drawImage(offset, source);
    painter->setWorldTransform(restore);
}

bool OShadowEffect::drawPart(QPainter* painter) {
    auto* widget = qobject_cast<QWidget*>(parent());
    QPaintEngine* engine = painter->paintEngine();
    if (!widget || !engine || last_.isNull() || painter->device() != lastDevice_ || scale_ != 1.0 ||
        last_.devicePixelRatio() != 1.0 || painter->worldTransform().type() > QTransform::TxTranslate)
        return false;
    const QRect placed = painter->worldTransform().mapRect(QRectF(widget->rect())).toAlignedRect();
    if (placed.topLeft() != lastOffset_ || placed.size() != last_.size()) return false;
    // What this repaint covers, in the source's pixels.
    const QRegion dirty = engine->systemClip().translated(-lastOffset_);
    if (dirty.isEmpty()) return false;
    // A repaint may reach past the widget, into its shadows only (a neighbour's figure ticking
    // beside it): the source is as it was there, and the shadows are drawn again from the copy.
    // A repaint of the whole widget draws it anew.
    const QRegion inside = dirty & last_.rect();
    if ((QRegion(last_.rect()) - inside).isEmpty()) return false;
    if (!inside.isEmpty()) {
        const QRect box = inside.boundingRect();
        const QByteArray alpha = alphaOf(last_, box);
        {
            QPainter q(&last_);
            q.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& r : inside) q.fillRect(r, Qt::transparent);
            q.setCompositionMode(QPainter::CompositionMode_SourceOver);
            q.end();
            widget->render(&last_, box.topLeft(), inside, QWidget::DrawChildren);
        }
        // The same coverage: the shape, and so the shadows, are those drawn last time.
        if (alphaOf(last_, box) != alpha) {
            last_ = QImage();
            return false;
        }
    }
    drawLayers(painter, last_, lastOffset_, lastKey_);
    return true;
}

long long OShadowEffect::wholeSources() { return wholeSources_; }

bool OShadowEffect::eventFilter(QObject* watched, QEvent* event) {
    // Out of sight, the widget keeps no copy of itself; shown again, it is drawn whole.
    if (watched == parent() && event->type() == QEvent::Hide) last_ = QImage();
    return QGraphicsEffect::eventFilter(watched, event);
}

void OShadowEffect::draw(QPainter* painter) {
    // A figure ticking inside a card redraws that figure's box, not the whole card and its
    // shadows' key.
    if (drawPart(painter)) return;
    // Always through the source pixmap: drawing the source directly after another effect's
    // pixmap pass in the same widget render loses it.
    ++wholeSources_;
    QPoint offset;
    const QPixmap px = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (px.isNull()) {
        last_ = QImage();
        return;
    }
    QImage source = px.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString key = shapeKey(source);
    drawLayers(painter, source, offset, key);
    last_ = std::move(source);
    if (auto* widget = qobject_cast<QWidget*>(parent()); widget && !std::exchange(watching_, true))
        widget->installEventFilter(this);
    lastOffset_ = offset;
    lastDevice_ = painter->device();
    lastKey_ = key;
}

} // namespace ovra
