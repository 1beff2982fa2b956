#include "design/OFont.h"

#include "design/core/OLocale.h"

#include <mutex>

namespace ovra {

namespace {

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}

std::function<std::string()>& languageSource() {
    static std::function<std::string()> source;
    return source;
}

QString cjkFamily(std::string_view language, bool mono) {
    const QString prefix = mono ? QStringLiteral("Noto Sans Mono CJK ") : QStringLiteral("Noto Sans CJK ");
    auto starts = [&](std::string_view p) { return language.substr(0, p.size()) == p; };
    if (starts("zh-Hant") || language == "zh-TW" || language == "zh-HK" || language == "zh-MO")
        return prefix + (language == "zh-HK" ? "HK" : "TC");
    if (starts("ja")) return prefix + "JP";
    if (starts("ko")) return prefix + "KR";
    return prefix + "SC";
}

bool isCjkLanguage(std::string_view language) {
    auto starts = [&](std::string_view p) { return language.substr(0, p.size()) == p; };
    return starts("zh") || starts("ja") || starts("ko");
}

} // namespace

QStringList oFontFamilies(std::string_view language, OFontDesign design) {
    const bool mono = design == OFontDesign::monospaced;
    const QStringList latin = mono ? QStringList{QStringLiteral("Noto Sans Mono"), QStringLiteral("DejaVu Sans Mono")}
                                   : QStringList{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")};
    // The font engine keeps one fallback for Han per leading family and script for the life of
    // the process: behind a shared Latin family, the forms of the first language drawn would
    // stay after a switch. A CJK language therefore leads with its own family (whose Latin
    // digits also share one advance); other languages lead with the Latin family.
    if (isCjkLanguage(language)) return QStringList{cjkFamily(language, mono)} + latin;
    return latin + QStringList{cjkFamily(language, mono)};
}

void OFont::setLanguageSource(std::function<std::string()> source) {
    std::lock_guard lock(sourceMutex());
    languageSource() = std::move(source);
}

std::string OFont::language() {
    std::lock_guard lock(sourceMutex());
    if (languageSource()) return languageSource()();
    return std::string(OLocale::effectiveLanguage().rawValue());
}

QFont OFontToken::font() const {
    QFont f;
    f.setFamilies(oFontFamilies(OFont::language(), design));
    f.setStyleHint(design == OFontDesign::monospaced ? QFont::Monospace : QFont::SansSerif);
    f.setPixelSize(static_cast<int>(size));
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont OTextStyle::resolved() const {
    QFont f = font;
    if (tracking != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

QString OTextStyle::apply(const QString& text) const { return uppercase ? text.toUpper() : text; }

OTextStyle oLargeTitle() { return {OFont::largeTitle.font(), -0.4}; }
OTextStyle oTitle() { return {OFont::title.font(), -0.2}; }
OTextStyle oHeadline() { return {OFont::headline.font(), -0.1}; }
OTextStyle oSubtitle() { return {OFont::headline.withWeight(QFont::Normal).font(), 0.2}; }
OTextStyle oHeroNumber() { return {OFont::hero.font(), -0.5}; }
OTextStyle oHeroCompactNumber() { return {OFont::heroCompact.font(), -0.5}; }
OTextStyle oNumber() { return {OFont::mono.font(), -0.2}; }
OTextStyle oSectionLabel() { return {OFontToken{10, QFont::Bold, OFontDesign::standard, false}.font(), 1.0, true}; }

} // namespace ovra
