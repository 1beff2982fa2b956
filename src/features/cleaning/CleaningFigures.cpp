/*
 * Computes the numbers, bands and lookup keys that the cleaning screens show, from plain values
 * and without widgets or kept state. A score from healthScore feeds healthColors and
 * healthStatusKey, which use separate thresholds, so colour and text do not change at the same
 * score. idleFacts picks facts as data and leaves their wording to the caller.
 */
#include "features/cleaning/CleaningFigures.h"

#include "common/Format.h"
#include "design/tokens/OColor.h"
#include "infrastructure/cleaning/CleaningRecord.h"

#include <algorithm>
#include <cmath>

namespace ovra {

int healthScore(double diskFraction, double memoryFraction) {
    const double d = std::isfinite(diskFraction) ? diskFraction : 0;
    const double m = std::isfinite(memoryFraction) ? memoryFraction : 0;
    const double dp = std::max(0.0, d - 0.6) / 0.4;
    const double mp = std::max(0.0, m - 0.7) / 0.3;
    const double raw = 100 - 58 * (0.62 * dp + 0.38 * mp);
    const double rounded = std::round(raw); // halves away from zero
    // Clamped while still a double, so a huge fraction cannot overflow the cast to int.
    if (rounded <= 20) return 20;
    if (rounded > 100) return 100;
    return static_cast<int>(rounded);
}

HealthColorBand healthColorBand(int score) {
    if (score >= 80) return HealthColorBand::good;
    if (score >= 60) return HealthColorBand::fair;
    return HealthColorBand::poor;
}

ODynColors healthColors(int score) {
    switch (healthColorBand(score)) {
    case HealthColorBand::good: return {OColor::accentTeal, OColor::success};
    case HealthColorBand::fair: return OColor::ringColors();
    case HealthColorBand::poor: return {OColor::warning, OColor::accentPink};
    }
    // Reached only by a value outside the enum, as each band returns above.
    return OColor::ringColors();
}

const char* healthStatusKey(int score) {
    if (score >= 85) return "你的电脑状态很好";
    if (score >= 65) return "运行顺畅，仍可优化";
    return "建议清理，释放空间";
}

// Empty parts are skipped, so leading or doubled spaces do no harm, and a third word is dropped:
// "1.2  GB free" gives "1.2" and "GB".
HeroBytesParts splitHeroBytes(const std::string& formatted) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < formatted.size() && parts.size() < 2) {
        const auto next = formatted.find(' ', i);
        std::string part = formatted.substr(i, next == std::string::npos ? std::string::npos : next - i);
        if (!part.empty()) parts.push_back(std::move(part));
        if (next == std::string::npos) break;
        i = next + 1;
    }
    if (parts.empty()) return {formatted, {}};
    return {parts[0], parts.size() > 1 ? parts[1] : std::string{}};
}

std::vector<IdleFact> idleFacts(DeleteIntent intent, const std::optional<std::string>& moduleTitle,
                                const std::vector<CleaningRecord>& recentNewestFirst) {
    std::vector<IdleFact> facts;
    if (intent == DeleteIntent::permanent)
        facts.push_back({.kind = IdleFactKind::permanentIntent, .icon = "exclamationmark.shield"});
    else
        facts.push_back({.kind = IdleFactKind::trashIntent, .icon = "arrow.uturn.backward.circle"});
    if (!moduleTitle) return facts;
    // Takes the first match, which is the latest clean only while the records come newest first.
    // The title must equal the stored module text exactly.
    const auto it = std::find_if(recentNewestFirst.begin(), recentNewestFirst.end(),
                                 [&](const CleaningRecord& r) { return r.module == *moduleTitle && r.reclaimedBytes > 0; });
    if (it != recentNewestFirst.end())
        facts.push_back({.kind = IdleFactKind::lastClean,
                         .icon = "clock.arrow.circlepath",
                         .date = it->date,
                         .reclaimedBytes = it->reclaimedBytes});
    return facts;
}

} // namespace ovra
