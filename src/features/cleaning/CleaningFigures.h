#pragma once
// Plain figures behind the cleaning screens: the home page's health score, its colour and text
// bands, the split of a large byte amount, and the fact chips of a module's idle screen.
// UI-free apart from the colour tokens; every text is a lookup key, translated when shown.
#include "design/tokens/ODynColor.h"
#include "domain/DeleteIntent.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

struct CleaningRecord;

// 100 while the disk is at most 60 % full and memory at most 70 % in use; 42 with both full;
// never below 20 nor above 100.
int healthScore(double diskFraction, double memoryFraction);

enum class HealthColorBand { good, fair, poor }; // 80 and above, 60 to 79, below 60
HealthColorBand healthColorBand(int score);
ODynColors healthColors(int score);

// The lookup key of the home page's status line (85 and above, 65 to 84, below 65).
const char* healthStatusKey(int score);

// A formatted amount split at its first space: "1.2 GB" gives "1.2" and "GB"; no space gives
// the whole text and no unit.
struct HeroBytesParts {
    std::string number;
    std::string unit;
    friend bool operator==(const HeroBytesParts&, const HeroBytesParts&) = default;
};
HeroBytesParts splitHeroBytes(const std::string& formatted);

enum class IdleFactKind { trashIntent, permanentIntent, lastClean };
struct IdleFact {
    IdleFactKind kind = IdleFactKind::trashIntent;
    std::string icon;
    // The record behind a last-clean fact.
    std::chrono::system_clock::time_point date{};
    std::int64_t reclaimedBytes = 0;
};

// The intent fact, then (when `moduleTitle` is known) the last clean of that module among the
// records given (newest first) that freed more than 0 bytes.
std::vector<IdleFact> idleFacts(DeleteIntent intent, const std::optional<std::string>& moduleTitle,
                                const std::vector<CleaningRecord>& recentNewestFirst);

} // namespace ovra
