/*
 * Writes times as text through ICU for a locale passed as an identifier. The relative form reduces
 * the distance to one unit and a count; the two absolute forms turn the time into milliseconds
 * since the epoch for an ICU formatter, in the given zone or else the default one. When ICU
 * reports a failure, the absolute forms give an empty string and the relative one a bare number.
 */
#include "features/kit/DateTexts.h"

#include "design/locale/OLang.h"
#include "design/locale/OLocale.h"

#include <QLocale>

#include <chrono>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace ovra {

namespace {

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// ICU wants a null-terminated string, which a view does not promise; the temporary copy lives
// until the call returns.
icu::Locale icuLocale(std::string_view id) { return icu::Locale::createCanonical(std::string(id).c_str()); }

} // namespace

std::string relativeDateText(WallTime then, WallTime now, std::string_view locale, RelativeUnits units) {
    using namespace std::chrono;
    // A time in the future counts as zero seconds ago.
    const auto secs = std::max<std::int64_t>(0, duration_cast<seconds>(now - then).count());
    struct Band {
        std::int64_t below, per;
        URelativeDateTimeUnit unit;
    };
    // The limits must rise, as the first one above the distance wins: 59 s stays in seconds, 3599
    // s gives 59 minutes and 10 days give 1 week.
    static constexpr Band bands[] = {{60, 1, UDAT_REL_UNIT_SECOND},
                                     {3600, 60, UDAT_REL_UNIT_MINUTE},
                                     {86400, 3600, UDAT_REL_UNIT_HOUR},
                                     {7 * 86400, 86400, UDAT_REL_UNIT_DAY},
                                     {30 * 86400, 7 * 86400, UDAT_REL_UNIT_WEEK},
                                     {365 * 86400, 30 * 86400, UDAT_REL_UNIT_MONTH}};
    // Stands when no band matches: 800 days give 2 years, while 364 days still fall in the month
    // band as 12.
    std::int64_t count = secs / (365 * 86400);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_YEAR;
    for (const Band& b : bands) {
        if (secs < b.below) {
            count = secs / b.per;
            unit = b.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icuLocale(locale), nullptr,
                                             units == RelativeUnits::wide ? UDAT_STYLE_LONG : UDAT_STYLE_SHORT,
                                             UDISPCTX_CAPITALIZATION_FOR_STANDALONE, status);
    icu::UnicodeString out;
    // A negative offset means the past. Negating the double and not the integer keeps the sign
    // even for zero, so the numeric form words 0 seconds as past too.
    if (units == RelativeUnits::wide)
        formatter.format(-static_cast<double>(count), unit, out, status);
    else
        formatter.formatNumeric(-static_cast<double>(count), unit, out, status);
    if (U_FAILURE(status)) return std::to_string(count);
    return utf8(out);
}

std::string dateTimeText(WallTime date, std::string_view locale, std::string_view zone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc = icuLocale(locale);
    // The locale's medium date and short time, joined as the locale joins them.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, loc));
    if (!format) return {};
    // The formatter takes ownership of the zone, so nothing here deletes it.
    if (!zone.empty()) format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(std::string(zone))));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString out;
    format->format(static_cast<UDate>(ms), out, status);
    return U_FAILURE(status) ? std::string() : utf8(out);
}

std::string monthDayTimeText(WallTime date, std::string_view locale, std::string_view zone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc = icuLocale(locale);
    // The generator turns a list of wanted fields into a pattern with the locale's own order and
    // separators, which one fixed pattern could not give.
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(loc, status));
    if (U_FAILURE(status) || !generator) return {};
    // "j": the locale's own hour cycle (12 or 24 hours).
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("Mdjmm"), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, loc, status);
    if (U_FAILURE(status)) return {};
    if (!zone.empty()) format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(std::string(zone))));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString out;
    format.format(static_cast<UDate>(ms), out, status);
    return U_FAILURE(status) ? std::string() : utf8(out);
}

std::string interfaceDateLocale() {
    const OLang lang = OLocale::current();
    if (lang == OLang::system) return QLocale::system().name().toStdString();
    return std::string(lang.localeIdentifier());
}

} // namespace ovra
