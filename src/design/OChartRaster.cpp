#include "design/OChartRaster.h"

#include "design/OPaint.h"
#include "design/OStrokeRaster.h"
#include "design/PremultipliedPixel.h"
#include "design/WideVectors.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if OVRA_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace ovra {

namespace {

// Buffers kept between drawings, a set per thread: a chart is drawn again every second at the
// same size, and fresh memory for each drawing costs more in page faults than the drawing.
enum Slot { maskSlot, halfSlot, shadeSlot, layerSlot, slotCount };
// A part of the line within one pixel column: its width (negative where the line runs back)
// and its heights at either end.
struct AreaPiece {
    int column;
    double dx, ya, yb;
};
struct Scratch {
    std::array<QImage, slotCount> images;
    std::vector<std::uint8_t> rows, padded, zeros, wide;
    std::vector<std::uint16_t> down;
    std::vector<std::uint8_t> areaRow, edgeValue, noShade;
    std::vector<std::uint32_t> lineRow;
    std::vector<std::int32_t> from, to, edgeStart, edgeColumn;
    std::vector<AreaPiece> pieces;
};
thread_local Scratch scratch;

// Clears img with the C library's own fill (Qt's leaves the wide registers in use, see OPaint::afterQtPainting).
void clear(QImage& img) { std::memset(img.bits(), 0, static_cast<std::size_t>(img.sizeInBytes())); }

// The slot's image at this size and format; its pixels are left as they were.
QImage& reused(Slot slot, QSize size, QImage::Format format) {
    QImage& img = scratch.images[static_cast<std::size_t>(slot)];
    if (img.size() != size || img.format() != format) img = QImage(size, format);
    return img;
}

using premultiplied::byteMul;
using premultiplied::over;

#if defined(__SSE2__)
// Four alphas in the low four 16-bit lanes, each spread over its pixel's four channels: the
// first two pixels' lanes, then the last two's.
struct Spread {
    __m128i lo, hi;
};
inline Spread spread(__m128i a16) {
    const __m128i pairs = _mm_unpacklo_epi16(a16, a16);
    return {_mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs)};
}

// byteMul on four pixels, each lane rounding as the single pixel does.
inline __m128i byteMul4(__m128i x, Spread a) {
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(0x80);
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), a.lo);
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), a.hi);
    lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), round), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), round), 8);
    return _mm_packus_epi16(lo, hi);
}

// over on four pixels.
inline __m128i over4(__m128i src, __m128i dst) {
    const __m128i rest = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(src, 24));
    return _mm_add_epi32(src, byteMul4(dst, spread(_mm_packs_epi32(rest, rest))));
}
#endif

#if OVRA_WIDE_VECTORS
// The same on eight pixels, in 256-bit vectors. Each pixel's alpha is given in both 16-bit
// halves of its lane; the channels are taken two to a lane (blue and red, green and alpha),
// each product rounded as the single pixel's.
OVRA_WIDE_TARGET inline __m256i byteMul8(__m256i x, __m256i a) {
    const __m256i low = _mm256_set1_epi32(0x00ff00ff), round = _mm256_set1_epi16(0x80);
    __m256i br = _mm256_mullo_epi16(_mm256_and_si256(x, low), a);
    __m256i ga = _mm256_mullo_epi16(_mm256_srli_epi16(x, 8), a);
    br = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(br, _mm256_srli_epi16(br, 8)), round), 8);
    ga = _mm256_andnot_si256(low, _mm256_add_epi16(_mm256_add_epi16(ga, _mm256_srli_epi16(ga, 8)), round));
    return _mm256_or_si256(br, ga);
}

// Eight alphas (bytes, the first lowest) each in both 16-bit halves of its pixel's lane.
OVRA_WIDE_TARGET inline __m256i spread8(std::uint64_t alphas) {
    const __m256i a = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(alphas)));
    return _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
}

// over on eight pixels.
OVRA_WIDE_TARGET inline __m256i over8(__m256i src, __m256i dst) {
    const __m256i alphas = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, //
                                            3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    const __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_shuffle_epi8(src, alphas));
    return _mm256_add_epi32(src, byteMul8(dst, rest));
}
#endif

// The mean of clamp(t, 0, 1) over a linear t has this antiderivative.
inline double rampIntegral(double t) { return t <= 0 ? 0.0 : t >= 1 ? t - 0.5 : 0.5 * t * t; }

// The share of pixel row [y, y + 1] that lies below a line running from ya to yb across a
// column: the mean over the column of how much of the row is below it.
inline double belowShare(double ya, double yb, double y) {
    const double t0 = y + 1 - ya, t1 = y + 1 - yb;
    if (std::abs(yb - ya) < 1e-9) return std::clamp(t0, 0.0, 1.0);
    return (rampIntegral(t0) - rampIntegral(t1)) / (yb - ya);
}

// The area's coverage per column: none above row `from`, `edge` values for rows [from, to),
// `full` from there on (a partly covered column at the ends is less than 255), and the row at
// the base cut by its share above it.
struct AreaColumns {
    std::vector<int> from, to, offset;
    std::vector<std::uint8_t> full, edge;
    std::vector<std::uint8_t> rowShare; // 255 for rows wholly above the base

    std::uint8_t at(int x, int y) const {
        const auto c = static_cast<std::size_t>(x);
        std::uint32_t v = y < from[c] ? 0u : y < to[c] ? edge[static_cast<std::size_t>(offset[c] + y - from[c])] : full[c];
        const std::uint32_t share = rowShare[static_cast<std::size_t>(y)];
        return static_cast<std::uint8_t>(share == 255 ? v : (v * share + 127) / 255);
    }
};

// std::floor, without a call where the processor has no instruction for it.
inline double wholeBelow(double v) {
    if (!(std::abs(v) < 1e15)) return std::floor(v);
    const auto t = static_cast<double>(static_cast<long long>(v));
    return t > v ? t - 1 : t;
}

