#include "design/tokens/OFont.h"

#include "design/locale/OLocale.h"

#include <array>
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

// The CJK region whose Han forms suit an interface language.
enum class CjkRegion { sc, tc, hk, jp, kr };

CjkRegion cjkRegion(std::string_view language) {
    auto starts = [&](std::string_view p) { return language.substr(0, p.size()) == p; };
    if (language == "zh-HK") return CjkRegion::hk;
    if (starts("zh-Hant") || language == "zh-TW" || language == "zh-MO") return CjkRegion::tc;
    if (starts("ja")) return CjkRegion::jp;
    if (starts("ko")) return CjkRegion::kr;
    return CjkRegion::sc;
}

QString cjkFamily(CjkRegion region, bool mono) {
    static const char* const suffix[] = {"SC", "TC", "HK", "JP", "KR"};
    return (mono ? QStringLiteral("Noto Sans Mono CJK ") : QStringLiteral("Noto Sans CJK ")) +
           QLatin1String(suffix[static_cast<int>(region)]);
}

// The font engine keeps the engine it builds for the leading family, with the families behind it
// as fallbacks, for the life of the process, keyed by the leading family, size and style options
// but not by the families behind it: behind the shared Latin family, the Han forms of the first
// language drawn would stay after a switch. Each region therefore carries style options of its
// own. They only steer the choice between bitmap and outline faces, so they change nothing in
// how the scalable faces in use are drawn.
QFont::StyleStrategy cjkStrategy(CjkRegion region) {
    switch (region) {
    case CjkRegion::sc: return QFont::PreferDefault;
    case CjkRegion::tc: return QFont::PreferOutline;
    case CjkRegion::hk: return QFont::PreferMatch;
    case CjkRegion::jp: return QFont::PreferQuality;
    case CjkRegion::kr: return QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferQuality);
    }
    return QFont::PreferDefault;
}

QStringList familiesFor(CjkRegion region, OFontDesign design) {
    const bool mono = design == OFontDesign::monospaced;
    QStringList families = mono ? QStringList{QStringLiteral("Noto Sans Mono"), QStringLiteral("DejaVu Sans Mono")}
                                : QStringList{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")};
    families << cjkFamily(region, mono);
    return families;
}

// Every font of the kit is made with these: the lists are built once per region and shared.
struct FamilySet {
    QStringList families[3]; // by OFontDesign
    QFont::StyleStrategy strategy = QFont::PreferDefault;
};

const FamilySet& familySet(std::string_view language) {
    static const auto sets = [] {
        std::array<FamilySet, 5> out;
        for (int r = 0; r < 5; ++r) {
            const auto region = static_cast<CjkRegion>(r);
            for (auto design : {OFontDesign::standard, OFontDesign::rounded, OFontDesign::monospaced})
                out[r].families[static_cast<int>(design)] = familiesFor(region, design);
            out[r].strategy = cjkStrategy(region);
        }
        return out;
    }();
    return sets[static_cast<int>(cjkRegion(language))];
}

} // namespace

QStringList oFontFamilies(std::string_view language, OFontDesign design) {
    // Latin text in the Latin face in every language; Han, kana and hangul in the family of the
    // language's region.
    return familySet(language).families[static_cast<int>(design)];
}

void oApplyFamilies(QFont& font, std::string_view language, OFontDesign design) {
    const FamilySet& set = familySet(language);
    font.setFamilies(set.families[static_cast<int>(design)]);
    font.setStyleStrategy(set.strategy);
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
    // The style hint first: setting it resets the style options the families come with.
    f.setStyleHint(design == OFontDesign::monospaced ? QFont::Monospace : QFont::SansSerif);
    oApplyFamilies(f, OFont::language(), design);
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
