#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <array>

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

    // Marks `w` as painting the canvas over its whole rectangle (`paint` with its own rect), and
    // finds the nearest such ancestor of `w` (null when there is none). A small live widget
    // that sits on the canvas with nothing painted between can draw the canvas beneath itself
    // and be opaque, so its repaints never repaint the canvas's owner.
    static void markCanvas(QWidget* w);
    static QWidget* canvasBeneath(const QWidget* w);

    // The canvas of a widget drawn once per size, pixel ratio, appearance and theme colours and
    // then copied: repainting a small part of a window (a live figure) copies that part instead
    // of filling its gradients again, which the toolkit would spread over its thread pool.
    class Cache {
    public:
        // Paints the canvas of a widget of `size` at the painter's origin, one rectangle of
        // `region` (what is being repainted) at a time: a copy clipped to a rectangle is a
        // plain blit, while one clipped to a region of several goes the toolkit's span way.
        void paint(QPainter& p, const QSize& size, qreal dpr, bool dark, const QRegion& region);
        bool valid() const { return !image_.isNull(); }

    private:
        QImage image_;
        std::array<QRgb, 4> colours_{};
        bool dark_ = false;
    };

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Cache cache_;
};

} // namespace ovra
