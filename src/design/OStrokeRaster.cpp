/*
 * Draws round-capped, round-joined lines by computing each pixel's coverage from its distance to
 * the line. strokePath checks that transform, pen and brush are of a kind it can handle, flattens
 * the path in device pixels, has stroke fill an 8-bit mask and colour turn that mask into
 * premultiplied pixels, then draws the image unscaled. A false result means nothing was painted
 * and the caller must stroke the path some other way; true also covers an empty or fully clipped
 * path.
 */
#include "design/OStrokeRaster.h"

#include "design/OPaint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ovra {

// Adds one line, in mask pixels, to what the mask already holds. With a width of 2 the reach is
// 1.5: a pixel centre on the line gets 255, one at distance 1 gets 128, one at 1.5 gets 0.
void OStrokeRaster::stroke(QImage& mask, const QPolygonF& line, double width) {
    if (mask.isNull() || mask.format() != QImage::Format_Alpha8 || line.isEmpty()) return;
    if (!(width > 0) || !std::isfinite(width)) return;
    OPaint::afterQtPainting();
    const double half = width / 2;
    // A pixel whose centre lies d from the line is covered by half + 0.5 - d: whole within the
    // line, none half a pixel beyond its edge, linear between.
    const double reach = half + 0.5;
    const int w = mask.width(), h = mask.height();
    const qsizetype n = line.size();
    uchar* const bits = mask.bits();
    const qsizetype stride = mask.bytesPerLine();
    for (qsizetype i = 0; i < n; ++i) {
        // Each segment, and a lone point as a dot.
        const QPointF a = line[i];
        const QPointF b = n == 1 ? a : line[std::min(i + 1, n - 1)];
        // The last point of a longer line starts no segment; a lone point is paired with itself
        // above and goes on.
        if (n > 1 && i + 1 >= n) break;
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x(), b.x()) - reach)));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max(a.x(), b.x()) + reach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y(), b.y()) - reach)));
        const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max(a.y(), b.y()) + reach)));
        if (x0 > x1 || y0 > y1) continue;
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double len2 = dx * dx + dy * dy;
        // In single precision and without branches: most of these pixels lie on the line's
        // edge, where a branch would be taken either way at random.
        const float fdx = static_cast<float>(dx), fdy = static_cast<float>(dy);
        // A zero-length segment gets 0 here instead of a division by zero, so t stays 0 and
        // distances are measured from the point, which gives a round dot.
        const float inv = len2 > 0 ? static_cast<float>(1 / len2) : 0.0f;
        const float freach = static_cast<float>(reach);
        // The half pixel is taken off here so that x - ax below is the distance from the pixel's
        // centre, x + 0.5, to the start point.
        const float ax = static_cast<float>(a.x()) - 0.5f, ay = static_cast<float>(a.y()) - 0.5f;
        [[maybe_unused]] const auto cover = [&](int x, int y, uchar* row) {
            const float cx = static_cast<float>(x) - ax, cy = static_cast<float>(y) - ay;
            // The position along the segment, held to its ends; that clamp is what makes the caps
            // round. From (0, 0) to (10, 0), a centre at (12, 1) has t = 1.2, cut to 1, and is
            // measured from (10, 0).
            const float t = std::clamp((cx * fdx + cy * fdy) * inv, 0.0f, 1.0f);
            const float ex = cx - t * fdx, ey = cy - t * fdy;
            const float c = std::clamp(freach - std::sqrt(ex * ex + ey * ey), 0.0f, 1.0f);
            const auto v = static_cast<uchar>(c * 255 + 0.5f);
            // The larger value wins rather than the sum, so neighbouring segments do not darken
            // the joint they share.
            row[x] = std::max(row[x], v);
        };
