#include "design/paint/OPaint.h"

#include "design/paint/OBlur.h"
#include "design/paint/OFinite.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <optional>

namespace ovra {

namespace {

// atan2 within about 1e-5 of a radian, far below a step of a gradient's colour table.
inline float quickAtan2(float y, float x) {
    const float ax = std::abs(x), ay = std::abs(y);
    const float hi = std::max(ax, ay);
    if (hi == 0) return 0;
    const float a = std::min(ax, ay) / hi;
    const float s = a * a;
    float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
    if (ay > ax) r = 1.57079637f - r;
    if (x < 0) r = 3.14159274f - r;
    return y < 0 ? -r : r;
}

// Colours the coverage held in layer's alpha with a conical gradient as Qt's raster engine
// does (its colour table, its angle, a repeating sweep), for the covered pixels only: Qt
// computes the angle of every pixel of a filled rectangle, transparent or not, and an arc's
// box is mostly hole. False, touching nothing, when the brush is not such a gradient.
bool colourConical(QImage& layer, const QBrush& placed) {
    if (placed.style() != Qt::ConicalGradientPattern || placed.transform().type() > QTransform::TxShear) return false;
    const auto* g = static_cast<const QConicalGradient*>(placed.gradient());
    if (g->coordinateMode() != QGradient::LogicalMode) return false;
    bool invertible = false;
    const QTransform toGradient = placed.transform().inverted(&invertible);
    if (!invertible) return false;
    // Qt's own table: the stops laid along a row of its size by Qt's linear gradient.
    constexpr int tableSize = 1024;
    QLinearGradient row(0.5, 0, tableSize - 0.5, 0);
    row.setStops(g->stops());
    row.setInterpolationMode(g->interpolationMode());
    const std::vector<QRgb> table = OPaint::brushColours(row, {}, QRect(0, 0, tableSize, 1), true);
    if (table.size() != static_cast<std::size_t>(tableSize)) return false;
    const QRgb* colours = table.data();
    OPaint::afterQtPainting();
    const double angle = g->angle() * M_PI / 180.0;
    const QPointF centre = g->center();
    const int width = layer.width();
    for (int y = 0; y < layer.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
        // Pixel centres along the row, in the gradient's coordinates.
        const QPointF first = toGradient.map(QPointF(0.5, y + 0.5)) - centre;
        const double stepX = toGradient.m11(), stepY = toGradient.m12();
        for (int x = 0; x < width; ++x) {
            const uint cover = qAlpha(line[x]);
            if (cover == 0) continue;
            const auto gx = static_cast<float>(first.x() + stepX * x), gy = static_cast<float>(first.y() + stepY * x);
            const double turn = 1 - (quickAtan2(gy, gx) + angle) / (2 * M_PI);
            int i = static_cast<int>(turn * (tableSize - 1) + 0.5) % tableSize;
            if (i < 0) i += tableSize;
            const QRgb c = colours[i];
            const auto scaled = [cover](uint v) {
                const uint t = v * cover + 128;
                return static_cast<int>((t + (t >> 8)) >> 8);
            };
            line[x] = cover == 255 ? c : qRgba(scaled(qRed(c)), scaled(qGreen(c)), scaled(qBlue(c)), scaled(qAlpha(c)));
        }
    }
    return true;
}

} // namespace

namespace {
// The colours of the last strips read: a chart reads the same gradients along the same strips
// with every new value. Only gradients are kept (a solid brush is read at once).
struct StripColours {
    QBrush placed;
    QSize strip;
    std::vector<QRgb> colours;
};
constexpr std::size_t keptStrips = 48;
thread_local std::vector<StripColours> readStrips;
} // namespace

std::vector<QRgb> OPaint::brushColours(const QBrush& brush, const QTransform& toDevice, const QRect& px, bool horizontal) {
    if (px.isEmpty()) return {};
    const QSize strip = horizontal ? QSize(px.width(), 1) : QSize(1, px.height());
    QBrush placed = brush;
    placed.setTransform(brush.transform() * toDevice * QTransform::fromTranslate(-px.left(), -px.top()));
    const bool gradient = placed.gradient() != nullptr;
    if (gradient) {
        for (auto it = readStrips.begin(); it != readStrips.end(); ++it)
            if (it->strip == strip && it->placed == placed) {
                std::rotate(readStrips.begin(), it, it + 1); // the most recent first
                return readStrips.front().colours;
            }
    }
    QImage img(strip, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return {};
    img.fill(Qt::transparent);
    {
        QPainter sp(&img);
        sp.setCompositionMode(QPainter::CompositionMode_Source);
        // A span a row: a column is drawn in bands few enough rows to stay on this thread.
        for (int y = 0; y < strip.height(); y += inlineBandRows)
            sp.fillRect(QRect(0, y, strip.width(), std::min(inlineBandRows, strip.height() - y)), placed);
    }
    std::vector<QRgb> out;
    out.reserve(static_cast<std::size_t>(horizontal ? strip.width() : strip.height()));
    if (horizontal) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(0));
        out.assign(row, row + strip.width());
    } else {
        for (int y = 0; y < strip.height(); ++y) out.push_back(reinterpret_cast<const QRgb*>(img.constScanLine(y))[0]);
    }
    if (gradient) {
        if (readStrips.size() >= keptStrips) readStrips.pop_back();
        readStrips.insert(readStrips.begin(), StripColours{placed, strip, out});
    }
    return out;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
namespace {
__attribute__((target("avx"))) void clearUpperVectors() { __builtin_ia32_vzeroupper(); }
} // namespace
void OPaint::afterQtPainting() {
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) clearUpperVectors();
}
#else
void OPaint::afterQtPainting() {}
#endif

