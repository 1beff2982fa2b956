#pragma once

#include "design/paint/OShadow.h"

#include <QBrush>
#include <QConicalGradient>
#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>

#include <functional>
#include <vector>

class QPainter;

namespace ovra {

// Drawing helpers every component shares. Angles and arcs follow one convention: fractions of a
// full turn measured clockwise on screen from 3 o'clock.
struct OPaint {
    // The arc of the circle inscribed in rect from fraction `from` to `to` (clockwise when to > from).
    static QPainterPath arc(const QRectF& rect, double from, double to);
    static void strokeArc(QPainter& p, const QRectF& rect, double from, double to, double width, const QBrush& brush,
                          Qt::PenCapStyle cap = Qt::RoundCap);

    // A conic (angular) gradient whose stop positions run clockwise from startFraction.
    static QConicalGradient conic(const QPointF& centre, double startFraction, const QGradientStops& stops);
    static QGradientStops evenStops(const QList<QColor>& colors);

    static QLinearGradient linear(const QPointF& from, const QPointF& to, const QList<QColor>& colors);
    static QLinearGradient linearTopLeadingToBottomTrailing(const QRectF& r, const QList<QColor>& colors);
    static QLinearGradient linearLeadingToTrailing(const QRectF& r, const QList<QColor>& colors);
    static QLinearGradient linearTopToBottom(const QRectF& r, const QList<QColor>& colors);
    // A point given as fractions of rect.
    static QPointF unit(const QRectF& rect, double ux, double uy);

    // Rounded rectangle with continuous-curvature (smooth) corners; radius is capped to fit.
    static QPainterPath continuousRect(const QRectF& rect, double radius);
    static QPainterPath capsule(const QRectF& rect);

    // Strokes a path with the stroke wholly inside rect (inset by half the width).
    static void strokeInside(QPainter& p, const QRectF& rect, double radius, const QBrush& brush, double width,
                             bool capsuleShape = false);

    // Draws blurred shadows of path (filled) behind whatever is drawn next. The blurred masks
    // are cached by shape and radius.
    static void drawShadow(QPainter& p, const QPainterPath& path, const OShadowLayer& layer);
    static void drawShadow(QPainter& p, const QPainterPath& path, const OShadow& shadow);
    // A shadow of whatever drawMask paints (in p's coordinates) within bounds; not cached, for
    // content that changes with every frame.
    static void drawShadowOf(QPainter& p, const QRectF& bounds, const std::function<void(QPainter&)>& drawMask,
                             const OShadowLayer& layer);
    // The same, blurred once for what `key` describes (the shape and its size) at the painter's
    // scale and sub-pixel place, and taken from a small cache when drawn again: a glow whose
    // drawing stands still is not blurred again for each repaint.
    static void drawShadowOf(QPainter& p, const QRectF& bounds, const std::function<void(QPainter&)>& drawMask,
                             const OShadowLayer& layer, const QString& key);
    // How many shadows drawShadowOf() has blurred so far (the cached ones not counted again).
    static long long shadowsBlurred();

    // Fill and stroke as QPainter's own, for gradient, pattern and translucent brushes, without
    // waking the toolkit's painting threads: the raster engine hands every blend of more than
    // about 96 spans of such a brush (or of any colour into a one-channel image) to its thread
    // pool, and an antialiased curve is hundreds of spans. Here the shape's coverage is drawn
    // in an opaque colour into a layer of its device bounds, the brush is laid over it in bands
    // few enough rows to stay on the calling thread, and the layer is drawn through p.
    static void fillPathInline(QPainter& p, const QPainterPath& path, const QBrush& brush);
    static void strokePathInline(QPainter& p, const QPainterPath& path, const QPen& pen);
    // The premultiplied colours of `brush` placed by `toDevice` along one row (horizontal) or
    // one column of the device pixels `px`, as Qt's own fill gives them (drawn by Qt in bands
    // that stay on the calling thread).
    static std::vector<QRgb> brushColours(const QBrush& brush, const QTransform& toDevice, const QRect& px, bool horizontal);
    // Qt's own fills and blends run in wide vector registers and may leave their upper halves
    // in use; plain vector code that follows runs about three times slower until they are
    // cleared. Called by the kit's pixel loops before they start.
    static void afterQtPainting();
    // Rows of one band of fillPathInline: below the span count Qt spreads over its threads.
    static constexpr int inlineBandRows = 64;

    static QColor withAlpha(QColor c, double alpha);
    // The pixel ratio of what p really draws into: the screen, or the image of an offscreen
    // render at a higher scale (a layer or cache sized by a widget's own ratio would then come
    // out blurry).
    static qreal targetRatio(const QPainter& p);
    // The format of the image `p` draws straight into (pixel ratio 1, moved by whole pixels
    // only), where its pixels can be written without the painter; else Format_Invalid.
    static QImage::Format straightImageFormat(const QPainter& p);
};

} // namespace ovra