std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); }

// Kept between drawings as the other buffers.
thread_local AreaColumns areaScratch;

// The premultiplied colour of a shadow of colour c (not premultiplied) at each coverage, kept
// for the next drawing in the same colour.
const std::array<std::uint32_t, 256>& tintOf(QRgb c) {
    thread_local std::array<std::uint32_t, 256> tint{};
    thread_local QRgb of = 0;
    if (of == c && c != 0) return tint;
    const std::uint32_t ca = static_cast<std::uint32_t>(qAlpha(c));
    for (std::uint32_t v = 0; v < 256; ++v) {
        const std::uint32_t a = (ca * v + 127) / 255;
        const auto ch = [&](int x) { return static_cast<int>((static_cast<std::uint32_t>(x) * a + 127) / 255); };
        tint[v] = qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), static_cast<int>(a));
    }
    of = c;
    return tint;
}

// The area's coverage of each column, into `a` (its memory kept from the last time).
void areaColumns(AreaColumns& a, const QPolygonF& line, double base, int w, int h) {
    // The buffers kept between drawings held here while they are filled: the compiler then
    // knows that nothing else moves them, and keeps their ends at hand.
    std::vector<AreaPiece> pieces = std::move(scratch.pieces);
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
        // Cut at every column's edge inside the layer.
        double x = std::max(a.x(), 0.0);
        const double end = std::min(b.x(), static_cast<double>(w));
        while (x < end) {
            const double c = static_cast<double>(static_cast<int>(x)); // x lies in [0, w): its floor
            const double next = std::min(c + 1, end);
            if (!(next > x)) break;
            pieces.push_back(
                {static_cast<int>(c), sign * (next - x), a.y() + (x - a.x()) * slope, a.y() + (next - a.x()) * slope});
            x = next;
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
    while (i < pieces.size()) {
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
    scratch.pieces = std::move(pieces);
}

// The kernel of three box passes of half-width r, as integer weights.
std::vector<std::uint32_t> threeBoxKernel(int r) {
    std::vector<std::uint32_t> k{1};
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<std::uint32_t> next(k.size() + 2 * static_cast<std::size_t>(r), 0);
        for (std::size_t i = 0; i < k.size(); ++i)
            for (int d = 0; d <= 2 * r; ++d) next[i + static_cast<std::size_t>(d)] += k[i];
        k = std::move(next);
    }
    return k;
}

#if OVRA_WIDE_VECTORS
// convolve's 16-bit sums as its loop of sixteen values at a time does them, thirty-two at a
// time; the values short of a last whole group are done again with the last thirty-two (the
// same values). Returns the first value not done: none where fewer than thirty-two are given.
OVRA_WIDE_TARGET std::size_t convolveWide(const std::uint8_t* src, std::uint8_t* dst, std::size_t len, std::ptrdiff_t step,
                                          const std::vector<std::uint32_t>& k, std::uint32_t total) {
    if (len < 32) return 0;
    const std::size_t taps = k.size(), mid = taps / 2;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mul = _mm256_set1_epi16(static_cast<short>(65535u / total)),
                  half = _mm256_set1_epi16(static_cast<short>(total / 2));
    for (std::size_t start = 0;; start += 32) {
        if (start + 32 > len) {
            if (start == len) break;
            start = len - 32;
        }
        const std::uint8_t* at = src + static_cast<std::ptrdiff_t>(start);
        const __m256i centre = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + static_cast<std::ptrdiff_t>(mid) * step));
        const __m256i wc = _mm256_set1_epi16(static_cast<short>(k[mid]));
        // The lanes' low and high halves: unpacked and packed again within each 128-bit lane.
        __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(centre, zero), wc);
        __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(centre, zero), wc);
        for (std::size_t t = 0; t < mid; ++t) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + static_cast<std::ptrdiff_t>(t) * step));
            const __m256i b =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + static_cast<std::ptrdiff_t>(taps - 1 - t) * step));
            const __m256i wt = _mm256_set1_epi16(static_cast<short>(k[t]));
            lo = _mm256_add_epi16(
                lo, _mm256_mullo_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)), wt));
            hi = _mm256_add_epi16(
                hi, _mm256_mullo_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)), wt));
        }
        lo = _mm256_mulhi_epu16(_mm256_add_epi16(lo, half), mul);
        hi = _mm256_mulhi_epu16(_mm256_add_epi16(hi, half), mul);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + start), _mm256_packus_epi16(lo, hi));
        if (start + 32 == len) break;
    }
    return len;
}
#endif

// One pass of the combined kernel k (weights summing to total) along `count` lines of `len`
// values: acc holds the weighted sums. Sums that fit 16 bits are taken in 16-bit lanes, eight
// or more to a processor instruction.
template <typename Acc>
void convolve(const std::uint8_t* src, std::uint8_t* dst, std::size_t len, std::ptrdiff_t step,
              const std::vector<std::uint32_t>& k, std::uint32_t total, std::vector<Acc>& acc, [[maybe_unused]] bool wide) {
    std::size_t start = 0;
#if OVRA_WIDE_VECTORS
    if constexpr (sizeof(Acc) == 2)
        if (wide) start = convolveWide(src, dst, len, step, k, total);
    if (start == len) return;
#endif
#if defined(__SSE2__)
    if constexpr (sizeof(Acc) == 2) {
        // Sixteen values at a time, their sums kept in registers: the kernel is symmetric, so
        // the values at either end of it are added before they are weighted. The sums are the
        // same integers, less than 2^16, so the lanes give the same quotients.
        const std::size_t taps = k.size(), mid = taps / 2;
        const __m128i zero = _mm_setzero_si128();
        const __m128i mul = _mm_set1_epi16(static_cast<short>(65535u / total)),
                      half = _mm_set1_epi16(static_cast<short>(total / 2));
        const auto at = [&](std::size_t t, std::size_t x) {
            return _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(src + static_cast<std::ptrdiff_t>(t) * step + static_cast<std::ptrdiff_t>(x)));
        };
        const auto sixteen = [&](std::size_t from) {
            const __m128i centre = at(mid, from), wc = _mm_set1_epi16(static_cast<short>(k[mid]));
            __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(centre, zero), wc);
            __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(centre, zero), wc);
            for (std::size_t t = 0; t < mid; ++t) {
                const __m128i a = at(t, from), b = at(taps - 1 - t, from), wt = _mm_set1_epi16(static_cast<short>(k[t]));
                lo =
                    _mm_add_epi16(lo, _mm_mullo_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)), wt));
                hi =
                    _mm_add_epi16(hi, _mm_mullo_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)), wt));
            }
            lo = _mm_mulhi_epu16(_mm_add_epi16(lo, half), mul);
            hi = _mm_mulhi_epu16(_mm_add_epi16(hi, half), mul);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + from), _mm_packus_epi16(lo, hi));
        };
        for (; start + 16 <= len; start += 16) sixteen(start);
        // The rest as the last sixteen, again over some done already (the same values).
        if (start < len && len >= 16) sixteen(len - 16), start = len;
        if (start == len) return;
    }
