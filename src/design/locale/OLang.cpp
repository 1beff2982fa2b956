/*
 * Answers questions about a language from one constant table, indexed by the enum value.
 */
#include "design/locale/OLang.h"

#include "design/locale/Localization.h"

namespace ovra {

namespace {

struct LangInfo {
    std::string_view raw;
    std::string_view nativeName;
    std::string_view locale;
};

// Rows must keep the order of OLang::Value, as the value is the index: ptBR is 10 and reads the
// eleventh row. A missing row would compile and leave empty strings at the end.
constexpr std::array<LangInfo, OLang::caseCount> kInfo{{
    {"system", "", ""},
    {"zh-Hans", "简体中文", "zh_Hans"},
    {"zh-Hant", "繁體中文", "zh_Hant"},
    {"en", "English", "en"},
    {"ja", "日本語", "ja"},
    {"ko", "한국어", "ko"},
    {"de", "Deutsch", "de"},
    {"fr", "Français", "fr"},
    {"es", "Español", "es"},
    {"ru", "Русский", "ru"},
    {"pt-BR", "Português (Brasil)", "pt_BR"},
    {"it", "Italiano", "it"},
}};

} // namespace

std::optional<OLang> OLang::fromRawValue(std::string_view raw) {
    for (OLang lang : allCases())
        if (lang.rawValue() == raw) return lang;
    return std::nullopt;
}

const std::array<OLang, OLang::caseCount>& OLang::allCases() {
    static constexpr std::array<OLang, caseCount> all{system, zhHans, zhHant, en, ja, ko, de, fr, es, ru, ptBR, it};
    return all;
}

// The view points into constant data and stays valid for the whole run.
std::string_view OLang::rawValue() const { return kInfo[value_].raw; }

std::string OLang::nativeName() const {
    // The row of `system` has no name of its own, hence the lookup.
    if (value_ == system) return oLoc("跟随系统");
    return std::string(kInfo[value_].nativeName);
}

std::string_view OLang::localeIdentifier() const { return kInfo[value_].locale; }

} // namespace ovra
