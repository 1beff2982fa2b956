/*
 * Turns the raw figures of a machine sample into the fractions, labels and texts that get shown.
 * Usage shares go through usagePercent before they become text, and chart rates go through
 * rateScale, so two series are divided by one common peak. Nothing here keeps state between calls.
 */
#include "infrastructure/monitoring/SystemSnapshot.h"

#include "common/Format.h"
#include "common/Text.h"
#include "design/locale/Localization.h"
#include "domain/ByteCount.h"
#include "platform/kernel/MemoryUse.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovra {

std::string_view rawValue(ThermalLevel level) {
    switch (level) {
    case ThermalLevel::nominal: return "正常";
    case ThermalLevel::fair: return "一般";
    case ThermalLevel::serious: return "偏热";
    case ThermalLevel::critical: return "过热";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "正常";
}

std::optional<ThermalLevel> thermalLevelFromRaw(std::string_view raw) {
    // Compares against rawValue itself, so the two directions cannot drift apart; the text must
    // match byte for byte.
    for (auto l : {ThermalLevel::nominal, ThermalLevel::fair, ThermalLevel::serious, ThermalLevel::critical})
        if (rawValue(l) == raw) return l;
    return std::nullopt;
}

double SystemSnapshot::memoryUsedFraction() const { return ovra::memoryUsedFraction(memoryUsed, memoryTotal); }

double SystemSnapshot::swapUsedFraction() const {
    // A machine without swap has a total of 0, which must not become a divisor.
    return swapTotal < 1 ? 0.0 : static_cast<double>(swapUsed) / static_cast<double>(swapTotal);
}

double SystemSnapshot::memoryPressureFraction() const {
    if (!memoryPressure) return 0;
    if (memoryPressure == 4) return 0.9;
    if (memoryPressure == 2) return 0.6;
    // Any other reported level lands here, not only 1.
    return 0.25;
}

std::string SystemSnapshot::memoryPressureLabel() const {
    if (!memoryPressure) return "未知";
    if (memoryPressure == 4) return "危险";
    if (memoryPressure == 2) return "警告";
    return "正常";
}

int usagePercent(double share) {
    if (!(share > 0)) return 0; // NaN included
    // Also catches infinity, so the product below stays under 100.
    if (share >= 1) return 100;
    // Millionths of a percent are far below any figure shown and far above the error of one product.
    const double percent = std::round(share * 100 * 1e6) / 1e6;
    // In doubles 0.285 * 100 comes out just under 28.5; the step above restores 28.5, and lround
    // then gives 29.
    return static_cast<int>(std::lround(percent));
}

std::string usagePercentText(double share) { return std::to_string(usagePercent(share)) + "%"; }

std::string formattedRate(double bytesPerSecond) {
    if (!(bytesPerSecond >= 1)) return "0 KB/s"; // NaN included
    // The cap lies just under the largest int64 (about 9.223e18), since converting a larger
    // double, or infinity, is undefined.
    const double capped = std::min(bytesPerSecond, 9.2e18);
    return formattedBytes(static_cast<std::int64_t>(capped)) + "/s";
}

namespace {
// A rate that is not a number (no reading) counts as none.
double finiteRate(double v) { return std::isfinite(v) ? v : 0.0; }
} // namespace

double rateScale(const std::vector<double>& first, const std::vector<double>& second, double floor) {
    double scale = floor;
    for (double v : first) scale = std::max(scale, finiteRate(v));
    for (double v : second) scale = std::max(scale, finiteRate(v));
    return scale;
}

std::vector<double> scaledRates(const std::vector<double>& values, const std::vector<double>& peer, double floor) {
    const double scale = rateScale(values, peer, floor);
    std::vector<double> out;
    out.reserve(values.size());
    // With a floor above 0 the divisor is too. A value of 500 beside a peer peak of 2000 and a
    // floor of 1000 gives 0.25.
    for (double v : values) out.push_back(finiteRate(v) / scale);
    return out;
}

std::string compactRate(double bytesPerSecond) {
    if (bytesPerSecond >= 1'000'000) return cformat("%.1fM", {bytesPerSecond / 1'000'000});
    if (bytesPerSecond >= 1'000) return cformat("%.0fK", {bytesPerSecond / 1'000});
    // Whole bytes below a kilobyte, cut toward zero so that 999.9 never reads "1000B".
    return std::to_string(bytesPerSecond >= 1 ? static_cast<int>(bytesPerSecond) : 0) + "B";
}

std::string ovraString(std::span<const std::int8_t> chars) { return ovraStringFromNullTerminated(chars); }

} // namespace ovra