#endif
    std::fill(acc.begin() + static_cast<std::ptrdiff_t>(start), acc.begin() + static_cast<std::ptrdiff_t>(len), Acc(0));
    for (std::size_t t = 0; t < k.size(); ++t) {
        const auto wt = static_cast<Acc>(k[t]);
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(t) * step;
        Acc* a = acc.data();
        for (std::size_t x = start; x < len; ++x) a[x] = static_cast<Acc>(a[x] + wt * s[x]);
    }
    if constexpr (sizeof(Acc) == 2) {
        // The rounded quotient as the high half of a 16-bit product.
        const auto mul = static_cast<std::uint16_t>(65535u / total);
        const auto half = static_cast<std::uint16_t>(total / 2);
        for (std::size_t x = start; x < len; ++x)
            dst[x] =
                static_cast<std::uint8_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(acc[x] + half)) * mul) >> 16);
    } else {
        for (std::size_t x = start; x < len; ++x)
            dst[x] = static_cast<std::uint8_t>(std::min<std::uint32_t>((acc[x] + total / 2) / total, 255u));
    }
}

// Rows [top, bottom) of an image, the others known to hold zeros.
struct RowSpan {
    int top = 0, bottom = 0;
};

// The same blur as three box passes each way, as one pass of their combined kernel each way,
// row by row. Only rows within `span` may hold anything; the blur of zeros is zero, so only
// the rows it reaches from there are worked out. Returns the rows that may hold anything after.
RowSpan blurAlphaKernel(QImage& img, double sigma, RowSpan span) {
    const int r = static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0 - 0.5));
    span.top = std::max(span.top, 0), span.bottom = std::min(span.bottom, img.height());
    if (r <= 0 || span.top >= span.bottom) return span;
    const std::vector<std::uint32_t> k = threeBoxKernel(r);
    const auto reach = static_cast<std::size_t>(3 * r);
    std::uint32_t total = 0;
    for (std::uint32_t v : k) total += v;
    const bool narrow = total * 255u < 65536u;
    const bool wide = wideVectors::inUse();
    const auto w = static_cast<std::size_t>(img.width());
    std::vector<std::uint16_t> acc16(narrow ? w : 0);
    std::vector<std::uint32_t> acc32(narrow ? 0 : w);
    const auto pass = [&](const std::uint8_t* src, std::uint8_t* dst, std::size_t len, std::ptrdiff_t step) {
        if (narrow)
            convolve(src, dst, len, step, k, total, acc16, wide);
        else
            convolve(src, dst, len, step, k, total, acc32, wide);
    };
    // Along rows, each padded with zeros.
    std::vector<std::uint8_t>& padded = scratch.padded;
    padded.assign(w + 2 * reach, 0);
    for (int y = span.top; y < span.bottom; ++y) {
        uchar* row = img.scanLine(y);
        std::copy(row, row + w, padded.begin() + static_cast<std::ptrdiff_t>(reach));
        pass(padded.data(), row, w, 1);
    }
    // Along columns, a whole row at a time, from a copy of the span with zero rows above and
    // below, as many as reach down from the first row worked out or up from the last: row y
    // of the image is row y - top + 2 reach of the copy.
    const int reachRows = static_cast<int>(reach);
    const RowSpan out{std::max(0, span.top - reachRows), std::min(img.height(), span.bottom + reachRows)};
    const std::size_t stride = w, spanRows = static_cast<std::size_t>(span.bottom - span.top);
    std::vector<std::uint8_t>& rows = scratch.rows;
    rows.assign((spanRows + 4 * reach) * stride, 0);
    for (std::size_t y = 0; y < spanRows; ++y)
        std::copy_n(img.constScanLine(span.top + static_cast<int>(y)), w,
                    rows.begin() + static_cast<std::ptrdiff_t>((y + 2 * reach) * stride));
    for (int y = out.top; y < out.bottom; ++y)
        pass(rows.data() + static_cast<std::size_t>(y - span.top + reachRows) * stride, img.scanLine(y), w,
             static_cast<std::ptrdiff_t>(stride));
    return out;
}