QPainterPath OPaint::arc(const QRectF& rect, double from, double to) {
    from = oFinite(from, 1e3);
    to = oFinite(to, 1e3);
    const double side = std::min(rect.width(), rect.height());
    const QRectF circle(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    QPainterPath path;
    // Qt's angles run counter-clockwise; negate to turn clockwise on screen.
    path.arcMoveTo(circle, -from * 360.0);
    path.arcTo(circle, -from * 360.0, -(to - from) * 360.0);
    return path;
}

void OPaint::strokeArc(QPainter& p, const QRectF& rect, double from, double to, double width, const QBrush& brush,
                       Qt::PenCapStyle cap) {
    // A gradient arc (a gauge's value) is drawn with every new value: kept on this thread.
    strokePathInline(p, arc(rect, from, to), QPen(brush, oFinite(width, 1e4), Qt::SolidLine, cap));
}

QConicalGradient OPaint::conic(const QPointF& centre, double startFraction, const QGradientStops& stops) {
    // Qt sweeps counter-clockwise from its angle; a clockwise position p is 1 - p of that sweep.
    QConicalGradient g(centre, -oFinite(startFraction, 1e3) * 360.0);
    QGradientStops mirrored;
    for (auto it = stops.crbegin(); it != stops.crend(); ++it) mirrored.push_back({1.0 - it->first, it->second});
    g.setStops(mirrored);
    return g;
}

QGradientStops OPaint::evenStops(const QList<QColor>& colors) {
    QGradientStops stops;
    if (colors.isEmpty()) return stops;
    if (colors.size() == 1) return {{0.0, colors[0]}, {1.0, colors[0]}};
    for (qsizetype i = 0; i < colors.size(); ++i)
        stops.push_back({static_cast<double>(i) / static_cast<double>(colors.size() - 1), colors[i]});
    return stops;
}

QLinearGradient OPaint::linear(const QPointF& from, const QPointF& to, const QList<QColor>& colors) {
    QLinearGradient g(from, to);
    g.setStops(evenStops(colors));
    return g;
}

QLinearGradient OPaint::linearTopLeadingToBottomTrailing(const QRectF& r, const QList<QColor>& colors) {
    return linear(r.topLeft(), r.bottomRight(), colors);
}

QLinearGradient OPaint::linearLeadingToTrailing(const QRectF& r, const QList<QColor>& colors) {
    return linear(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()), colors);
}

QLinearGradient OPaint::linearTopToBottom(const QRectF& r, const QList<QColor>& colors) {
    return linear(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()), colors);
}

QPointF OPaint::unit(const QRectF& rect, double ux, double uy) {
    return {rect.left() + rect.width() * ux, rect.top() + rect.height() * uy};
}

