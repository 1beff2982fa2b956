#include "design/raster/OStrokeRaster.h"

#include "design/paint/OPaint.h"
#include "design/paint/WideVectors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace ovra {

namespace {

// std::floor, without a library call where the processor has no instruction for it.
inline double wholeBelow(double v) {
    if (!(std::abs(v) < 1e15)) return std::floor(v);
    const auto t = static_cast<double>(static_cast<long long>(v));
    return t > v ? t - 1 : t;
}

// The columns of each row that a segment from a to a + (dx, dy) can reach, within [x0, x1]:
// around the part of it within reach of the row (for a level segment, all of it).
struct RowReach {
    double ax, ay, dx, dy;
    double lo, hi; // the least and greatest y on it
    double reach;
    int x0, x1;

    void columns(int y, int& c0, int& c1) const {
        c0 = x0, c1 = x1;
        if (dy == 0) return;
        const double xa = ax + (std::clamp(y + 0.5 - reach, lo, hi) - ay) * dx / dy;
        const double xb = ax + (std::clamp(y + 0.5 + reach, lo, hi) - ay) * dx / dy;
        // Floor and ceiling, without a library call for each row.
        c0 = std::max(x0, static_cast<int>(wholeBelow(std::min(xa, xb) - reach)));
        c1 = std::min(x1, static_cast<int>(-wholeBelow(-(std::max(xa, xb) + reach))));
    }
};

#if OVRA_WIDE_VECTORS
// A segment's reach, in single precision as the stroke works it out.
struct Segment {
    float ax, ay; // its start, less half a pixel
    float dx, dy; // to its end
    float inv;    // 1 / its squared length, 0 for a point
    float reach;  // half the width and half a pixel
};

// The coverage of the eight pixels of `row` from column x whose centres lie d from the line
// (`reach` half its width and half a pixel), each kept where it is greater than the pixel's
// own; from the row's width `w` on they are left out.
OVRA_WIDE_TARGET inline void keepGreater(__m256 d, __m256 reach, uchar* row, int x, int w) {
    const __m256 c = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(reach, d), _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    const __m256i v32 = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(c, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
    // The eight values as bytes in order: the two 128-bit halves packed side by side.
    const __m128i v16 = _mm_packs_epi32(_mm256_castsi256_si128(v32), _mm256_extracti128_si256(v32, 1));
    const __m128i v8 = _mm_packus_epi16(v16, v16);
    if (_mm_cvtsi128_si64(v8) == 0) return;
    if (x + 8 <= w) {
        const __m128i held = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), _mm_max_epu8(v8, held));
        return;
    }
    alignas(16) std::uint8_t v[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(v), v8);
    for (int k = 0; x + k < w; ++k) row[x + k] = std::max(row[x + k], v[k]);
}

// The segment's coverage of rows [y0, y1] of the mask, in each row of the columns it may reach,
// eight pixels at a time (the last group may take up to seven pixels past them, as far as the
// row's width `w` allows: their coverage is their own, none or little), each the greater of
// its own and the segment's. The same sums, products and roots in each lane as the stroke
// below.
OVRA_WIDE_TARGET void coverEight(const Segment& s, const RowReach& reach, int y0, int y1, int w, uchar* bits, qsizetype stride) {
    const __m256 vdx = _mm256_set1_ps(s.dx), vdy = _mm256_set1_ps(s.dy), vinv = _mm256_set1_ps(s.inv);
    const __m256 vreach = _mm256_set1_ps(s.reach);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7), vax = _mm256_set1_ps(s.ax);
    for (int y = y0; y <= y1; ++y) {
        uchar* const row = bits + y * stride;
        int x, end;
        reach.columns(y, x, end);
        const __m256 cy = _mm256_sub_ps(_mm256_set1_ps(static_cast<float>(y)), _mm256_set1_ps(s.ay));
        const __m256 cyDy = _mm256_mul_ps(cy, vdy);
        for (; x <= end; x += 8) {
            const __m256 cx = _mm256_sub_ps(_mm256_add_ps(_mm256_set1_ps(static_cast<float>(x)), lanes), vax);
            const __m256 t =
                _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(cx, vdx), cyDy), vinv), zero), one);
            const __m256 ex = _mm256_sub_ps(cx, _mm256_mul_ps(t, vdx)), ey = _mm256_sub_ps(cy, _mm256_mul_ps(t, vdy));
            keepGreater(_mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(ex, ex), _mm256_mul_ps(ey, ey))), vreach, row, x, w);
        }
    }
}