// The least of v over each window [x - reach, x + reach] (the greatest with a picker of the
// greater), the ends padded with `neutral`: in two passes over blocks of the window's length,
// as a window meets at most two blocks, the end of one and the start of the next.
template <typename Pick>
std::vector<int> windowed(const std::vector<int>& v, int reach, int neutral, Pick pick) {
    const std::size_t n = v.size(), r = static_cast<std::size_t>(std::max(reach, 0)), len = 2 * r + 1;
    std::vector<int> padded(n + 2 * r, neutral);
    std::copy(v.begin(), v.end(), padded.begin() + static_cast<std::ptrdiff_t>(r));
    const std::size_t m = padded.size();
    std::vector<int> head(m), tail(m), out(n);
    // Block by block, without a division per value.
    for (std::size_t start = 0; start < m; start += len) {
        const std::size_t end = std::min(start + len, m);
        head[start] = padded[start];
        for (std::size_t i = start + 1; i < end; ++i) head[i] = pick(head[i - 1], padded[i]);
        tail[end - 1] = padded[end - 1];
        for (std::size_t i = end - 1; i-- > start;) tail[i] = pick(tail[i + 1], padded[i]);
    }
    for (std::size_t x = 0; x < n; ++x) out[x] = pick(tail[x], head[x + len - 1]);
    return out;
}

#if OVRA_WIDE_VECTORS
// One row of the composition, as the loop over it below reads it.
struct ComposedRow {
    std::uint32_t* out;                      // the target's row, at the layer's column 0
    const std::uint8_t *area, *line, *shade; // the coverages
    const std::int32_t *from, *to;           // the rows each column takes the line and shadow in
    const std::uint32_t *lineColour, *tint;
    std::uint32_t colour;   // the area's colour in this row
    std::uint32_t first;    // the target's first pixel of the row
    std::uint32_t fullOver; // the area's whole colour over that
    int y;
};

// The area's coverage along row y, columns [x, end), as the composition's loop of sixteen
// columns at a time takes it, thirty-two at a time; the columns short of a last whole group
// done again with the last thirty-two. Returns the first column not done: x where fewer than
// thirty-two are given.
OVRA_WIDE_TARGET int areaRowWide(const std::int32_t* to, const std::uint8_t* full, std::uint8_t* out, int y, int x, int end) {
    if (end - x < 32) return x;
    const __m256i row = _mm256_set1_epi32(y), one = _mm256_set1_epi32(1);
    // The bytes of the four packed groups of eight back in column order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (;; x += 32) {
        x = std::min(x, end - 32);
        __m256i below[4];
        for (int g = 0; g < 4; ++g)
            below[g] = _mm256_cmpgt_epi32(
                row, _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + x + 8 * g)), one));
        const __m256i in = _mm256_permutevar8x32_epi32(
            _mm256_packs_epi16(_mm256_packs_epi32(below[0], below[1]), _mm256_packs_epi32(below[2], below[3])), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_and_si256(in, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(full + x))));
        if (x + 32 == end) return end;
    }
}

// The composition loop below, eight columns at a time from x while eight are left: the same
// steps on each pixel. Returns the first column not done.
OVRA_WIDE_TARGET int composeEight(const ComposedRow& r, int x, int end) {
    const __m256i zero = _mm256_setzero_si256(), row = _mm256_set1_epi32(r.y);
    const __m256i colour = _mm256_set1_epi32(static_cast<int>(r.colour));
    const __m256i first = _mm256_set1_epi32(static_cast<int>(r.first));
    const __m256i fullOver = _mm256_set1_epi32(static_cast<int>(r.fullOver));
    const auto* const tint = reinterpret_cast<const int*>(r.tint);
    // Held here: the stores below are of a type that may alias anything, r's fields included.
    std::uint32_t* const out = r.out;
    const std::uint8_t *const area = r.area, *const line = r.line, *const shade = r.shade;
    const std::int32_t *const fromAt = r.from, *const toAt = r.to;
    const std::uint32_t* const lineColour = r.lineColour;
    for (; x + 8 <= end; x += 8) {
        std::uint64_t k8, m8, s8;
        std::memcpy(&k8, area + x, 8), std::memcpy(&m8, line + x, 8), std::memcpy(&s8, shade + x, 8);
        if ((k8 | m8 | s8) == 0) continue;
        __m256i c = zero;
        if (k8 == ~std::uint64_t{0})
            c = colour;
        else if (k8)
            c = byteMul8(colour, spread8(k8));
        __m256i in = zero;
        if (m8 | s8)
            in = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(fromAt + x)), row),
                                     _mm256_cmpgt_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(toAt + x)), row));
        const bool any = !_mm256_testz_si256(in, in);
        if (any) {
            if (s8) {
                const __m256i v = _mm256_and_si256(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(s8))), in);
                const __m256i t = _mm256_i32gather_epi32(tint, v, 4);
                c = k8 ? over8(t, c) : t;
            }
            if (m8)
                c = over8(byteMul8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lineColour + x)),
                                   _mm256_and_si256(spread8(m8), in)),
                          c);
        }
        auto* const dst = reinterpret_cast<__m256i*>(out + x);
        const __m256i under = _mm256_loadu_si256(dst);
        if (_mm256_testz_si256(under, under))
            _mm256_storeu_si256(dst, c);
        else if (k8 == ~std::uint64_t{0} && !any && _mm256_movemask_epi8(_mm256_cmpeq_epi32(under, first)) == -1)
            _mm256_storeu_si256(dst, fullOver);
        else
            _mm256_storeu_si256(dst, over8(c, under));
    }
    return x;
}
#endif

#if OVRA_WIDE_VECTORS
// The shadow's way back to full size down the columns, sixteen values at a time: each of the
// `n` sums three of the nearer half-size row and one of the other; the values short of a last
// whole group done again with the last sixteen. Returns the first value not done: none where
// fewer than sixteen are given.
OVRA_WIDE_TARGET std::size_t threeAndOneWide(const std::uint8_t* near, const std::uint8_t* far, std::uint16_t* down,
                                             std::size_t n) {
    if (n < 16) return 0;
    for (std::size_t i = 0;; i += 16) {
        i = std::min(i, n - 16);
        const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(near + i)));
        const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(far + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(down + i),
                            _mm256_add_epi16(_mm256_add_epi16(a, _mm256_add_epi16(a, a)), b));
        if (i + 16 == n) return n;
    }
}

