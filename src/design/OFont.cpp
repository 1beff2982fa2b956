#include "design/OFont.h"
#include "design/OFontFamilies.h"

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

// The font engine keeps the fallback for a script per leading family and style options, for
// the life of the process, whatever families follow in the list: behind one shared Latin family,
// the Han forms of the first language drawn would stay after a switch. Each CJK family is
// therefore paired with style options of its own, ones that change nothing in how the scalable
// faces in use are drawn, so each language finds its own family.
QFont::StyleStrategy cjkStrategy(const QString& cjkFamily) {
    if (cjkFamily.endsWith(QLatin1String(" TC"))) return QFont::PreferOutline;
    if (cjkFamily.endsWith(QLatin1String(" HK"))) return QFont::ForceOutline;
    if (cjkFamily.endsWith(QLatin1String(" JP"))) return QFont::PreferMatch;
    if (cjkFamily.endsWith(QLatin1String(" KR"))) return QFont::PreferQuality;
    return QFont::PreferDefault;
}

} // namespace

QStringList oFontFamilies(std::string_view language, OFontDesign design) {
    const bool mono = design == OFontDesign::monospaced;
    const QStringList latin = mono ? QStringList{QStringLiteral("Noto Sans Mono"), QStringLiteral("DejaVu Sans Mono")}
                                   : QStringList{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")};
    // Latin text in the Latin face in every language; Han, kana and hangul in the family of the
    // language's region (see cjkStrategy for how a switch keeps to it).
    return latin + QStringList{cjkFamily(language, mono)};
}

void oApplyFamilies(QFont& font, std::string_view language, OFontDesign design) {
    const QStringList families = oFontFamilies(language, design);
    font.setFamilies(families);
    font.setStyleStrategy(cjkStrategy(families.back()));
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
    oApplyFamilies(f, OFont::language(), design);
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
