/*
 * Formats tray numbers, with oFinite applied before any rounding or printing.
 */
#include "features/menubar/MenuBarTexts.h"

#include "common/Format.h"
#include "design/paint/OFinite.h"
#include "infrastructure/monitoring/SystemSnapshot.h"

#include <cmath>

namespace ovra::MenuBarTexts {

std::string glyphDegrees(std::optional<double> celsius) {
    // A value of 0.4 passes this test and then rounds to "0°".
    if (!celsius || !std::isfinite(*celsius) || *celsius <= 0) return "—°";
    return formatInt(static_cast<std::int64_t>(std::lround(oFinite(*celsius)))) + "°";
}

std::string printfWhole(double value, std::string_view suffix) { return formatFixed(oFinite(value), 0) + std::string(suffix); }

// Without the ovra:: qualifier this call would find the function itself and recurse.
std::string compactRate(double bytesPerSecond) { return ovra::compactRate(oFinite(bytesPerSecond)); }

} // namespace ovra::MenuBarTexts
