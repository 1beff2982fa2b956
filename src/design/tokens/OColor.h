#pragma once

#include "design/tokens/ODynColor.h"

#include <QLinearGradient>
#include <QRectF>

namespace ovra {

// Every colour of the app. Fixed tokens have a light and a dark value; theme-derived members read
// OThemeStore::current() at each call so a theme change shows at the next redraw.
struct OColor {
    static constexpr ODynColor auroraBlue{0x5478F0, 0x7C97F2};
    static constexpr ODynColor auroraViolet{0x8B6FE6, 0xA790F0};
    static constexpr ODynColor auroraOrchid{0xB873D8, 0xC79AE8};
    static constexpr ODynColor auroraRose{0xD874B0, 0xE6A6CE};
    static constexpr ODynColor accentTeal{0x3AC9C2, 0x86E6DC};
    static constexpr ODynColor accentPink{0xE070AC, 0xF0A8CE};
    static constexpr ODynColor ringRose{0xD772A2, 0xEC9EC2};
    static constexpr ODynColor ringLav{0x9A78D8, 0xBBA2ED};
    static constexpr ODynColor ringPeri{0x6E86E0, 0x9DB0EE};
    static constexpr ODynColor ringMint{0x46B3AC, 0x92DDD2};
    static constexpr ODynColor success{0x1FB87A, 0x35DEA0};
    static constexpr ODynColor warning{0xF59E0B, 0xFFC53D};
    static constexpr ODynColor danger{0xF24B5E, 0xFF6F80};
    static constexpr ODynColor info{0x2E74E6, 0x6BA6FF};
    static constexpr ODynColor idle{0xB4B9C8, 0x4A5066};
    static constexpr ODynColor canvasTop{0xF6F7FC, 0x10121E};
    static constexpr ODynColor canvasBottom{0xEDEFF7, 0x07080F};
    static constexpr ODynColor sidebar{0xFBFBFE, 0x0D0F19};
    static constexpr ODynColor surface{0xFFFFFF, 0x181B2A};
    static constexpr ODynColor surfaceAlt{0xEFF1F8, 0x232739};
    static constexpr ODynColor surfaceHover{0xF5F6FC, 0x2B3047};
    static constexpr ODynColor textPrimary{0x171A28, 0xF4F6FC};
    static constexpr ODynColor textSecondary{0x666C80, 0xA4ABC2};
    static constexpr ODynColor textTertiary{0x71778C, 0x8A91A8};
    static constexpr ODynColor border{0xE5E8F1, 0x2A2F44};
    static constexpr ODynColor hairline{0xEDEFF6, 0x1D2131};

    static constexpr ODynColor onAccent{0xFFFFFF, 0xFFFFFF};
    static constexpr ODynColor brandEnd = auroraRose;
    static constexpr ODynColor accentViolet = auroraViolet;
    static constexpr ODynColor memCompressed = warning;
    static constexpr ODynColor memFree = idle;

    // An appearance-dependent colour from a light and a dark 0xRRGGBB value.
    static constexpr ODynColor dyn(std::uint32_t light, std::uint32_t dark) { return {light, dark}; }

    static ODynColor brand();
    static ODynColor themeAccent() { return brand(); }
    static ODynColors brandGradientColors();
    static ODynColors ringColors();
    // Ring colour by index, wrapping both ways; the accent when the theme has no ring colours.
    static ODynColor ring(int i);
    static ODynColors metricCPU() { return {ring(2), ring(1)}; }
    static ODynColors metricMemory() { return {ring(1), ring(0)}; }
    static ODynColors metricGPU() { return {ring(1), ring(2)}; }
    static ODynColors metricNetwork() { return {ring(3), ring(2)}; }
    static ODynColors metricDisk() { return {ring(2), ring(3)}; }
    static ODynColor netUp() { return ring(0); }
    static ODynColor memWired() { return ring(0); }
    static ODynColor memApp() { return ring(2); }
    static ODynColor netDown() { return ring(3); }
    static ODynColor memCached() { return ring(3); }
    static ODynColor memOther() { return ring(1); }
    static ODynColors gpuGauge(double) { return {ring(1), ring(2)}; }
    // Danger pair from 0.9, warning pair from 0.78, else the theme's ring list (NaN: ring list).
    static ODynColors gauge(double fraction);

    // Linear gradients from the top-leading to the bottom-trailing corner of rect.
    static QLinearGradient brandGradient(const QRectF& rect, bool dark);
    static QLinearGradient successGradient(const QRectF& rect, bool dark);

    // A colour list that is empty falls back to the theme gradient (never an empty paint).
    static ODynColors orGradient(const ODynColors& colors);
    static ODynColors orRing(const ODynColors& colors);
};

} // namespace ovra
