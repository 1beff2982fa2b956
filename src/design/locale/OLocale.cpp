/*
 * Holds the interface language and decides which strings table lookups read. The chosen language
 * is an atomic; settings, bundle and the cached system language share one mutex, and calls that
 * may come back here are made after it is released. Static initialisers connect this state to the
 * lookups and the byte wording, so linking this code in is enough. The settings store must be set
 * before load(), which applies the saved language through setCurrent.
 */
#include "design/locale/OLocale.h"

#include "common/ByteCountWording.h"
#include "design/locale/OLoc.h"
#include "design/locale/QtTranslations.h"

#include <atomic>
#include <mutex>

namespace ovra {

namespace {

struct State {
    std::atomic<OLang::Value> current{OLang::system};

    std::mutex mutex; // guards everything below
    std::shared_ptr<StringSettings> settings;
    std::shared_ptr<StringsBundle> bundle;
    OLocale::PreferredLanguages preferred;
    // What `system` resolves to, computed once per configuration.
    std::uint64_t generation = 0;
    // Kept apart from systemLanguage because an empty result is valid too: it means that no
    // preferred language has a table, and it need not be worked out again.
    bool systemResolved = false;
    std::optional<OLang> systemLanguage;
};

State& state() {
    static State s;
    return s;
}

// Locks the mutex itself, so it must not be called with the mutex held. The returned pointer keeps
// the bundle alive if setBundle replaces it meanwhile.
std::shared_ptr<StringsBundle> currentBundle() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.bundle) s.bundle = StringsBundle::builtIn();
    return s.bundle;
}

// Lookups of code without Qt (OLoc.h) read the table chosen here.
[[maybe_unused]] const bool tableSourceInstalled = (setStringsTableSource(&OLocale::activeBundle), true);

// Byte counts under a kilobyte (formattedBytes) read in the interface language, with its plural.
std::string byteCountInInterfaceLanguage(std::int64_t bytes) { return oLocF("%d 字节", {FormatArg(bytes)}); }
[[maybe_unused]] const bool byteWordingInstalled = (setByteCountWording(&byteCountInInterfaceLanguage), true);

} // namespace

// Only keeps the store; the saved language is not read until load().
void OLocale::setSettings(std::shared_ptr<StringSettings> settings) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.settings = std::move(settings);
}

void OLocale::setBundle(std::shared_ptr<StringsBundle> bundle) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.bundle = std::move(bundle);
    // A new generation stops a resolution that is still running against the old bundle from
    // storing its result.
    ++s.generation;
    s.systemResolved = false;
}

void OLocale::setPreferredLanguages(PreferredLanguages preferred) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.preferred = std::move(preferred);
    ++s.generation;
    s.systemResolved = false;
}

OLang OLocale::current() { return state().current.load(std::memory_order_acquire); }

void OLocale::setCurrent(OLang lang) {
    State& s = state();
    // Stored before the settings are written, so that an observer of the store already reads the
    // new language.
    s.current.store(lang.value(), std::memory_order_release);
    std::shared_ptr<StringSettings> settings;
    {
        std::lock_guard lock(s.mutex);
        settings = s.settings;
    }
    // Outside the lock: the store may notify observers that read the language.
    if (settings) settings->setString(std::string(settingsKey), std::string(lang.id()));
    QtTranslations::apply(effectiveLanguage());
}

void OLocale::load() {
    std::shared_ptr<StringSettings> settings;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        settings = s.settings;
    }
    if (settings) {
        if (const auto stored = settings->string(std::string(settingsKey)))
            if (auto lang = OLang::fromRawValue(*stored)) return setCurrent(*lang);
    }
    QtTranslations::apply(effectiveLanguage());
}

// Returns the first preferred language that is offered and has a table in the bundle. The inputs
// are copied under the lock, resolved without it, and the result is cached only if they are still
// current.
std::optional<OLang> OLocale::systemLanguage() {
    State& s = state();
    std::shared_ptr<StringsBundle> bundle;
    PreferredLanguages preferred;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(s.mutex);
        if (s.systemResolved) return s.systemLanguage;
        if (!s.bundle) s.bundle = StringsBundle::builtIn();
        bundle = s.bundle;
        preferred = s.preferred;
        generation = s.generation;
    }
    // Resolved outside the lock: it reads the system locale and probes the bundle.
    const QStringList tags = preferred ? preferred() : QLocale::system().uiLanguages();
    std::optional<OLang> found;
    for (const QString& tag : tags) {
        auto lang = languageForTag(tag);
        // With the tags "sv-SE", "fr-CA", "en" the first maps to no offered language, so French is
        // taken if the bundle has its table.
        if (lang && bundle->has(lang->id())) {
            found = lang;
            break;
        }
    }
    std::lock_guard lock(s.mutex);
    // If the bundle or the preferred languages changed meanwhile, the result goes to this caller
    // but is not cached; the next call resolves anew.
    if (s.generation == generation) {
        s.systemResolved = true;
        s.systemLanguage = found;
    }
    return found;
}

std::shared_ptr<const StringsTable> OLocale::activeBundle() {
    // A system language without a table reads the source language's own table, which adapts
    // some source texts to this platform.
    return currentBundle()->table(effectiveLanguage().id());
}

OLang OLocale::effectiveLanguage() {
    const OLang lang = current();
    if (lang != OLang::system) return lang;
    // Never returns `system`: when no preferred language fits, it is Simplified Chinese, the
    // language of the keys.
    return systemLanguage().value_or(OLang::zhHans);
}

QLocale OLocale::swiftUILocale() {
    const OLang lang = current();
    // `system` has an empty locale identifier, so it must be handled before the lookup below.
    if (lang == OLang::system) return QLocale::system();
    const std::string_view id = lang.localeIdentifier();
    return QLocale(QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size())));
}

std::optional<OLang> OLocale::languageForTag(const QString& tag) {
    QString t = tag.trimmed();
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Cuts the encoding and the modifier: "zh_TW.UTF-8" becomes "zh_TW", then "zh-TW", and
        // maps to Traditional Chinese.
        if (t[i] == QLatin1Char('.') || t[i] == QLatin1Char('@')) {
            t.truncate(i);
            break;
        }
    }
    t.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QStringList parts = t.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return std::nullopt;
    const QString language = parts.front().toLower();
    if (language == QLatin1String("zh")) {
        // The first subtag that decides wins, so a script outranks the region after it:
        // "zh-Hans-HK" is Simplified although "hk" alone means Traditional. Without either, as in
        // "zh-SG", it is Simplified.
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString p = parts[i].toLower();
            if (p == QLatin1String("hant") || p == QLatin1String("tw") || p == QLatin1String("hk") || p == QLatin1String("mo"))
                return OLang::zhHant;
            if (p == QLatin1String("hans")) return OLang::zhHans;
        }
        return OLang::zhHans;
    }
    // Any Portuguese tag, "pt-PT" included, maps to the one variant on offer.
    if (language == QLatin1String("pt")) return OLang::ptBR;
    for (OLang lang : OLang::allCases()) {
        // These raw values are either no language or contain a hyphen, so they cannot equal a bare
        // language subtag. The others can: "en-GB" matches "en".
        if (lang == OLang::system || lang == OLang::zhHans || lang == OLang::zhHant || lang == OLang::ptBR) continue;
        if (language == QLatin1String(lang.id().data(), static_cast<qsizetype>(lang.id().size()))) return lang;
    }
    return std::nullopt;
}

} // namespace ovra