// The segments of a line near the layer, covered together by groups of eight columns: each
// group's rows take the least squared distance to any segment that can reach them, and each
// pixel is rooted, rounded and stored once. A pixel's coverage falls as its distance grows and
// each step (root, difference, bounds, rounding) keeps that order, so the coverage of the
// nearest segment is the greatest of theirs: the same bytes as covering the segments one by
// one. A segment is taken in the rows of a group it can reach with 1/64 pixel more each way,
// within its box of pixels (at least half a pixel beyond its reach). Near the layer the single
// precision distances are within a thousandth of a pixel of the exact ones, and a coverage
// under 1/510 rounds to none: every pixel a segment gives coverage is taken, and the other
// segments taken there give it none or their own. Segments farther out are covered one by one.
struct Near {
    Segment s;
    double ax, ay, bx, by;
    int x0, x1, y0, y1; // its box of pixels, within the layer
};
struct Entry {
    int segment, y0, y1;
};
struct Groups {
    std::vector<Near> segments;
    std::vector<int> start;
    std::vector<Entry> entries;
    std::vector<float> least;
};
thread_local Groups groups;

// Both ends within this many pixels of the layer's origin.
bool nearTheLayer(QPointF a, QPointF b) {
    constexpr double bound = 4096;
    return std::abs(a.x()) <= bound && std::abs(a.y()) <= bound && std::abs(b.x()) <= bound && std::abs(b.y()) <= bound;
}

// The rows of group g (columns 8g to 8g + 7) that `n` may reach, as [y0, y1]; false for none.
bool rowsOfGroup(const Near& n, int g, double reach, int& y0, int& y1) {
    const double margin = reach + 1.0 / 64;
    const double from = 8.0 * g + 0.5 - margin, to = 8.0 * g + 7.5 + margin;
    const double dx = n.bx - n.ax;
    double t0 = 0, t1 = 1;
    if (dx == 0) {
        if (n.ax < from || n.ax > to) return false;
    } else {
        t0 = (from - n.ax) / dx, t1 = (to - n.ax) / dx;
        if (t0 > t1) std::swap(t0, t1);
        t0 = std::max(t0, 0.0), t1 = std::min(t1, 1.0);
        if (t0 > t1) return false;
    }
    const double ya = n.ay + t0 * (n.by - n.ay), yb = n.ay + t1 * (n.by - n.ay);
    y0 = std::max(n.y0, static_cast<int>(wholeBelow(std::min(ya, yb) - margin - 0.5)));
    y1 = std::min(n.y1, static_cast<int>(-wholeBelow(-(std::max(ya, yb) + margin - 0.5))));
    return y0 <= y1;
}

OVRA_WIDE_TARGET void coverGroups(Groups& gs, double reach, int w, uchar* bits, qsizetype stride) {
    const std::vector<Near>& segments = gs.segments;
    if (segments.empty()) return;
    const int count = (w + 7) / 8;
    std::vector<int>& start = gs.start;
    start.assign(static_cast<std::size_t>(count) + 1, 0);
    for (const Near& n : segments)
        for (int g = n.x0 / 8; g <= n.x1 / 8; ++g) ++start[static_cast<std::size_t>(g) + 1];
    for (int g = 0; g < count; ++g) start[static_cast<std::size_t>(g) + 1] += start[static_cast<std::size_t>(g)];
    std::vector<Entry>& entries = gs.entries;
    entries.resize(static_cast<std::size_t>(start.back()));
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Near& n = segments[i];
        for (int g = n.x0 / 8; g <= n.x1 / 8; ++g) {
            int y0 = 0, y1 = -1;
            if (!rowsOfGroup(n, g, reach, y0, y1)) y0 = 0, y1 = -1;
            entries[static_cast<std::size_t>(start[static_cast<std::size_t>(g)]++)] = {static_cast<int>(i), y0, y1};
        }
    }
    for (int g = count; g > 0; --g) start[static_cast<std::size_t>(g)] = start[static_cast<std::size_t>(g) - 1];
    start[0] = 0;

    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 far = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    const __m256 vreach = _mm256_set1_ps(segments.front().s.reach);
    std::vector<float>& least = gs.least;
    for (int g = 0; g < count; ++g) {
        const Entry* const first = entries.data() + start[static_cast<std::size_t>(g)];
        const Entry* const last = entries.data() + start[static_cast<std::size_t>(g) + 1];
        int top = std::numeric_limits<int>::max(), bottom = -1;
        for (const Entry* e = first; e != last; ++e)
            if (e->y0 <= e->y1) top = std::min(top, e->y0), bottom = std::max(bottom, e->y1);
        if (top > bottom) continue;
        const int x = 8 * g;
        least.resize(8 * static_cast<std::size_t>(bottom - top + 1));
        float* const q = least.data() - 8 * static_cast<std::ptrdiff_t>(top);
        for (int y = top; y <= bottom; ++y) _mm256_storeu_ps(q + 8 * y, far);
        const __m256 xs = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(x)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
        for (const Entry* e = first; e != last; ++e) {
            const Segment& s = segments[static_cast<std::size_t>(e->segment)].s;
            const __m256 vdx = _mm256_set1_ps(s.dx), vdy = _mm256_set1_ps(s.dy), vinv = _mm256_set1_ps(s.inv);
            const __m256 vay = _mm256_set1_ps(s.ay);
            const __m256 cx = _mm256_sub_ps(xs, _mm256_set1_ps(s.ax));
            const __m256 cxDx = _mm256_mul_ps(cx, vdx);
            for (int y = e->y0; y <= e->y1; ++y) {
                const __m256 cy = _mm256_sub_ps(_mm256_set1_ps(static_cast<float>(y)), vay);
                const __m256 t =
                    _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_add_ps(cxDx, _mm256_mul_ps(cy, vdy)), vinv), zero), one);
                const __m256 ex = _mm256_sub_ps(cx, _mm256_mul_ps(t, vdx)), ey = _mm256_sub_ps(cy, _mm256_mul_ps(t, vdy));
                const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(ex, ex), _mm256_mul_ps(ey, ey));
                _mm256_storeu_ps(q + 8 * y, _mm256_min_ps(d2, _mm256_loadu_ps(q + 8 * y)));
            }
        }
        for (int y = top; y <= bottom; ++y)
            keepGreater(_mm256_sqrt_ps(_mm256_loadu_ps(q + 8 * y)), vreach, bits + y * stride, x, w);
    }
}
#endif

} // namespace

