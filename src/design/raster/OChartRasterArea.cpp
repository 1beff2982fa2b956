#include "design/raster/OChartRasterArea.h"

#include "design/paint/WideVectors.h"
#include "design/raster/OChartRasterPixels.h"

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {

using chartPixels::wholeBelow;

// A part of the line within one pixel column: its width (negative where the line runs back)
// and its heights at either end.
struct AreaPiece {
    int column;
    double dx, ya, yb;
};
// Kept between drawings: a chart is drawn again every second at the same size.
thread_local std::vector<AreaPiece> kept;

// The mean of clamp(t, 0, 1) over a linear t has this antiderivative.
inline double rampIntegral(double t) { return t <= 0 ? 0.0 : t >= 1 ? t - 0.5 : 0.5 * t * t; }

// The share of pixel row [y, y + 1] that lies below a line running from ya to yb across a
// column: the mean over the column of how much of the row is below it.
inline double belowShare(double ya, double yb, double y) {
    const double t0 = y + 1 - ya, t1 = y + 1 - yb;
    if (std::abs(yb - ya) < 1e-9) return std::clamp(t0, 0.0, 1.0);
    return (rampIntegral(t0) - rampIntegral(t1)) / (yb - ya);
}

std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); }

#if OVRA_WIDE_VECTORS
// Four columns of one part each, side by side: each one's whole share, its rows' bounds and
// the value of its first row, in every lane the same comparisons, sums, products, quotients and
// roundings as the column alone.
struct FourColumns {
    alignas(32) std::int32_t full[4], from[4], to[4], first[4];
};

// std::min(x, y) is y < x ? y : x, and _mm256_min_pd(a, b) is a < b ? a : b (max alike).
OVRA_WIDE_TARGET inline __m256d lesser(__m256d x, __m256d y) { return _mm256_min_pd(y, x); }
OVRA_WIDE_TARGET inline __m256d greater(__m256d x, __m256d y) { return _mm256_max_pd(y, x); }
// std::clamp(v, lo, hi): v < lo ? lo : hi < v ? hi : v.
OVRA_WIDE_TARGET inline __m256d clamped(__m256d v, __m256d lo, __m256d hi) {
    const __m256d upper = _mm256_blendv_pd(v, hi, _mm256_cmp_pd(hi, v, _CMP_LT_OQ));
    return _mm256_blendv_pd(upper, lo, _mm256_cmp_pd(v, lo, _CMP_LT_OQ));
}
// toByte in each lane, in the low byte of a 32-bit lane.
OVRA_WIDE_TARGET inline __m128i bytesOf(__m256d v) {
    const __m256d scaled = _mm256_add_pd(_mm256_mul_pd(clamped(v, _mm256_setzero_pd(), _mm256_set1_pd(1)), _mm256_set1_pd(255)),
                                         _mm256_set1_pd(0.5));
    return _mm_and_si128(_mm256_cvttpd_epi32(scaled), _mm_set1_epi32(0xff));
}
OVRA_WIDE_TARGET inline __m256d rampOf(__m256d t) {
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d inside = _mm256_mul_pd(_mm256_mul_pd(half, t), t);
    const __m256d r = _mm256_blendv_pd(inside, _mm256_sub_pd(t, half), _mm256_cmp_pd(t, _mm256_set1_pd(1), _CMP_GE_OQ));
    return _mm256_andnot_pd(_mm256_cmp_pd(t, _mm256_setzero_pd(), _CMP_LE_OQ), r);
}
// wholeBelow is the floor.
OVRA_WIDE_TARGET inline __m256d floorOf(__m256d v) { return _mm256_round_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }

OVRA_WIDE_TARGET void coverFour(const AreaPiece* p, int h, FourColumns& out) {
    const __m256d dx = _mm256_set_pd(p[3].dx, p[2].dx, p[1].dx, p[0].dx);
    const __m256d ya = _mm256_set_pd(p[3].ya, p[2].ya, p[1].ya, p[0].ya);
    const __m256d yb = _mm256_set_pd(p[3].yb, p[2].yb, p[1].yb, p[0].yb);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1), sign = _mm256_set1_pd(-0.0);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.full), bytesOf(_mm256_add_pd(zero, dx)));
    const __m256d top = lesser(_mm256_set1_pd(1e300), lesser(ya, yb));
    const __m256d bottom = greater(_mm256_set1_pd(-1e300), greater(ya, yb));
    const __m256d rows = _mm256_set1_pd(static_cast<double>(h));
    const __m256d from = clamped(floorOf(top), zero, rows);
    const __m256d to = clamped(_mm256_xor_pd(floorOf(_mm256_xor_pd(bottom, sign)), sign), from, rows);
    const __m128i fromRow = _mm256_cvttpd_epi32(from);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.from), fromRow);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.to), _mm256_cvttpd_epi32(to));
    const __m256d below = _mm256_add_pd(_mm256_cvtepi32_pd(fromRow), one);
    const __m256d t0 = _mm256_sub_pd(below, ya), t1 = _mm256_sub_pd(below, yb);
    const __m256d rise = _mm256_sub_pd(yb, ya);
    const __m256d sloped = _mm256_div_pd(_mm256_sub_pd(rampOf(t0), rampOf(t1)), rise);
    const __m256d flat = _mm256_cmp_pd(_mm256_andnot_pd(sign, rise), _mm256_set1_pd(1e-9), _CMP_LT_OQ);
    const __m256d share = _mm256_blendv_pd(sloped, clamped(t0, zero, one), flat);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.first), bytesOf(_mm256_add_pd(zero, _mm256_mul_pd(dx, share))));
}
#endif

} // namespace

// The area's coverage of each column, into `a` (its memory kept from the last time).
void OChartRasterArea::cover(OChartRasterArea& a, const QPolygonF& line, double base, int w, int h) {
    // The buffers kept between drawings held here while they are filled: the compiler then
    // knows that nothing else moves them, and keeps their ends at hand.
    std::vector<AreaPiece> pieces = std::move(kept);
    std::vector<std::uint8_t> edge = std::move(a.edge);
    pieces.clear();
    pieces.reserve(static_cast<std::size_t>(w) + static_cast<std::size_t>(line.size()));
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        QPointF a = line[i], b = line[i + 1];
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) continue;
        double sign = 1;
        if (a.x() > b.x()) std::swap(a, b), sign = -1;
        if (!(b.x() > a.x())) continue;
        const double slope = (b.y() - a.y()) / (b.x() - a.x());
        // Cut at every column's edge inside the layer: after the first, each part begins on its
        // column's left edge, where the one before ended.
        const double x = std::max(a.x(), 0.0);
        const double end = std::min(b.x(), static_cast<double>(w));
        if (!(x < end)) continue;
        int c = static_cast<int>(x); // x lies in [0, w): its floor
        double next = std::min(static_cast<double>(c) + 1, end);
        double ya = a.y() + (x - a.x()) * slope, yb = a.y() + (next - a.x()) * slope;
        pieces.push_back({c, sign * (next - x), ya, yb});
        for (++c; static_cast<double>(c) < end; ++c) {
            const double left = static_cast<double>(c);
            next = std::min(left + 1, end);
            ya = yb, yb = a.y() + (next - a.x()) * slope;
            pieces.push_back({c, sign * (next - left), ya, yb});
        }
    }
    const auto byColumn = [](const AreaPiece& l, const AreaPiece& r) { return l.column < r.column; };
    if (!std::is_sorted(pieces.begin(), pieces.end(), byColumn)) std::stable_sort(pieces.begin(), pieces.end(), byColumn);

    edge.clear();
    const auto wn = static_cast<std::size_t>(w);
    a.from.assign(wn, h), a.to.assign(wn, h), a.offset.assign(wn, 0), a.full.assign(wn, 0);
    int *const fromAt = a.from.data(), *const toAt = a.to.data(), *const offsetAt = a.offset.data();
    std::uint8_t* const fullAt = a.full.data();
    a.rowShare.resize(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) a.rowShare[static_cast<std::size_t>(y)] = toByte(base - y);
    std::size_t i = 0;