QPainterPath OPaint::continuousRect(const QRectF& rect, double radius) {
    QPainterPath path;
    const double w = rect.width(), h = rect.height();
    if (!(w > 0) || !(h > 0)) return path;
    radius = std::max(0.0, oFinite(radius));
    const double limit = std::min(w, h) / 2.0;
    // The smooth corner spreads over 1.528 radii; when that does not fit, fall back to the circle.
    if (radius * 1.52866483 > limit) {
        const double r = std::min(radius, limit);
        path.addRoundedRect(rect, r, r);
        return path;
    }
    const double r = radius;
    const double x0 = rect.left(), y0 = rect.top(), x1 = rect.right(), y1 = rect.bottom();
    // One corner in the frame of the top-right corner: (dx, dy) measured inwards from it.
    auto corner = [&](QPainterPath& pa, double cx, double cy, double sx, double sy, bool swap) {
        auto pt = [&](double a, double b) {
            // a runs along the incoming edge from the corner, b along the outgoing one.
            const double dx = swap ? b : a, dy = swap ? a : b;
            return QPointF(cx + sx * dx, cy + sy * dy);
        };
        pa.cubicTo(pt(1.08849323 * r, 0), pt(0.86840689 * r, 0), pt(0.66993427 * r, 0.06549600 * r));
        pa.lineTo(pt(0.63149399 * r, 0.07491100 * r));
        pa.cubicTo(pt(0.37282392 * r, 0.16905899 * r), pt(0.16906013 * r, 0.37282401 * r), pt(0.07491176 * r, 0.63149399 * r));
        pa.lineTo(pt(0.06549569 * r, 0.66993451 * r));
        pa.cubicTo(pt(0, 0.86840701 * r), pt(0, 1.08849299 * r), pt(0, 1.52866471 * r));
    };
    const double k = 1.52866483 * r;
    path.moveTo(x0 + k, y0);
    path.lineTo(x1 - k, y0);
    corner(path, x1, y0, -1, 1, false); // top-right: along top (x inwards), then down
    path.lineTo(x1, y1 - k);
    corner(path, x1, y1, -1, -1, true); // bottom-right: along right edge (y), then left
    path.lineTo(x0 + k, y1);
    corner(path, x0, y1, 1, -1, false); // bottom-left: along bottom (x), then up
    path.lineTo(x0, y0 + k);
    corner(path, x0, y0, 1, 1, true); // top-left: along left edge (y), then right
    path.closeSubpath();
    return path;
}

QPainterPath OPaint::capsule(const QRectF& rect) {
    QPainterPath path;
    const double r = std::min(rect.width(), rect.height()) / 2.0;
    path.addRoundedRect(rect, r, r);
    return path;
}

void OPaint::strokeInside(QPainter& p, const QRectF& rect, double radius, const QBrush& brush, double width, bool capsuleShape) {
    const double half = width / 2.0;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    const QPainterPath path = capsuleShape ? capsule(inner) : continuousRect(inner, std::max(0.0, radius - half));
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(brush, width));
    p.drawPath(path);
    p.restore();
}