// And along the row, sixteen sums at a time: pixel 2i + 1 three of sum i and one of i + 1,
// pixel 2i + 2 the other way round, into `wide` from its second value on (`down` holds n + 1
// sums). The same ends as the sums.
OVRA_WIDE_TARGET std::size_t betweenWide(const std::uint16_t* down, std::uint8_t* wide, std::size_t n) {
    if (n < 16) return 0;
    const __m256i eight = _mm256_set1_epi16(8);
    for (std::size_t i = 0;; i += 16) {
        i = std::min(i, n - 16);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + i));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + i + 1));
        const __m256i odd =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(v, v), _mm256_add_epi16(v, next)), eight), 4);
        const __m256i even = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(next, next), _mm256_add_epi16(next, v)), eight), 4);
        // Interleaved within each 128-bit half, packed within each half: in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(wide + 2 * i + 1),
                            _mm256_packus_epi16(_mm256_unpacklo_epi16(odd, even), _mm256_unpackhi_epi16(odd, even)));
        if (i + 16 == n) return n;
    }
}
#endif

} // namespace

QPolygonF OChartRaster::flatten(const QPainterPath& path, const QTransform& toDevice) {
    const QList<QPolygonF> polygons = path.toSubpathPolygons(toDevice * QTransform::fromScale(2, 2));
    if (polygons.isEmpty()) return {};
    return QTransform::fromScale(0.5, 0.5).map(polygons.front());
}

std::vector<float> OChartRaster::areaCoverage(const QPolygonF& line, double base, int w, int h) {
    if (w <= 0 || h <= 0) return {};
    OPaint::afterQtPainting();
    AreaColumns& a = areaScratch;
    areaColumns(a, line, base, w, h);
    std::vector<float> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = a.at(x, y) / 255.0f;
    return out;
}

QImage OChartRaster::shadowOf(const QImage& mask, double sigma, int dy) {
    if (mask.isNull() || mask.format() != QImage::Format_Alpha8) return {};
    OPaint::afterQtPainting();
    sigma = std::clamp(sigma, 0.0, 200.0);
    if (sigma < 2) {
        // Narrow blurs at full size.
        QImage& out = reused(shadeSlot, mask.size(), QImage::Format_Alpha8);
        if (out.isNull()) return {};
        clear(out);
        const RowSpan moved{std::max(0, dy), std::min(mask.height(), mask.height() + dy)};
        for (int y = moved.top; y < moved.bottom; ++y) std::copy_n(mask.constScanLine(y - dy), mask.width(), out.scanLine(y));
        blurAlphaKernel(out, sigma, moved);
        return out;
    }
    const int w = mask.width(), h = mask.height();
    const int hw = (w + 1) / 2, hh = (h + 1) / 2, pairs = w / 2;
    QImage& half = reused(halfSlot, QSize(hw, hh), QImage::Format_Alpha8);
    if (half.isNull()) return {};
    // Each half-size pixel the mean of its four; at a ragged edge the missing ones count as
    // zeros. Noted: the rows that hold anything.
    std::vector<std::uint8_t>& zeros = scratch.zeros;
    zeros.assign(static_cast<std::size_t>(w), 0);
    RowSpan span{hh, 0};
    for (int y = 0; y < hh; ++y) {
        const uchar* a = mask.constScanLine(2 * y);
        const uchar* b = 2 * y + 1 < h ? mask.constScanLine(2 * y + 1) : zeros.data();
        uchar* out = half.scanLine(y);
        std::uint32_t any = 0;
        int x = 0;
#if defined(__SSE2__)
        const __m128i low = _mm_set1_epi16(0xff), two = _mm_set1_epi16(2);
        __m128i seen = _mm_setzero_si128();
        const auto pairSums = [&](const uchar* at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            return _mm_add_epi16(_mm_and_si128(v, low), _mm_srli_epi16(v, 8));
        };
        for (; x + 16 <= pairs; x += 16) {
            const __m128i s0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(pairSums(a + 2 * x), pairSums(b + 2 * x)), two), 2);
            const __m128i s1 =
                _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(pairSums(a + 2 * x + 16), pairSums(b + 2 * x + 16)), two), 2);
            const __m128i v = _mm_packus_epi16(s0, s1);
            seen = _mm_or_si128(seen, v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), v);
        }
        any = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(seen, _mm_setzero_si128()))) ^ 0xffffu;
#endif
        for (; x < pairs; ++x) {
            const std::uint32_t sum = a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1];
            out[x] = static_cast<uchar>((sum + 2) / 4);
            any |= out[x];
        }
        if (pairs < hw) {
            out[pairs] = static_cast<uchar>((a[w - 1] + b[w - 1] + 2u) / 4);
            any |= out[pairs];
        }
        if (any) span.top = std::min(span.top, y), span.bottom = y + 1;
    }
    span = blurAlphaKernel(half, sigma / 2, span);
    // Back to full size: pixel 2i a quarter pixel before half-size pixel i, 2i + 1 a quarter
    // after; three quarters of the nearer and one of the other, each way (the edges repeat).
    // Down the columns first, three of the nearer row and one of the other, then along the
    // row: the same sums as the other way round.
    QImage& out = reused(shadeSlot, QSize(w, h), QImage::Format_Alpha8);
    if (out.isNull()) return {};
    [[maybe_unused]] const bool wideLoops = wideVectors::inUse();
    const auto hn = static_cast<std::size_t>(hw);
    std::vector<std::uint16_t>& down = scratch.down;
    std::vector<std::uint8_t>& wide = scratch.wide;
    down.resize(hn + 1), wide.resize(2 * hn + 1);
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        const int from = y - dy; // the row of the unmoved shadow shown here
        const int sy = from >> 1;
        const int ny = std::clamp((from & 1) ? sy + 1 : sy - 1, 0, hh - 1);
        const auto inSpan = [&](int row) { return row >= span.top && row < span.bottom; };
        if (from < 0 || from >= 2 * hh || (!inSpan(sy) && !inSpan(ny))) {
            std::memset(line, 0, static_cast<std::size_t>(w));
            continue;
        }
        const uchar* near = half.constScanLine(sy);
        const uchar* far = half.constScanLine(ny);
        std::size_t i = 0;
