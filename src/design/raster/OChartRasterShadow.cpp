#include "design/paint/OBlur.h"
#include "design/paint/OPaint.h"
#include "design/paint/WideVectors.h"
#include "design/raster/KeptAlpha8.h"
#include "design/raster/OChartRaster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// The chart's shadow: the line's coverage reduced to half size, blurred there and brought back.

namespace ovra {

namespace {

// Buffers kept between drawings, a set per thread: a chart is drawn again every second at the
// same size, and fresh memory for each drawing costs more in page faults than the drawing.
struct Kept {
    KeptAlpha8 half; // never leaves shadowOf
    QImage shade;
    std::vector<std::uint8_t> zeros, wide;
    std::vector<std::uint16_t> down;
};
thread_local Kept kept;

// The image at this size (Format_Alpha8); its pixels are left as they were.
QImage& reused(QImage& img, QSize size) {
    if (img.size() != size || img.format() != QImage::Format_Alpha8) img = QImage(size, QImage::Format_Alpha8);
    return img;
}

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

QImage OChartRaster::shadowOf(const QImage& mask, double sigma, int dy) {
    if (mask.isNull() || mask.format() != QImage::Format_Alpha8) return {};
    OPaint::afterQtPainting();
    sigma = std::clamp(sigma, 0.0, 200.0);
    if (sigma < 2) {
        // Narrow blurs at full size.
        QImage& out = reused(kept.shade, mask.size());
        if (out.isNull()) return {};
        std::memset(out.bits(), 0, static_cast<std::size_t>(out.sizeInBytes()));
        const OBlur::Rows moved{std::max(0, dy), std::min(mask.height(), mask.height() + dy)};
        for (int y = moved.top; y < moved.bottom; ++y) std::copy_n(mask.constScanLine(y - dy), mask.width(), out.scanLine(y));
        OBlur::blurAlpha(out, sigma, moved);
        return out;
    }
    const int w = mask.width(), h = mask.height();
    const int hw = (w + 1) / 2, hh = (h + 1) / 2, pairs = w / 2;
    QImage& half = kept.half.at(QSize(hw, hh));
    if (half.isNull()) return {};
    // Each half-size pixel the mean of its four; at a ragged edge the missing ones count as
    // zeros. Noted: the rows that hold anything.
    std::vector<std::uint8_t>& zeros = kept.zeros;
    zeros.assign(static_cast<std::size_t>(w), 0);
    OBlur::Rows span{hh, 0};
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
    span = OBlur::blurAlpha(half, sigma / 2, span);
    // Back to full size: pixel 2i a quarter pixel before half-size pixel i, 2i + 1 a quarter
    // after; three quarters of the nearer and one of the other, each way (the edges repeat).
    // Down the columns first, three of the nearer row and one of the other, then along the
    // row: the same sums as the other way round.
    QImage& out = reused(kept.shade, QSize(w, h));
    if (out.isNull()) return {};
    [[maybe_unused]] const bool wideLoops = wideVectors::inUse();
    const auto hn = static_cast<std::size_t>(hw);
    std::vector<std::uint16_t>& down = kept.down;
    std::vector<std::uint8_t>& wide = kept.wide;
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

} // namespace ovra