void OPaint::drawShadow(QPainter& p, const QPainterPath& path, const OShadowLayer& layer) {
    if (layer.color.alpha() == 0 || path.isEmpty()) return;
    const QTransform t = p.worldTransform();
    const double scale = std::max(0.01, std::sqrt(std::abs(t.determinant())));
    const QPainterPath device = t.map(path);
    const QRectF bounds = device.boundingRect();
    if (bounds.isEmpty() || bounds.width() > 8192 || bounds.height() > 8192) return;
    const QPointF origin(std::floor(bounds.left()), std::floor(bounds.top()));
    const QPainterPath local = device.translated(-origin);
    // The mask is made only when the blurred shadow is not kept already (a chart's dot looks
    // its shadow up at every frame of a morph).
    const int maskWidth = static_cast<int>(std::ceil(bounds.width())) + 2;
    const int maskHeight = static_cast<int>(std::ceil(bounds.height())) + 2;
    const double radius = layer.radius * scale;
    // The key describes the shape in device pixels to a tenth of a pixel, so equal shapes share
    // one blurred mask: the mask's size and each point's tenths, as raw characters (a chart's
    // dot looks its shadow up with every new value; formatting the numbers cost more than the
    // look-up).
    QString key = QStringLiteral("path:");
    key.reserve(key.size() + 4 + 4 * local.elementCount());
    const auto put = [&key](long v) {
        const auto u = static_cast<quint32>(static_cast<qint32>(std::clamp(v, -2000000000L, 2000000000L)));
        key += QChar(static_cast<char16_t>(u & 0xffffu));
        key += QChar(static_cast<char16_t>(u >> 16));
    };
    put(maskWidth);
    put(maskHeight);
    for (int i = 0; i < local.elementCount(); ++i) {
        const auto e = local.elementAt(i);
        put(std::lround(e.x * 10));
        put(std::lround(e.y * 10));
    }
    const QImage tinted = OBlur::cachedTinted(key, radius, layer.color, [&] {
        QImage mask(maskWidth, maskHeight, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.fillPath(local, Qt::black);
        mp.end();
        return mask;
    });
    const int pad = OBlur::reach(radius);
    p.save();
    p.resetTransform();
    p.drawImage(origin + layer.offset * scale - QPointF(pad, pad), tinted);
    p.restore();
}

void OPaint::drawShadow(QPainter& p, const QPainterPath& path, const OShadow& shadow) {
    for (const auto& layer : shadow.layers()) drawShadow(p, path, layer);
}

void OPaint::fillPathInline(QPainter& p, const QPainterPath& path, const QBrush& brush) {
    if (path.isEmpty() || brush.style() == Qt::NoBrush) return;
    if (brush.style() == Qt::SolidPattern && brush.color().alpha() == 255) {
        p.fillPath(path, brush); // an opaque colour into a colour image stays on this thread
        return;
    }
    // The layer has the pixels of what p draws into (an image of a higher ratio, a screen).
    const qreal dpr = targetRatio(p);
    const QTransform t = p.worldTransform();
    QRectF logical = t.map(path).boundingRect().adjusted(-1, -1, 1, 1);
    if (p.hasClipping()) logical &= t.mapRect(p.clipBoundingRect());
    const QRect pixels = QRectF(logical.topLeft() * dpr, logical.size() * dpr).toAlignedRect();
    if (pixels.isEmpty() || pixels.width() > 16384 || pixels.height() > 16384) return;
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    const QPointF origin = QPointF(pixels.topLeft()) / dpr;
    const QTransform toLayer = t * QTransform::fromTranslate(-origin.x(), -origin.y());
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing, p.testRenderHint(QPainter::Antialiasing));
        lp.setTransform(toLayer);
        lp.fillPath(path, Qt::black);
    }
    // The brush keeps its place in p's coordinates.
    QBrush inPixels = brush;
    inPixels.setTransform(brush.transform() * toLayer * QTransform::fromScale(dpr, dpr));
    if (!colourConical(layer, inPixels)) {
        QBrush placed = brush;
        placed.setTransform(brush.transform() * toLayer);
        QPainter lp(&layer);
        lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // Cut in bands of pixel rows.
        for (int y = 0; y < pixels.height(); y += inlineBandRows) {
            const int rows = std::min(inlineBandRows, pixels.height() - y);
            lp.fillRect(QRectF(0, y / dpr, pixels.width() / dpr, rows / dpr), placed);
        }
    }
    p.save();
    p.resetTransform();
    p.drawImage(origin, layer);
    p.restore();
}

void OPaint::strokePathInline(QPainter& p, const QPainterPath& path, const QPen& pen) {
    if (pen.style() == Qt::NoPen || path.isEmpty()) return;
    if ((pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255) || pen.isCosmetic()) {
        p.strokePath(path, pen);
        return;
    }
    QPainterPathStroker stroker(pen);
    fillPathInline(p, stroker.createStroke(path), pen.brush());
}

namespace {

std::atomic<long long> gShadowsBlurred{0};

// A shadow blurred and tinted, to be drawn with its top left at `at` (device pixels).
struct BlurredShadow {
    QImage image;
    QPointF at;
};

std::optional<BlurredShadow> blurShadow(const QTransform& t, const QRectF& bounds, const std::function<void(QPainter&)>& drawMask,
                                        const OShadowLayer& layer) {
    const double scale = std::max(0.01, std::sqrt(std::abs(t.determinant())));
    const QRectF device = t.mapRect(bounds);
    if (device.isEmpty() || device.width() > 8192 || device.height() > 8192) return std::nullopt;
    const QPointF origin(std::floor(device.left()), std::floor(device.top()));
    const double radius = std::clamp(oFinite(layer.radius * scale), 0.0, 400.0);
    const int pad = OBlur::reach(radius);
    // The shape's coverage with room for the blur on every side, blurred as one channel.
    // Wide blurs lose nothing visible at half resolution and cost a quarter; the result is
    // brought back up as it is tinted.
    const QSize full(static_cast<int>(std::ceil(device.width())) + 2 + 2 * pad,
                     static_cast<int>(std::ceil(device.height())) + 2 + 2 * pad);
    const int down = radius >= 4 ? 2 : 1;
    // Drawn in colour and then reduced to its alpha: Qt spreads antialiased drawing into a
    // one-channel image over its painting threads, a solid colour into a colour image not.
    QImage coverage((full.width() + down - 1) / down, (full.height() + down - 1) / down, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter mp(&coverage);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.setTransform(t * QTransform::fromTranslate(pad - origin.x(), pad - origin.y()) *
                        QTransform::fromScale(1.0 / down, 1.0 / down));
        drawMask(mp);
    }
    QImage mask = coverage.convertToFormat(QImage::Format_Alpha8);
    coverage = {};
    OBlur::blurAlpha(mask, radius / 2.0 / down);
    ++gShadowsBlurred;
    // Tinted and brought back to full size in one pass: Qt's own scaled drawing would share the
    // work out to its painting threads.
    return BlurredShadow{OBlur::tinted(mask, layer.color, down, full), origin + layer.offset * scale - QPointF(pad, pad)};
}

// Drawn at a whole pixel: Qt's own sub-pixel drawing would share the work out to its painting
// threads.
void drawBlurred(QPainter& p, const QImage& image, const QPointF& at) {
    p.save();
    p.resetTransform();
    p.drawImage(QPoint(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y()))), image);
    p.restore();
}

} // namespace

