#pragma once
// The number texts of the tray. Three rounding rules live side by side on purpose and must not
// be merged: half away from zero (glyph percentages and degrees), truncation toward zero (panel
// shares), and printf's "%.0f", which rounds an exact half to even (sensor rows). Non-finite
// input never reaches an integer conversion: NaN counts as 0, infinities are clamped.
#include <optional>
#include <string>
#include <string_view>

namespace ovra::MenuBarTexts {

// fraction × 100, halves away from zero, "%": 0.125 → "13%", 0.124 → "12%", 1.5 → "150%".
std::string roundedPercent(double fraction);
// fraction × 100 truncated toward zero, "%": 0.999 → "99%".
std::string truncatedPercent(double fraction);
// A percentage already in 0...100, halves away from zero.
std::string roundedPercentValue(double percent);
// A glyph temperature: above 0 rounded half away from zero with "°"; none, 0 or below "—°".
std::string glyphDegrees(std::optional<double> celsius);
// printf "%.0f" followed by `suffix` ("°", "°C", "℃"): 64.5 → "64", 65.5 → "66".
std::string printfWhole(double value, std::string_view suffix);
// The compact rate of a glyph row ("286B", "12K", "1.2M"); NaN reads "0B", infinities are clamped.
std::string compactRate(double bytesPerSecond);

} // namespace ovra::MenuBarTexts