#if defined(__SSE2__)
        // The same sums, products and roots, four pixels at a time (x, y the first; the others
        // `step` bytes apart along a row or a column, one pixel further each): each lane rounds
        // as the single value does, so the coverage is the same to the bit.
        const __m128 vdx = _mm_set1_ps(fdx), vdy = _mm_set1_ps(fdy), vinv = _mm_set1_ps(inv), vreach = _mm_set1_ps(freach);
        // This half is the rounding term 0.5 and hides the half line width of the outer scope.
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), v255 = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
        const __m128 lanes = _mm_set_ps(3, 2, 1, 0);
        const auto cover4 = [&](int x, int y, bool alongRow, uchar* at, qsizetype step, int count) {
            const __m128 fx = _mm_set1_ps(static_cast<float>(x)), fy = _mm_set1_ps(static_cast<float>(y));
            const __m128 cx = _mm_sub_ps(alongRow ? _mm_add_ps(fx, lanes) : fx, _mm_set1_ps(ax));
            const __m128 cy = _mm_sub_ps(alongRow ? fy : _mm_add_ps(fy, lanes), _mm_set1_ps(ay));
            const __m128 t = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(cx, vdx), _mm_mul_ps(cy, vdy)), vinv), zero), one);
            const __m128 ex = _mm_sub_ps(cx, _mm_mul_ps(t, vdx)), ey = _mm_sub_ps(cy, _mm_mul_ps(t, vdy));
            const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
            const __m128 c = _mm_min_ps(_mm_max_ps(_mm_sub_ps(vreach, d), zero), one);
            alignas(16) std::int32_t v[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(v), _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, v255), half)));
            // Four lanes are computed but just count of them are stored, so the last group of a
            // run does not write past its end.
            for (int k = 0; k < count; ++k) {
                uchar& px = at[k * step];
                px = std::max(px, static_cast<uchar>(v[k]));
            }
        };
#endif
        // Only the pixels the segment's neighbourhood can reach: along a flat segment, in each
        // column the rows around the part of it within reach of the column; along a steep one
        // the same with rows and columns swapped.
        if (std::abs(dx) >= std::abs(dy)) {
            const double lo = std::min(a.x(), b.x()), hi = std::max(a.x(), b.x());
            // In this branch dx is 0 just when dy is 0 too, a single point, so its own y serves.
            // In the steep branch dy cannot be 0.
            const auto yAt = [&](double x) { return dx != 0 ? a.y() + (x - a.x()) * dy / dx : a.y(); };
            for (int x = x0; x <= x1; ++x) {
                const double ya = yAt(std::clamp(x + 0.5 - reach, lo, hi)), yb = yAt(std::clamp(x + 0.5 + reach, lo, hi));
                // For a level line at y = 10 with a reach of 1.5 this gives rows 8 to 12, before
                // the limit to the mask.
                const int r0 = std::max(y0, static_cast<int>(std::floor(std::min(ya, yb) - reach)));
                const int r1 = std::min(y1, static_cast<int>(std::ceil(std::max(ya, yb) + reach)));
#if defined(__SSE2__)
                for (int y = r0; y <= r1; y += 4) cover4(x, y, false, bits + y * stride + x, stride, std::min(4, r1 + 1 - y));
#else
                for (int y = r0; y <= r1; ++y) cover(x, y, bits + y * stride);
#endif
            }
        } else {
            const double lo = std::min(a.y(), b.y()), hi = std::max(a.y(), b.y());
            const auto xAt = [&](double y) { return a.x() + (y - a.y()) * dx / dy; };
            for (int y = y0; y <= y1; ++y) {
                uchar* row = bits + y * stride;
                const double xa = xAt(std::clamp(y + 0.5 - reach, lo, hi)), xb = xAt(std::clamp(y + 0.5 + reach, lo, hi));
                const int c0 = std::max(x0, static_cast<int>(std::floor(std::min(xa, xb) - reach)));
                const int c1 = std::min(x1, static_cast<int>(std::ceil(std::max(xa, xb) + reach)));
#if defined(__SSE2__)
                for (int x = c0; x <= c1; x += 4) cover4(x, y, true, row + x, 1, std::min(4, c1 + 1 - x));
#else
                for (int x = c0; x <= c1; ++x) cover(x, y, row);
#endif
            }
        }
    }
}

