#pragma once

#include <QWidget>

namespace ovra {

// The app canvas: a vertical gradient with two faint theme-coloured glows in opposite corners.
class AppBackground : public QWidget {
    Q_OBJECT
public:
    explicit AppBackground(QWidget* parent = nullptr);

    // Glow radii are absolute lengths in points.
    static constexpr double upperGlowRadius = 720;
    static constexpr double lowerGlowRadius = 680;
    static void paint(QPainter& p, const QRectF& rect, bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ovra
