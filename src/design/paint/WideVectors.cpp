/*
 * Chooses between wide and narrow pixel loops by processor support and a switch.
 */
#include "design/paint/WideVectors.h"

#include <atomic>

namespace ovra::wideVectors {

namespace {
std::atomic<bool> allowed{true};
} // namespace

bool available() {
#if OVRA_WIDE_VECTORS
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

// Allowing wide loops can't force them on where AVX2 is missing.
bool inUse() { return allowed.load(std::memory_order_relaxed) && available(); }

void allow(bool on) { allowed.store(on, std::memory_order_relaxed); }

} // namespace ovra::wideVectors
