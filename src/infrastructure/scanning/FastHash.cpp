/*
 * Turns a byte range and a seed into a 64-bit non-cryptographic hash, so equal values do not prove
 * equal content. Inputs of 32 bytes or more run through four independent accumulators that are
 * then folded into one; shorter ones start from the seed alone. Both paths then add the length,
 * absorb the leftover bytes and scramble the result.
 */
#include "infrastructure/scanning/FastHash.h"

#include <bit>
#include <cstring>

namespace ovra {

namespace {

constexpr std::uint64_t P1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t P2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t P3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t P4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t P5 = 0x27D4EB2F165667C5ULL;

inline std::uint64_t load64(const unsigned char* p) {
    // Copying avoids an unaligned read, and the swap gives big-endian machines the same hash.
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

inline std::uint32_t load32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

inline std::uint64_t round(std::uint64_t acc, std::uint64_t input) {
    acc += input * P2;
    acc = std::rotl(acc, 31);
    return acc * P1;
}

inline std::uint64_t merge(std::uint64_t acc, std::uint64_t val) {
    acc ^= round(0, val);
    return acc * P1 + P4;
}

} // namespace

std::uint64_t fastHash64(const void* data, std::size_t length, std::uint64_t seed) {
    const auto* p = static_cast<const unsigned char*>(data);
    const unsigned char* const end = p + length;
    std::uint64_t h;
    if (length >= 32) {
        std::uint64_t v1 = seed + P1 + P2, v2 = seed + P2, v3 = seed, v4 = seed - P1;
        // Last start of a whole 32-byte block; for shorter input this would point before the
        // buffer.
        const unsigned char* const limit = end - 32;
        do {
            v1 = round(v1, load64(p));
            v2 = round(v2, load64(p + 8));
            v3 = round(v3, load64(p + 16));
            v4 = round(v4, load64(p + 24));
            p += 32;
        } while (p <= limit);
        h = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
        h = merge(h, v1);
        h = merge(h, v2);
        h = merge(h, v3);
        h = merge(h, v4);
    } else {
        h = seed + P5;
    }
    h += static_cast<std::uint64_t>(length);
    // A 47-byte input leaves 15 bytes here: one 8-byte step, one 4-byte step, then three single
    // bytes.
    for (; p + 8 <= end; p += 8) h = std::rotl(h ^ round(0, load64(p)), 27) * P1 + P4;
    if (p + 4 <= end) {
        h = std::rotl(h ^ (static_cast<std::uint64_t>(load32(p)) * P1), 23) * P2 + P3;
        p += 4;
    }
    for (; p < end; ++p) h = std::rotl(h ^ (*p * P5), 11) * P1;
    // The shifts carry high bits down, which multiplication alone never does.
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    h ^= h >> 32;
    return h;
}

} // namespace ovra