#if OVRA_WIDE_VECTORS
        if (wideLoops) i = threeAndOneWide(near, far, down.data(), hn);
#endif
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const auto downEight = [&](std::size_t from) {
            const auto load8 = [&](const uchar* at) {
                return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + from)), zero);
            };
            const __m128i n = load8(near);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(down.data() + from),
                             _mm_add_epi16(_mm_add_epi16(n, _mm_add_epi16(n, n)), load8(far)));
        };
        for (; i + 8 <= hn; i += 8) downEight(i);
        // The rest as the last eight, again over some done already (the same values).
        if (i < hn && hn >= 8) downEight(hn - 8), i = hn;
#endif
        for (; i < hn; ++i) down[i] = static_cast<std::uint16_t>(3 * near[i] + far[i]);
        down[hn] = down[hn - 1];
        wide[0] = static_cast<std::uint8_t>((4u * down[0] + 8u) >> 4);
        i = 0;
#if OVRA_WIDE_VECTORS
        if (wideLoops) i = betweenWide(down.data(), wide.data(), hn);
#endif
#if defined(__SSE2__)
        const __m128i eight = _mm_set1_epi16(8);
        const auto wideEight = [&](std::size_t from) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(down.data() + from));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(down.data() + from + 1));
            const __m128i odd =
                _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(v, v), _mm_add_epi16(v, next)), eight), 4);
            const __m128i even =
                _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(next, next), _mm_add_epi16(next, v)), eight), 4);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(wide.data() + 2 * from + 1),
                             _mm_packus_epi16(_mm_unpacklo_epi16(odd, even), _mm_unpackhi_epi16(odd, even)));
        };
        for (; i + 8 <= hn; i += 8) wideEight(i);
        if (i < hn && hn >= 8) wideEight(hn - 8), i = hn;
#endif
        for (; i < hn; ++i) {
            wide[2 * i + 1] = static_cast<std::uint8_t>((3u * down[i] + down[i + 1] + 8u) >> 4);
            wide[2 * i + 2] = static_cast<std::uint8_t>((3u * down[i + 1] + down[i] + 8u) >> 4);
        }
        std::memcpy(line, wide.data(), static_cast<std::size_t>(w));
    }
    return out;
}

