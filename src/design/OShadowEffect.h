#pragma once

#include "design/OShadow.h"

#include <QGraphicsEffect>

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

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QList<OShadowLayer> layers_;
};

}  // namespace ovra
