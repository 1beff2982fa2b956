#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>

namespace ovra {

enum class OFontDesign { standard, rounded, monospaced };

// One entry of the type scale. Sizes are fixed logical pixels: they do not follow the desktop's
// text-size setting.
struct OFontToken {
    double size = 13;
    QFont::Weight weight = QFont::Normal;
    OFontDesign design = OFontDesign::standard;
    bool monoDigits = false;

    QFont font() const;
    OFontToken withWeight(QFont::Weight w) const { return {size, w, design, monoDigits}; }
};

// Font families for an interface language code ("zh-Hans", "zh-Hant", "ja", "ko", "en", ...):
// the Latin family first, so Latin text keeps the Latin face in every language, then the CJK
// family whose Han forms suit the language. The lists are built once and shared.
QStringList oFontFamilies(std::string_view language, OFontDesign design);

// Sets the families of `language` on `font`, with the style options of the language's CJK
// region: these keep Han, kana and hangul in the region's family also after a switch from
// another CJK language. Every token's font is made this way. QFont::setStyleHint resets the
// style options: a font given a hint afterwards needs its families applied again.
void oApplyFamilies(QFont& font, std::string_view language, OFontDesign design);

struct OFont {
    static constexpr OFontToken hero{54, QFont::Bold, OFontDesign::rounded, true};
    static constexpr OFontToken heroCompact{46, QFont::Bold, OFontDesign::rounded, true};
    static constexpr OFontToken largeTitle{28, QFont::Bold, OFontDesign::rounded, false};
    static constexpr OFontToken title{22, QFont::DemiBold, OFontDesign::standard, false};
    static constexpr OFontToken title2{17, QFont::DemiBold, OFontDesign::standard, false};
    static constexpr OFontToken headline{15, QFont::DemiBold, OFontDesign::standard, false};
    static constexpr OFontToken body{13, QFont::Normal, OFontDesign::standard, false};
    static constexpr OFontToken bodyEmphasis{13, QFont::Medium, OFontDesign::standard, false};
    static constexpr OFontToken callout{12, QFont::Normal, OFontDesign::standard, false};
    static constexpr OFontToken caption{11, QFont::Normal, OFontDesign::standard, false};
    static constexpr OFontToken captionEmphasis{11, QFont::DemiBold, OFontDesign::standard, false};
    static constexpr OFontToken micro{10, QFont::Medium, OFontDesign::standard, false};
    static constexpr OFontToken nano{9, QFont::DemiBold, OFontDesign::standard, false};
    static constexpr OFontToken microMono{9, QFont::DemiBold, OFontDesign::rounded, true};
    static constexpr OFontToken wordmark{21, QFont::Bold, OFontDesign::rounded, false};
    static constexpr OFontToken mono{13, QFont::DemiBold, OFontDesign::rounded, true};
    static constexpr OFontToken monoLarge{19, QFont::Bold, OFontDesign::rounded, true};
    static constexpr OFontToken monoHero{34, QFont::Bold, OFontDesign::rounded, true};
    static constexpr OFontToken captionMono{11, QFont::Normal, OFontDesign::monospaced, false};

    // The interface language the families follow: the effective interface language unless a
    // source is set (tests, render modes).
    static void setLanguageSource(std::function<std::string()> source);
    static std::string language();
};

// A text style: font, tracking and case.
struct OTextStyle {
    QFont font;
    double tracking = 0;
    bool uppercase = false;

    QFont resolved() const; // font with the tracking applied
    QString apply(const QString& text) const;
};

OTextStyle oLargeTitle();
OTextStyle oTitle();
OTextStyle oHeadline();
OTextStyle oSubtitle();
OTextStyle oHeroNumber();
OTextStyle oHeroCompactNumber();
OTextStyle oNumber();
OTextStyle oSectionLabel();

} // namespace ovra
