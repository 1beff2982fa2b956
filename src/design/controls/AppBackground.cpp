#include "design/controls/AppBackground.h"

#include "design/paint/OPaint.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

#include <QPaintEvent>
#include <QPainter>

namespace ovra {

AppBackground::AppBackground(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    markCanvas(this);
}

void AppBackground::paint(QPainter& p, const QRectF& rect, bool dark) {
    p.save();
    p.fillRect(rect, OPaint::linearTopToBottom(rect, {OColor::canvasTop.resolve(dark), OColor::canvasBottom.resolve(dark)}));
    auto glow = [&](double ux, double uy, int ringIndex, double opacity, double radius) {
        const QColor c = OColor::ring(ringIndex).resolve(dark);
        QRadialGradient g(OPaint::unit(rect, ux, uy), radius);
        g.setColorAt(0, OPaint::withAlpha(c, opacity));
        g.setColorAt(1, OPaint::withAlpha(c, 0));
        p.fillRect(rect, g);
    };
    glow(0.9, 0.02, 2, 0.07, upperGlowRadius);
    glow(0.04, 0.98, 0, 0.06, lowerGlowRadius);
    p.restore();
}

namespace {
constexpr char canvasProperty[] = "ovra.canvas";
}

void AppBackground::markCanvas(QWidget* w) { w->setProperty(canvasProperty, true); }

QWidget* AppBackground::canvasBeneath(const QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (p->property(canvasProperty).toBool()) return p;
    return nullptr;
}

void AppBackground::Cache::paint(QPainter& p, const QSize& size, qreal dpr, bool dark, const QRegion& region) {
    if (size.isEmpty()) return;
    const std::array<QRgb, 4> colours{OColor::canvasTop.resolve(dark).rgba(), OColor::canvasBottom.resolve(dark).rgba(),
                                      OColor::ring(2).resolve(dark).rgba(), OColor::ring(0).resolve(dark).rgba()};
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    if (image_.isNull() || image_.size() != pixels || image_.devicePixelRatio() != dpr || colours_ != colours || dark_ != dark) {
        // A paint of the whole canvas (a window's first frame, a resize, a change of
        // appearance) draws it directly: a copy kept for it would first have to be filled, page
        // by page, only to be copied once. The copy is made when a part is repainted.
        if (QRegion(QRect(QPoint(0, 0), size)).subtracted(region).isEmpty()) {
            image_ = QImage();
            AppBackground::paint(p, QRectF(QPointF(0, 0), QSizeF(size)), dark);
            return;
        }
        // An opaque canvas is kept without alpha, so drawing it is a plain copy.
        const bool opaque = qAlpha(colours[0]) == 255 && qAlpha(colours[1]) == 255;
        image_ = QImage(pixels, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(dpr);
        image_.fill(Qt::transparent);
        QPainter ip(&image_);
        AppBackground::paint(ip, QRectF(QPointF(0, 0), QSizeF(size)), dark);
        colours_ = colours;
        dark_ = dark;
    }
    p.save();
    for (const QRect& r : region) {
        p.setClipRect(r);
        p.drawImage(QPointF(0, 0), image_);
    }
    p.restore();
}

void AppBackground::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    cache_.paint(p, size(), devicePixelRatioF(), OAppearance::isDark(this), event->region());
}

} // namespace ovra
