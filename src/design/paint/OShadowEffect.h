#pragma once

#include "design/paint/OShadow.h"

#include <QGraphicsEffect>
#include <QImage>

namespace ovra {

// Shadows and glows of a widget drawn outside its rectangle (into the parent), so the widget's
// layout never grows to make room for them. Blurred masks are cached per source pixmap.
class OShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit OShadowEffect(QObject* parent = nullptr);

    void setLayers(const QList<OShadowLayer>& layers);
    void setShadow(const OShadow& shadow) { setLayers(shadow.layers()); }
    const QList<OShadowLayer>& layers() const { return layers_; }
    // Extra layers (hover glows, lift shadows) drawn after the base ones.
    void setExtraLayers(const QList<OShadowLayer>& layers);
    const QList<OShadowLayer>& extraLayers() const { return extra_; }
    // Scale about the widget's centre and a shift, drawn without touching the layout.
    void setTransform(double scale, const QPointF& shift);
    double scale() const { return scale_; }
    QPointF shift() const { return shift_; }

    QRectF boundingRectFor(const QRectF& rect) const override;
    // How many times any shadow effect took its widget's whole source (tests and diagnostics).
    static long long wholeSources();

protected:
    void draw(QPainter* painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<OShadowLayer> all() const { return layers_ + extra_; }
    // A repaint of part of the widget that leaves its coverage (alpha) as it was: only that
    // part drawn again into the last source, the shadows (made from the coverage) kept. False
    // when it cannot be done so; the whole source is then drawn anew.
    bool drawPart(QPainter* painter);
    void drawLayers(QPainter* painter, const QImage& source, const QPoint& offset, const QString& key);

    // The source as last drawn on a device, where, and its shape's key.
    QImage last_;
    QPoint lastOffset_;
    const QPaintDevice* lastDevice_ = nullptr;
    QString lastKey_;
    bool watching_ = false;

    QList<OShadowLayer> layers_;
    QList<OShadowLayer> extra_;
    double scale_ = 1.0;
    QPointF shift_;
};

} // namespace ovra