void OStrokeRaster::stroke(QImage& mask, const QPolygonF& line, double width) {
    if (mask.isNull() || mask.format() != QImage::Format_Alpha8 || line.isEmpty()) return;
    if (!(width > 0) || !std::isfinite(width)) return;
    OPaint::afterQtPainting();
    [[maybe_unused]] const bool wide = wideVectors::inUse();
    const double half = width / 2;
    // A pixel whose centre lies d from the line is covered by half + 0.5 - d: whole within the
    // line, none half a pixel beyond its edge, linear between.
    const double reach = half + 0.5;
    const int w = mask.width(), h = mask.height();
    const qsizetype n = line.size();
    uchar* const bits = mask.bits();
    const qsizetype stride = mask.bytesPerLine();
#if OVRA_WIDE_VECTORS
    groups.segments.clear();
#endif
    for (qsizetype i = 0; i < n; ++i) {
        // Each segment, and a lone point as a dot.
        const QPointF a = line[i];
        const QPointF b = n == 1 ? a : line[std::min(i + 1, n - 1)];
        if (n > 1 && i + 1 >= n) break;
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) continue;
        const int x0 = std::max(0, static_cast<int>(wholeBelow(std::min(a.x(), b.x()) - reach)));
        const int x1 = std::min(w - 1, static_cast<int>(-wholeBelow(-(std::max(a.x(), b.x()) + reach))));
        const int y0 = std::max(0, static_cast<int>(wholeBelow(std::min(a.y(), b.y()) - reach)));
        const int y1 = std::min(h - 1, static_cast<int>(-wholeBelow(-(std::max(a.y(), b.y()) + reach))));
        if (x0 > x1 || y0 > y1) continue;
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double len2 = dx * dx + dy * dy;
        // In single precision and without branches: most of these pixels lie on the line's
        // edge, where a branch would be taken either way at random.
        const float fdx = static_cast<float>(dx), fdy = static_cast<float>(dy);
        const float inv = len2 > 0 ? static_cast<float>(1 / len2) : 0.0f;
        const float freach = static_cast<float>(reach);
        const float ax = static_cast<float>(a.x()) - 0.5f, ay = static_cast<float>(a.y()) - 0.5f;
        [[maybe_unused]] const auto cover = [&](int x, int y, uchar* row) {
            const float cx = static_cast<float>(x) - ax, cy = static_cast<float>(y) - ay;
            const float t = std::clamp((cx * fdx + cy * fdy) * inv, 0.0f, 1.0f);
            const float ex = cx - t * fdx, ey = cy - t * fdy;
            const float c = std::clamp(freach - std::sqrt(ex * ex + ey * ey), 0.0f, 1.0f);
            const auto v = static_cast<uchar>(c * 255 + 0.5f);
            row[x] = std::max(row[x], v);
        };
#if defined(__SSE2__)
        // The same sums, products and roots, four pixels of a row at a time (x, y the first):
        // each lane rounds as the single value does, so the coverage is the same to the bit.
        // A group may take up to three pixels past the segment's reach: their coverage is
        // their own, none or little.
        const __m128 vdx = _mm_set1_ps(fdx), vdy = _mm_set1_ps(fdy), vinv = _mm_set1_ps(inv), vreach = _mm_set1_ps(freach);
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), v255 = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
        const __m128 lanes = _mm_set_ps(3, 2, 1, 0), vax = _mm_set1_ps(ax), vay = _mm_set1_ps(ay);
        const auto cover4 = [&](int x, int y, uchar* row) {
            const __m128 cx = _mm_sub_ps(_mm_add_ps(_mm_set1_ps(static_cast<float>(x)), lanes), vax);
            const __m128 cy = _mm_sub_ps(_mm_set1_ps(static_cast<float>(y)), vay);
            const __m128 t =
                _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(cx, vdx), _mm_mul_ps(cy, vdy)), vinv), zero), one);
            const __m128 ex = _mm_sub_ps(cx, _mm_mul_ps(t, vdx)), ey = _mm_sub_ps(cy, _mm_mul_ps(t, vdy));
            const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
            const __m128 c = _mm_min_ps(_mm_max_ps(_mm_sub_ps(vreach, d), zero), one);
            const __m128i v32 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, v255), half));
            const __m128i v8 = _mm_packus_epi16(_mm_packs_epi32(v32, v32), v32);
            if (x + 4 <= w) {
                std::int32_t held;
                std::memcpy(&held, row + x, 4);
                const auto now = _mm_cvtsi128_si32(_mm_max_epu8(v8, _mm_cvtsi32_si128(held)));
                std::memcpy(row + x, &now, 4);
                return;
            }
            alignas(16) std::uint8_t v[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(v), v8);
            for (int k = 0; x + k < w; ++k) row[x + k] = std::max(row[x + k], v[k]);
        };
