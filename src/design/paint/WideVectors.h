#pragma once
// The pixel loops of the chart and line rasters take eight pixels (four doubles) at a time
// where the processor has 256-bit integer vectors (AVX2), and four elsewhere: the same sums,
// products and roundings in every lane, so the same pixels to the bit either way. Which one is
// chosen once, when the program first asks.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define OVRA_WIDE_VECTORS 1
// Functions with the wide loops. Without fused multiply-add: each product is rounded before
// it is added, as on the narrow path.
#define OVRA_WIDE_TARGET __attribute__((target("avx2")))
#else
#define OVRA_WIDE_VECTORS 0
#endif

// The vector types and intrinsics the pixel loops use.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if OVRA_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace ovra::wideVectors {

// The processor can take the wide loops.
bool available();
// The wide loops are taken: available, and not turned off.
bool inUse();
// Turns the wide loops off (and back on): tests compare the two paths on one processor.
void allow(bool on);

} // namespace ovra::wideVectors
