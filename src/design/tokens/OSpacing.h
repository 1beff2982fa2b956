/*
 * Holds compile-time spacing steps from 2 to 48 and radii from 3 to 26, ascending.
 */
#pragma once

namespace ovra {

struct OSpacing {
    static constexpr double xxs = 2, xs = 4, s = 8, m = 12, l = 16, xl = 24, xxl = 32, xxxl = 48;
};

struct ORadius {
    static constexpr double micro = 3, chip = 6, control = 8, button = 11, tile = 12, card = 18, large = 26;
};

} // namespace ovra