#endif
        // Only the pixels the segment's neighbourhood can reach.
        const RowReach rows{a.x(), a.y(), dx, dy, std::min(a.y(), b.y()), std::max(a.y(), b.y()), reach, x0, x1};
#if OVRA_WIDE_VECTORS
        if (wide) {
            const Segment s{ax, ay, fdx, fdy, inv, freach};
            if (nearTheLayer(a, b))
                groups.segments.push_back({s, a.x(), a.y(), b.x(), b.y(), x0, x1, y0, y1});
            else
                coverEight(s, rows, y0, y1, w, bits, stride);
            continue;
        }
#endif
        for (int y = y0; y <= y1; ++y) {
            uchar* row = bits + y * stride;
            int c0, c1;
            rows.columns(y, c0, c1);
#if defined(__SSE2__)
            for (int x = c0; x <= c1; x += 4) cover4(x, y, row);
#else
            for (int x = c0; x <= c1; ++x) cover(x, y, row);
#endif
        }
    }
#if OVRA_WIDE_VECTORS
    if (wide) coverGroups(groups, reach, w, bits, stride);
#endif
}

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
            const auto ch = [k](int v) { return static_cast<int>((static_cast<std::uint32_t>(v) * k + 127) / 255); };
            line[x] = qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), ch(qAlpha(c)));
        }
    }
    return out;
}

bool OStrokeRaster::strokePath(QPainter& p, const QPainterPath& path, const QPen& pen) {
    if (path.isEmpty()) return true;
    if (pen.style() != Qt::SolidLine || pen.capStyle() != Qt::RoundCap || pen.joinStyle() != Qt::RoundJoin || pen.isCosmetic())
        return false;
    const QTransform t = p.worldTransform();
    if (t.type() > QTransform::TxScale || std::abs(std::abs(t.m11()) - std::abs(t.m22())) > 1e-9 * std::abs(t.m11()))
        return false;
    const qreal dpr = OPaint::targetRatio(p);
    const QTransform d = t * QTransform::fromScale(dpr, dpr);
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

    const QList<QPolygonF> lines = path.toSubpathPolygons(d);
    QRectF bounds;
    for (const QPolygonF& l : lines) bounds |= l.boundingRect();
    bounds.adjust(-width / 2 - 1, -width / 2 - 1, width / 2 + 1, width / 2 + 1);
    if (p.hasClipping()) bounds &= d.mapRect(p.clipBoundingRect());
    const QRect px = bounds.toAlignedRect();
    if (px.isEmpty()) return true;
    if (px.width() > 16384 || px.height() > 16384) return false;

    QImage mask(px.size(), QImage::Format_Alpha8);
    mask.fill(0);
    for (const QPolygonF& l : lines) stroke(mask, l.translated(-px.topLeft()), width);

    // The gradient's own colours, one per pixel column.
    const std::vector<QRgb> columns =
        solid ? std::vector<QRgb>{qPremultiply(brush.color().rgba())} : OPaint::brushColours(brush, d, px, true);
    QImage layer = colour(mask, columns);
    layer.setDevicePixelRatio(dpr);
    p.save();
    p.resetTransform();
    p.drawImage(QPointF(px.topLeft()) / dpr, layer);
    p.restore();
    return true;
}

} // namespace ovra
