#pragma once
// Arithmetic on one premultiplied ARGB32 pixel, rounded as Qt's raster blends round: the pixel
// loops of the kit and of screens that compose their own layers give Qt's own results.
#include <cstdint>

namespace ovra::premultiplied {

// x times a / 255 on all four channels at once, rounded.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

// src over dst.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) { return src + byteMul(dst, 255u - (src >> 24)); }

} // namespace ovra::premultiplied
