#pragma once

#include "design/tokens/ODynColor.h"

#include <QWidget>

#include <string>

namespace ovra {

class OShadowEffect;

// A symbol on a rounded square: a glossy gradient tile with a white symbol, or a flat tint.
class OIconTile : public QWidget {
    Q_OBJECT
public:
    // An empty colour list takes the current theme's gradient.
    struct Options {
        double size = 36;  // the tile's side
        bool flat = false; // a flat tint instead of the glossy gradient
    };

    OIconTile(std::string systemImage, ODynColors colors, Options options, QWidget* parent = nullptr);

    const std::string& systemImage() const { return systemImage_; }
    const ODynColors& colors() const { return colors_; }
    bool flat() const { return flat_; }

    static double cornerRadius(double size) { return size * 0.3; }
    static double symbolSize(double size) { return size * 0.5; }
    static void paint(QPainter& p, const QRectF& rect, const std::string& symbol, const QList<QColor>& colors, bool flat);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string systemImage_;
    ODynColors colors_;
    double size_;
    bool flat_;
    OShadowEffect* effect_ = nullptr;
};

} // namespace ovra
