#pragma once
// The number texts of the tray besides its usage percentages, which every surface writes through
// usagePercentText (SystemSnapshot.h). Degrees keep two rules side by side: half away from zero
// (glyph degrees) and printf's "%.0f", which rounds an exact half to even (sensor rows).
// Non-finite input never reaches an integer conversion: NaN counts as 0, infinities are clamped.
#include <optional>
#include <string>
#include <string_view>

namespace ovra::MenuBarTexts {

// A glyph temperature: above 0 rounded half away from zero with "°"; none, 0 or below "—°".
std::string glyphDegrees(std::optional<double> celsius);
// printf "%.0f" followed by `suffix` ("°", "°C", "℃"): 64.5 → "64", 65.5 → "66".
std::string printfWhole(double value, std::string_view suffix);
// The compact rate of a glyph row ("286B", "12K", "1.2M"); NaN reads "0B", infinities are clamped.
std::string compactRate(double bytesPerSecond);

} // namespace ovra::MenuBarTexts