QImage OChartRaster::render(const QSize& size, const QPolygonF& line, double base, const Style& style, qreal dpr) {
    QImage& out = reused(layerSlot, size, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    clear(out);
    compose(out, QPoint(0, 0), size, line, base, style);
    out.setDevicePixelRatio(dpr);
    return out;
}

bool OChartRaster::renderOnto(QImage& target, const QPoint& at, const QSize& size, const QPolygonF& line, double base,
                              const Style& style) {
    if (target.format() != QImage::Format_ARGB32_Premultiplied || target.isNull() || size.isEmpty()) return false;
    compose(target, at, size, line, base, style);
    return true;
}

void OChartRaster::compose(QImage& target, const QPoint& at, const QSize& size, const QPolygonF& line, double base,
                           const Style& style) {
    OPaint::afterQtPainting();
    [[maybe_unused]] const bool wide = wideVectors::inUse();
    const int w = size.width(), h = size.height();
    QImage& mask = reused(maskSlot, size, QImage::Format_Alpha8);
    if (mask.isNull()) return;
    clear(mask);
    if (!style.lineColumns.empty()) OStrokeRaster::stroke(mask, line, style.lineWidth);
    const bool area = static_cast<int>(style.areaRows.size()) >= h;
    AreaColumns& cover = areaScratch;
    if (area) areaColumns(cover, line, base, w, h);
    const bool shadow = qAlpha(style.shadow) > 0 && !style.lineColumns.empty();
    const QImage shade = shadow ? shadowOf(mask, style.shadowSigma, style.shadowDy) : QImage();
    // The shadow's colour at each coverage, premultiplied.
    static const std::array<std::uint32_t, 256> noTint{};
    const std::array<std::uint32_t, 256>& tint = shadow ? tintOf(style.shadow) : noTint;
    // Each column composed only where the line or its shadow may reach; above that it stays
    // clear, below it holds the area alone.
    std::vector<int> top(static_cast<std::size_t>(w), h), bottom(static_cast<std::size_t>(w), 0);
    const double lineReach = style.lineWidth / 2 + 1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QPointF a = line[i], b = line[std::min(i + 1, line.size() - 1)];
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) continue;
        const int x0 = std::max(0, static_cast<int>(wholeBelow(std::min(a.x(), b.x()) - lineReach)));
        const int x1 = std::min(w - 1, static_cast<int>(-wholeBelow(-(std::max(a.x(), b.x()) + lineReach))));
        const int y0 = static_cast<int>(std::clamp(wholeBelow(std::min(a.y(), b.y()) - lineReach), 0.0, static_cast<double>(h)));
        const int y1 =
            static_cast<int>(std::clamp(-wholeBelow(-(std::max(a.y(), b.y()) + lineReach)), 0.0, static_cast<double>(h)));
        for (int x = x0; x <= x1; ++x) {
            top[static_cast<std::size_t>(x)] = std::min(top[static_cast<std::size_t>(x)], y0);
            bottom[static_cast<std::size_t>(x)] = std::max(bottom[static_cast<std::size_t>(x)], y1);
        }
    }
    if (shadow) {
        // The blur spreads the line's rows by its reach each way (twice the reach of its
        // half-size kernel and a pixel of the scaling), and moves them down.
        const double sigma = style.shadowSigma >= 2 ? style.shadowSigma / 2 : style.shadowSigma;
        const int r = static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0 - 0.5));
        const int spread = style.shadowSigma >= 2 ? 6 * r + 3 : 3 * r + 1;
        const std::vector<int> lineTop = windowed(top, spread, h, [](int a, int b) { return std::min(a, b); });
        const std::vector<int> lineBottom = windowed(bottom, spread, 0, [](int a, int b) { return std::max(a, b); });
        for (std::size_t x = 0; x < top.size(); ++x) {
            // Without a branch: where no line is near, the column keeps its own rows.
            const int t = lineTop[x], b = lineBottom[x];
            const bool near = t < b;
            const int nearTop = std::max(0, std::min(top[x], t - spread + style.shadowDy));
            const int nearBottom = std::min(h, std::max(bottom[x], b + spread + style.shadowDy));
            top[x] = near ? nearTop : top[x];
            bottom[x] = near ? nearBottom : bottom[x];
        }
    }
    // The line's colour at each column.
    std::vector<std::uint32_t>& lineRow = scratch.lineRow;
    lineRow.assign(static_cast<std::size_t>(w), 0u);
    if (!style.lineColumns.empty()) {
        const std::size_t given = std::min(lineRow.size(), style.lineColumns.size());
        std::copy_n(style.lineColumns.begin(), given, lineRow.begin());
        std::fill(lineRow.begin() + static_cast<std::ptrdiff_t>(given), lineRow.end(), style.lineColumns.back());
    }
    // The layer's pixels land at `at` in the target, over what it holds (a cleared layer holds
    // nothing: each pixel is then the layer's own); those outside it are left out.
    const qsizetype stride = target.bytesPerLine() / 4;
    auto* const bits = reinterpret_cast<std::uint32_t*>(target.bits()) + at.y() * stride + at.x();
    const int yLo = std::max(0, -at.y()), yHi = std::min(h, target.height() - at.y());
    const int xLo = std::max(0, -at.x()), xHi = std::min(w, target.width() - at.x());
    if (xLo >= xHi || yLo >= yHi) return;
    // Each column takes the line and its shadow only in rows [from, to): above that it stays
    // clear (the area has no coverage there either), below it holds the area alone.
    std::vector<std::int32_t>& from = scratch.from;
    std::vector<std::int32_t>& to = scratch.to;
    from.resize(static_cast<std::size_t>(w)), to.resize(static_cast<std::size_t>(w));
    for (std::size_t x = 0; x < from.size(); ++x) {
        int f = top[x], t = bottom[x];
        if (area) f = std::min(f, cover.from[x]), t = std::max(t, cover.to[x]);
        from[x] = std::min(f, t), to[x] = t;
    }
    int firstRow = h;
    for (int x = xLo; x < xHi; ++x) firstRow = std::min(firstRow, from[static_cast<std::size_t>(x)]);
    // The area's coverage row by row: each column's full share below its edge rows, and the
    // edge rows' values (few) put in place, listed by row.
    std::vector<std::int32_t>& edgeStart = scratch.edgeStart;
    std::vector<std::int32_t>& edgeColumn = scratch.edgeColumn;
    std::vector<std::uint8_t>& edgeValue = scratch.edgeValue;
    // Rows from here on are cut by the base.
    int baseRow = h;
    if (area) {
        while (baseRow > 0 && cover.rowShare[static_cast<std::size_t>(baseRow - 1)] != 255) --baseRow;
        edgeStart.assign(static_cast<std::size_t>(h) + 1, 0);
        edgeColumn.resize(cover.edge.size()), edgeValue.resize(cover.edge.size());
        // Through plain pointers: the stores below may not move the vectors' own, but the
        // compiler cannot know that and would read each of them again at every entry.
        std::int32_t* const start = edgeStart.data();
        std::int32_t* const columnAt = edgeColumn.data();
        std::uint8_t* const valueAt = edgeValue.data();
        const int *const edgeFrom = cover.from.data(), *const edgeTo = cover.to.data(), *const offset = cover.offset.data();
        const std::uint8_t* const edge = cover.edge.data();
        for (int x = 0; x < w; ++x)
            for (int y = edgeFrom[x]; y < edgeTo[x]; ++y) ++start[y + 1];
        for (int y = 0; y < h; ++y) start[y + 1] += start[y];
        // Each row's entries in column order, its start counted up as they are placed, then
        // taken back a row.
        for (int x = 0; x < w; ++x) {
            const int shift = offset[x] - edgeFrom[x];
            for (int y = edgeFrom[x]; y < edgeTo[x]; ++y) {
                const std::int32_t e = start[y]++;
                columnAt[e] = x, valueAt[e] = edge[shift + y];
            }
        }
        for (int y = h; y > 0; --y) start[y] = start[y - 1];
        start[0] = 0;
    }
    std::vector<std::uint8_t>& areaRowBuffer = scratch.areaRow;
    areaRowBuffer.assign(static_cast<std::size_t>(w), 0);
    std::uint8_t* const areaRow = areaRowBuffer.data();
    const std::int32_t* const fromAt = from.data();
    const std::int32_t* const toAt = to.data();
    const int* const areaToAt = area ? cover.to.data() : nullptr;
    const std::uint8_t* const areaFullAt = area ? cover.full.data() : nullptr;
    const std::uint32_t* const lineAt = lineRow.data();
    const std::int32_t* const edgeStartAt = edgeStart.data();
    const std::int32_t* const edgeColumnAt = edgeColumn.data();
    const std::uint8_t* const edgeValueAt = edgeValue.data();
    // Without a shadow each row reads a row of zeros: no test for it at every pixel.
    std::vector<std::uint8_t>& noShade = scratch.noShade;
    if (!shadow) noShade.assign(static_cast<std::size_t>(w), 0);
    // One pixel: the area, then where the column takes them the shadow and the line over it,
    // all over the target.
    const auto pixel = [&](std::uint32_t& d, int x, int y, std::uint32_t colour, const uchar* m, const uchar* sh) {
        const auto xn = static_cast<std::size_t>(x);
        std::uint32_t c = byteMul(colour, areaRow[xn]);
        if (y >= fromAt[xn] && y < toAt[xn]) {
            c = over(tint[sh[xn]], c);
            c = over(byteMul(lineAt[xn], m[xn]), c);
        }
        d = over(c, d);
    };
    for (int y = std::max(yLo, firstRow); y < yHi; ++y) {
        const auto yn = static_cast<std::size_t>(y);
        std::uint32_t* const o = bits + y * stride;
        const std::uint32_t colour = area ? style.areaRows[yn] : 0u;
        const uchar* const m = mask.constScanLine(y);
        const uchar* const sh = shadow ? shade.constScanLine(y) : noShade.data();
        if (area) {
            // The area's coverage along the row.
            int x = xLo;
#if OVRA_WIDE_VECTORS
            if (wide) x = areaRowWide(areaToAt, areaFullAt, areaRow, y, xLo, xHi);
#endif
#if defined(__SSE2__)
            // Sixteen columns at a time: each full share where the row is at or below the
            // column's edge rows, none above.
            const __m128i row = _mm_set1_epi32(y);
            const auto sixteen = [&](int at) {
                const auto below = [&](int from) {
                    return _mm_cmpgt_epi32(row, _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(areaToAt + from)),
                                                              _mm_set1_epi32(1)));
                };
                const __m128i in =
                    _mm_packs_epi16(_mm_packs_epi32(below(at), below(at + 4)), _mm_packs_epi32(below(at + 8), below(at + 12)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(areaRow + at),
                                 _mm_and_si128(in, _mm_loadu_si128(reinterpret_cast<const __m128i*>(areaFullAt + at))));
            };
            for (; x + 16 <= xHi; x += 16) sixteen(x);
            // The rest as the last sixteen of the row, again over some done already (the same
            // values).
            if (x < xHi && xHi - xLo >= 16) sixteen(xHi - 16), x = xHi;
#endif
            for (; x < xHi; ++x) areaRow[x] = y >= areaToAt[x] ? areaFullAt[x] : std::uint8_t(0);
            for (std::int32_t e = edgeStartAt[y]; e < edgeStartAt[y + 1]; ++e) areaRow[edgeColumnAt[e]] = edgeValueAt[e];
            if (y >= baseRow) {
                const std::uint32_t share = cover.rowShare[yn];
                for (int x = xLo; x < xHi; ++x) areaRow[x] = static_cast<std::uint8_t>((areaRow[x] * share + 127) / 255);
            }
        }
        int x = xLo;
