/*
 * Picks the plural form of a count by language tag and turns that form into the suffix that marks
 * its table key.
 */
#include "design/locale/PluralRules.h"

namespace ovra {

PluralCategory pluralCategory(std::string_view language, std::int64_t count) {
    // Negating after the cast keeps the lowest 64-bit value defined; -1 counts like 1.
    const std::uint64_t n = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    if (language == "en" || language == "de" || language == "it" || language == "es")
        return n == 1 ? PluralCategory::one : PluralCategory::other;
    // French and Portuguese count 0 with 1.
    if (language == "fr" || language == "pt-BR") return n <= 1 ? PluralCategory::one : PluralCategory::other;
    if (language == "ru") {
        const auto units = n % 10, tens = n % 100;
        // Russian goes by the last digits: 21 gives one and 22 few, while 11, 12 and 20 give many;
        // 112 leaves 12 in `tens`, so it is many too.
        if (units == 1 && tens != 11) return PluralCategory::one;
        if (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) return PluralCategory::few;
        return PluralCategory::many;
    }
    // Chinese, Japanese and Korean do not inflect for number.
    return PluralCategory::other;
}

std::string_view pluralKeySuffix(PluralCategory category) {
    switch (category) {
    case PluralCategory::one: return "#one";
    case PluralCategory::few: return "#few";
    case PluralCategory::many: return "#many";
    case PluralCategory::other: break;
    }
    return {};
}

} // namespace ovra