void OPaint::drawShadowOf(QPainter& p, const QRectF& bounds, const std::function<void(QPainter&)>& drawMask,
                          const OShadowLayer& layer) {
    if (layer.color.alpha() == 0) return;
    if (const auto s = blurShadow(p.worldTransform(), bounds, drawMask, layer)) drawBlurred(p, s->image, s->at);
}

void OPaint::drawShadowOf(QPainter& p, const QRectF& bounds, const std::function<void(QPainter&)>& drawMask,
                          const OShadowLayer& layer, const QString& key) {
    if (layer.color.alpha() == 0) return;
    const QTransform t = p.worldTransform();
    // The blur depends on the painter's scale and where within a pixel the drawing falls, not
    // on its whole-pixel place: the image is kept relative to that.
    const QPointF whole(std::floor(t.dx()), std::floor(t.dy()));
    const QString full = QStringLiteral("%1|%2,%3,%4,%5|%6,%7|%8,%9,%10,%11|%12|%13,%14,%15")
                             .arg(key)
                             .arg(t.m11())
                             .arg(t.m12())
                             .arg(t.m21())
                             .arg(t.m22())
                             .arg(t.dx() - whole.x())
                             .arg(t.dy() - whole.y())
                             .arg(bounds.x())
                             .arg(bounds.y())
                             .arg(bounds.width())
                             .arg(bounds.height())
                             .arg(layer.color.rgba())
                             .arg(layer.radius)
                             .arg(layer.offset.x())
                             .arg(layer.offset.y());
    struct Kept {
        QString key;
        BlurredShadow shadow;
    };
    // A few: each glow on screen at once, and the frames of one moving.
    static std::deque<Kept> kept;
    constexpr std::size_t keep = 8;
    auto hit = std::find_if(kept.begin(), kept.end(), [&full](const Kept& k) { return k.key == full; });
    if (hit == kept.end()) {
        auto s = blurShadow(QTransform(t.m11(), t.m12(), t.m21(), t.m22(), t.dx() - whole.x(), t.dy() - whole.y()), bounds,
                            drawMask, layer);
        if (!s) return;
        kept.push_front({full, std::move(*s)});
        if (kept.size() > keep) kept.pop_back();
        hit = kept.begin();
    }
    drawBlurred(p, hit->shadow.image, hit->shadow.at + whole);
}

long long OPaint::shadowsBlurred() { return gShadowsBlurred.load(); }

qreal OPaint::targetRatio(const QPainter& p) {
    const QPaintDevice* target = p.paintEngine() ? p.paintEngine()->paintDevice() : p.device();
    return target ? target->devicePixelRatioF() : 1.0;
}

QImage::Format OPaint::straightImageFormat(const QPainter& p) {
    const QPaintDevice* target = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    const QTransform t = p.deviceTransform();
    if (!target || target->devType() != QInternal::Image || targetRatio(p) != 1 || t.type() > QTransform::TxTranslate ||
        t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return QImage::Format_Invalid;
    return static_cast<const QImage*>(target)->format();
}

QColor OPaint::withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(std::clamp(oFinite(alpha), 0.0, 1.0)));
    return c;
}

} // namespace ovra