#if OVRA_WIDE_VECTORS
        if (wide)
            x = composeEight({o, areaRow, m, sh, fromAt, toAt, lineAt, tint.data(), colour, o[xLo], over(colour, o[xLo]), y}, x,
                             xHi);
#endif
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128(), row = _mm_set1_epi32(y);
        const __m128i colour4 = _mm_set1_epi32(static_cast<int>(colour));
        // A row of one colour beneath (a surface drawn first) takes the whole area's colour
        // over it once: the same value for every such pixel.
        const __m128i first4 = _mm_set1_epi32(static_cast<int>(o[xLo]));
        const __m128i fullOver4 = _mm_set1_epi32(static_cast<int>(over(colour, o[xLo])));
        const auto bytes4 = [](const uchar* at) {
            std::uint32_t v;
            std::memcpy(&v, at, 4);
            return v;
        };
        for (; x + 4 <= xHi; x += 4) {
            const std::uint32_t k4 = bytes4(areaRow + x), m4 = bytes4(m + x), s4 = bytes4(sh + x);
            if ((k4 | m4 | s4) == 0) continue; // nothing over the target here
            // The area's colour through its coverage: whole or none (above the area, most of
            // the band around the line) without the products.
            __m128i c = zero;
            if (k4 == 0xffffffffu)
                c = colour4;
            else if (k4)
                c = byteMul4(colour4, spread(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(k4)), zero)));
            // Rows [from, to) of each column.
            const __m128i in = (m4 | s4) ? _mm_andnot_si128(_mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(fromAt + x)), row),
                                                            _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(toAt + x)), row))
                                         : zero;
            if (_mm_movemask_epi8(in)) {
                const __m128i in16 = _mm_packs_epi32(in, in);
                if (s4) {
                    const __m128i v = _mm_and_si128(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(s4)), zero), in16);
                    const __m128i t = _mm_set_epi32(
                        static_cast<int>(tint[static_cast<std::size_t>(_mm_extract_epi16(v, 3))]),
                        static_cast<int>(tint[static_cast<std::size_t>(_mm_extract_epi16(v, 2))]),
                        static_cast<int>(tint[static_cast<std::size_t>(_mm_extract_epi16(v, 1))]),
                        static_cast<int>(tint[static_cast<std::size_t>(_mm_extract_epi16(v, 0))]));
                    c = k4 ? over4(t, c) : t; // over nothing, the shadow's own
                }
                if (m4) {
                    const __m128i k = _mm_and_si128(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(m4)), zero), in16);
                    c = over4(byteMul4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lineAt + x)), spread(k)), c);
                }
            }
            // Over a clear target the pixels are the layer's own.
            auto* const dst = reinterpret_cast<__m128i*>(o + x);
            const __m128i under = _mm_loadu_si128(dst);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(under, zero)) == 0xffff)
                _mm_storeu_si128(dst, c);
            else if (k4 == 0xffffffffu && !_mm_movemask_epi8(in) && _mm_movemask_epi8(_mm_cmpeq_epi32(under, first4)) == 0xffff)
                _mm_storeu_si128(dst, fullOver4);
            else
                _mm_storeu_si128(dst, over4(c, under));
        }
#endif
        for (; x < xHi; ++x) pixel(o[x], x, y, colour, m, sh);
    }
}

} // namespace ovra
