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

}  // namespace

QStringList oFontFamilies(std::string_view language, OFontDesign design) {
    const bool mono = design == OFontDesign::monospaced;
    QStringList families;
    if (mono)
        families << QStringLiteral("Noto Sans Mono") << QStringLiteral("DejaVu Sans Mono");
    else
        families << QStringLiteral("Noto Sans") << QStringLiteral("DejaVu Sans");
    families << cjkFamily(language, mono);
    return families;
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

}  // namespace ovra