#if OVRA_WIDE_VECTORS
    const bool wide = wideVectors::inUse();
#endif
    while (i < pieces.size()) {
#if OVRA_WIDE_VECTORS
        // Most columns hold one part of the line and one row of edge: four such side by side.
        if (wide && i + 4 <= pieces.size()) {
            const AreaPiece* const p = pieces.data() + i;
            if (p[0].column < p[1].column && p[1].column < p[2].column && p[2].column < p[3].column &&
                (i + 4 == pieces.size() || p[4].column != p[3].column)) {
                FourColumns four;
                coverFour(p, h, four);
                for (int k = 0; k < 4; ++k) {
                    const int c = p[k].column, from = four.from[k], to = four.to[k];
                    fullAt[c] = static_cast<std::uint8_t>(four.full[k]);
                    fromAt[c] = from, toAt[c] = to, offsetAt[c] = static_cast<int>(edge.size());
                    if (to == from) continue;
                    edge.push_back(static_cast<std::uint8_t>(four.first[k]));
                    for (int y = from + 1; y < to; ++y) edge.push_back(toByte(p[k].dx * belowShare(p[k].ya, p[k].yb, y)));
                }
                i += 4;
                continue;
            }
        }
#endif
        const int c = pieces[i].column;
        std::size_t j = i;
        double full = 0, top = 1e300, bottom = -1e300;
        for (; j < pieces.size() && pieces[j].column == c; ++j) {
            full += pieces[j].dx;
            top = std::min(top, std::min(pieces[j].ya, pieces[j].yb));
            bottom = std::max(bottom, std::max(pieces[j].ya, pieces[j].yb));
        }
        fullAt[c] = toByte(full);
        const int from = static_cast<int>(std::clamp(wholeBelow(top), 0.0, static_cast<double>(h)));
        const int to = static_cast<int>(std::clamp(-wholeBelow(-bottom), static_cast<double>(from), static_cast<double>(h)));
        fromAt[c] = from, toAt[c] = to, offsetAt[c] = static_cast<int>(edge.size());
        int y = from;
#if defined(__SSE2__)
        // Two rows at a time, each lane the same sums, products and quotients as one row alone.
        for (; y + 2 <= to; y += 2) {
            const __m128d below = _mm_set_pd(y + 2, y + 1); // the bottom edges of the two rows
            const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1), half = _mm_set1_pd(0.5);
            const auto ramp = [&](__m128d t) {
                const __m128d inside = _mm_mul_pd(_mm_mul_pd(half, t), t);
                const __m128d past = _mm_cmpge_pd(t, one);
                const __m128d r = _mm_or_pd(_mm_and_pd(past, _mm_sub_pd(t, half)), _mm_andnot_pd(past, inside));
                return _mm_andnot_pd(_mm_cmple_pd(t, zero), r);
            };
            __m128d cover = zero;
            for (std::size_t k = i; k < j; ++k) {
                const AreaPiece& p = pieces[k];
                const __m128d t0 = _mm_sub_pd(below, _mm_set1_pd(p.ya)), t1 = _mm_sub_pd(below, _mm_set1_pd(p.yb));
                const __m128d share = std::abs(p.yb - p.ya) < 1e-9
                                          ? _mm_min_pd(_mm_max_pd(t0, zero), one)
                                          : _mm_div_pd(_mm_sub_pd(ramp(t0), ramp(t1)), _mm_set1_pd(p.yb - p.ya));
                cover = _mm_add_pd(cover, _mm_mul_pd(_mm_set1_pd(p.dx), share));
            }
            alignas(16) double both[2];
            _mm_store_pd(both, cover);
            edge.push_back(toByte(both[0]));
            edge.push_back(toByte(both[1]));
        }
#endif
        for (; y < to; ++y) {
            double cover = 0;
            for (std::size_t k = i; k < j; ++k) cover += pieces[k].dx * belowShare(pieces[k].ya, pieces[k].yb, y);
            edge.push_back(toByte(cover));
        }
        i = j;
    }
    a.edge = std::move(edge);
    kept = std::move(pieces);
}

} // namespace ovra
