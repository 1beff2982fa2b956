#pragma once
// The process-wide interface language: its choice, its persistence under "ovra.lang" and the
// strings table that text lookups read. Lookups may come from any thread at any time; the
// language is set on the GUI thread (start-up, launch switch, settings page).
#include "design/locale/OLang.h"
#include "design/locale/StringSettings.h"
#include "design/locale/StringsBundle.h"

#include <QLocale>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace ovra {

class OLocale {
public:
    OLocale() = delete;

    static constexpr std::string_view settingsKey = "ovra.lang";

    // Start-up wiring, before load(). Without settings the choice lives in memory only.
    static void setSettings(std::shared_ptr<StringSettings> settings);
    // The tables to read; the compiled-in ones unless replaced (null restores them).
    static void setBundle(std::shared_ptr<StringsBundle> bundle);
    // The user's preferred languages, most preferred first, as BCP 47 or POSIX tags
    // ("de-DE", "zh_TW.UTF-8"); the system's own list (QLocale::system) unless replaced
    // (an empty function restores it).
    using PreferredLanguages = std::function<QStringList()>;
    static void setPreferredLanguages(PreferredLanguages preferred);

    static OLang current();
    // Makes `lang` current and stores its identifier under "ovra.lang", also when unchanged.
    static void setCurrent(OLang lang);
    // Restores the stored language; a missing or unknown value leaves `current` unchanged.
    static void load();

    // The table `oLoc` reads now: the effective language's (for `system`, the first preferred
    // language with a table, else the source language's). Null means the source texts are shown.
    static std::shared_ptr<const StringsTable> activeBundle();

    // The language texts appear in now: `current`, with `system` resolved; the source
    // language (zhHans) when no preferred language has a table. For per-language choices
    // such as font families.
    static OLang effectiveLanguage();
    // Locale for dates, numbers and units on screen: the user's own for `system`.
    static QLocale swiftUILocale();

    // The offered language a tag names ("zh-TW" and "zh_Hant_HK" -> zhHant, "pt_PT" -> ptBR,
    // "de_DE.UTF-8" -> de); nothing for other languages, "C" and "POSIX".
    static std::optional<OLang> languageForTag(const QString& tag);

private:
    static std::optional<OLang> systemLanguage();
};

} // namespace ovra
