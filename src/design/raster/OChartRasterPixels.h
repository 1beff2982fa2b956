#pragma once
// The chart raster's pixel arithmetic on four (SSE2) and eight (AVX2, where the processor has it)
// premultiplied pixels at a time, each lane rounded as premultiplied::byteMul and over round
// one pixel: the wide and narrow loops give the same bytes.
#include "design/paint/WideVectors.h"
#include "design/raster/PremultipliedPixel.h"

#include <cmath>
#include <cstdint>

namespace ovra::chartPixels {

// std::floor, without a call where the processor has no instruction for it.
inline double wholeBelow(double v) {
    if (!(std::abs(v) < 1e15)) return std::floor(v);
    const auto t = static_cast<double>(static_cast<long long>(v));
    return t > v ? t - 1 : t;
}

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

// overColour's loop eight pixels at a time while eight are left; returns the first pixel not done.
OVRA_WIDE_TARGET inline int overColourWide(std::uint32_t* row, int n, std::uint32_t under) {
    const __m256i dst = _mm256_set1_epi32(static_cast<int>(under));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        auto* const at = reinterpret_cast<__m256i*>(row + x);
        _mm256_storeu_si256(at, over8(_mm256_loadu_si256(at), dst));
    }
    return x;
}
#endif

// Each of the n pixels of `row` laid over one colour `under`: row[x] = over(row[x], under), eight
// or four at a time where the processor has them.
inline void overColour(std::uint32_t* row, int n, std::uint32_t under) {
    int x = 0;
#if OVRA_WIDE_VECTORS
    if (wideVectors::inUse()) x = overColourWide(row, n, under);
#endif
#if defined(__SSE2__)
    const __m128i dst = _mm_set1_epi32(static_cast<int>(under));
    for (; x + 4 <= n; x += 4) {
        auto* const at = reinterpret_cast<__m128i*>(row + x);
        _mm_storeu_si128(at, over4(_mm_loadu_si128(at), dst));
    }
#endif
    for (; x < n; ++x) row[x] = premultiplied::over(row[x], under);
}

} // namespace ovra::chartPixels