// Expects premultiplied colours, one per mask column. Columns past the end of the list take its
// last entry, so a list of one colours the whole mask. Unusable input or a failed allocation gives
// a null image.
QImage OStrokeRaster::colour(const QImage& mask, const std::vector<QRgb>& columns) {
    if (mask.isNull() || mask.format() != QImage::Format_Alpha8 || columns.empty()) return {};
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    const int w = mask.width();
    const auto last = static_cast<int>(columns.size()) - 1;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* m = mask.constScanLine(y);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t k = m[x];
            if (k == 0) {
                line[x] = 0;
                continue;
            }
            const QRgb c = columns[static_cast<std::size_t>(std::min(x, last))];
            // Scales by coverage with rounding: 200 at coverage 128 is (25600 + 127) / 255 = 100.
            // Alpha is scaled like the colours, which keeps the pixel premultiplied.
            const auto ch = [k](int v) { return static_cast<int>((static_cast<std::uint32_t>(v) * k + 127) / 255); };
            line[x] = qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), ch(qAlpha(c)));
        }
    }
    return out;
}

bool OStrokeRaster::strokePath(QPainter& p, const QPainterPath& path, const QPen& pen) {
    if (path.isEmpty()) return true;
    // The distance rule yields round ends and joints and knows no dashes, and a cosmetic pen would
    // not scale with the painter, so other pens are refused.
    if (pen.style() != Qt::SolidLine || pen.capStyle() != Qt::RoundCap || pen.joinStyle() != Qt::RoundJoin || pen.isCosmetic())
        return false;
    const QTransform t = p.worldTransform();
    // One width must hold in both directions: scaling by (2, 2) or mirrored (2, -2) passes, (2, 1)
    // or a rotation does not.
    if (t.type() > QTransform::TxScale || std::abs(std::abs(t.m11()) - std::abs(t.m22())) > 1e-9 * std::abs(t.m11()))
        return false;
    const qreal dpr = OPaint::targetRatio(p);
    const QTransform d = t * QTransform::fromScale(dpr, dpr);
    // The width in device pixels: a pen of 1.5 under a scale of 2 on a target of ratio 2 becomes
    // 6.
    const double width = pen.widthF() * std::abs(d.m11());
    if (!(width > 0) || width > 1000) return false;
    const QBrush& brush = pen.brush();
    const bool solid = brush.style() == Qt::SolidPattern;
    if (!solid) {
        if (brush.style() != Qt::LinearGradientPattern || !brush.gradient() ||
            brush.gradient()->coordinateMode() != QGradient::LogicalMode)
            return false;
        // Only a gradient running left to right on the device gives one colour per column.
        const auto* g = static_cast<const QLinearGradient*>(brush.gradient());
        const QTransform toDevice = brush.transform() * d;
        const QLineF axis = toDevice.map(QLineF(g->start(), g->finalStop()));
        if (std::abs(axis.dy()) > 1e-6 * std::max(1.0, std::abs(axis.dx())) || toDevice.type() > QTransform::TxScale)
            return false;
    }

    // Curves are flattened after mapping to the device, so their smoothness suits the final size.
    const QList<QPolygonF> lines = path.toSubpathPolygons(d);
    QRectF bounds;
    for (const QPolygonF& l : lines) bounds |= l.boundingRect();
    // Half the width plus one pixel holds the half-pixel fade outside the edge.
    bounds.adjust(-width / 2 - 1, -width / 2 - 1, width / 2 + 1, width / 2 + 1);
    if (p.hasClipping()) bounds &= d.mapRect(p.clipBoundingRect());
    const QRect px = bounds.toAlignedRect();
    if (px.isEmpty()) return true;
    if (px.width() > 16384 || px.height() > 16384) return false;

    QImage mask(px.size(), QImage::Format_Alpha8);
    mask.fill(0);
    // The subpaths share one mask, so a translucent colour does not darken where they cross.
    for (const QPolygonF& l : lines) stroke(mask, l.translated(-px.topLeft()), width);

    // The gradient's own colours, one per pixel column.
    const std::vector<QRgb> columns =
        solid ? std::vector<QRgb>{qPremultiply(brush.color().rgba())} : OPaint::brushColours(brush, d, px, true);
    QImage layer = colour(mask, columns);
    layer.setDevicePixelRatio(dpr);
    p.save();
    p.resetTransform();
    // With the transform reset, positions are in device-independent units: pixel 30 at ratio 2 is
    // drawn at 15. The layer carries the same ratio, so its pixels land one to one.
    p.drawImage(QPointF(px.topLeft()) / dpr, layer);
    p.restore();
    return true;
}

} // namespace ovra
