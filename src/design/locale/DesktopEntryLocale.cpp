/*
 * Turns the interface language into a POSIX locale name. An explicitly chosen language gets a
 * fixed name; in system mode the first preferred tag that maps to the effective language is
 * rewritten, which keeps the user's region.
 */
#include "design/locale/DesktopEntryLocale.h"

#include "design/locale/OLocale.h"

#include <QLocale>

namespace ovra {
namespace {

std::string usualName(OLang lang) {
    switch (lang.value()) {
    case OLang::zhHans: return "zh_CN";
    case OLang::zhHant: return "zh_TW";
    case OLang::ptBR: return "pt_BR";
    case OLang::system: return "zh_CN"; // the source language
    default: return std::string(lang.id());
    }
}

// "zh-Hant-HK" -> "zh_HK", "de_AT.UTF-8" -> "de_AT", "sr_RS@latin" -> "sr_RS@latin".
std::string posixName(QString tag, OLang lang) {
    tag = tag.trimmed();
    QString modifier;
    // The modifier is taken off first because it follows the encoding: "de_DE.UTF-8@euro" splits
    // into "de_DE" and "@euro" and ends as "de_DE@euro".
    if (const auto at = tag.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = tag.mid(at);
        tag.truncate(at);
    }
    if (const auto dot = tag.indexOf(QLatin1Char('.')); dot >= 0) tag.truncate(dot);
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QStringList parts = tag.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return usualName(lang);
    QString region;
    for (qsizetype i = 1; i < parts.size() && region.isEmpty(); ++i) {
        const QString& p = parts[i];
        // A region is two letters or three digits, so a four-letter script such as "Hant" is
        // passed over, and "es-419" gives "es_419".
        const bool letters = p.size() == 2 && p[0].isLetter() && p[1].isLetter();
        const bool digits = p.size() == 3 && p[0].isDigit() && p[1].isDigit() && p[2].isDigit();
        if (letters || digits) region = p.toUpper();
    }
    // Chinese without a region: the usual one of its script.
    if (region.isEmpty() && (lang == OLang::zhHans || lang == OLang::zhHant)) return usualName(lang) + modifier.toStdString();
    QString out = parts.front().toLower();
    if (!region.isEmpty()) out += QLatin1Char('_') + region;
    return (out + modifier).toStdString();
}

} // namespace

std::string desktopEntryLocale(OLang chosen, OLang effective, const QStringList& preferredTags) {
    if (chosen == OLang::system)
        for (const QString& tag : preferredTags)
            if (OLocale::languageForTag(tag) == effective) return posixName(tag, effective);
    return usualName(effective);
}

std::string desktopEntryLocale() {
    return desktopEntryLocale(OLocale::current(), OLocale::effectiveLanguage(), QLocale::system().uiLanguages());
}

} // namespace ovra
