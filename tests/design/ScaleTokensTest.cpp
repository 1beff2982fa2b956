/*
 * Pins the numbers and rules of the design scale: fonts per interface language, spacing, radii,
 * shadow layers and animation curves. The language reaches the fonts through
 * OFont::setLanguageSource, a static setting that has to be in place before a font is built and is
 * cleared at the end of the tests that use it. Some font tests lay out or paint real text, so
 * their result also depends on the fonts installed on the machine. The motion tests pass the time
 * in as a plain number and need no clock or event loop.
 */
#include "design/motion/OMotion.h"
#include "design/paint/OShadow.h"
#include "design/tokens/OFont.h"
#include "design/tokens/OSpacing.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace ovra;

TEST(TypeScale, TokensKeepTheirPixelSizesAndWeights) {
    EXPECT_EQ(OFont::hero.font().pixelSize(), 54);
    EXPECT_EQ(OFont::hero.font().weight(), QFont::Bold);
    EXPECT_EQ(OFont::nano.font().pixelSize(), 9);
    EXPECT_EQ(OFont::captionMono.design, OFontDesign::monospaced);
    const OTextStyle sub = oSubtitle();
    EXPECT_EQ(sub.font.pixelSize(), 15);
    EXPECT_EQ(sub.font.weight(), QFont::Normal);
    EXPECT_DOUBLE_EQ(sub.tracking, 0.2);
    // The subtitle is read from the style's own fields, this one from the finished font:
    // resolved() has to carry the tracking over into the letter spacing.
    EXPECT_DOUBLE_EQ(oHeroNumber().resolved().letterSpacing(), -0.5);
}

// Latin family first in every language, then the CJK family of the language's region.
TEST(TypeScale, FamiliesFollowTheInterfaceLanguage) {
    struct Case {
        const char* lang;
        OFontDesign design;
        QStringList families;
    };
    // Languages without a CJK region of their own, here en and de, get the Simplified Chinese
    // family. The rounded design shares its families with the standard one, while monospaced swaps
    // the Latin and the CJK names alike.
    const Case cases[] = {
        {"zh-Hans", OFontDesign::standard, {"Noto Sans", "DejaVu Sans", "Noto Sans CJK SC"}},
        {"zh-Hant", OFontDesign::standard, {"Noto Sans", "DejaVu Sans", "Noto Sans CJK TC"}},
        {"zh-HK", OFontDesign::standard, {"Noto Sans", "DejaVu Sans", "Noto Sans CJK HK"}},
        {"ja", OFontDesign::rounded, {"Noto Sans", "DejaVu Sans", "Noto Sans CJK JP"}},
        {"ko", OFontDesign::standard, {"Noto Sans", "DejaVu Sans", "Noto Sans CJK KR"}},
        {"en", OFontDesign::standard, {"Noto Sans", "DejaVu Sans", "Noto Sans CJK SC"}},
        {"de", OFontDesign::standard, {"Noto Sans", "DejaVu Sans", "Noto Sans CJK SC"}},
        {"ja", OFontDesign::monospaced, {"Noto Sans Mono", "DejaVu Sans Mono", "Noto Sans Mono CJK JP"}},
    };
    for (const auto& c : cases) EXPECT_EQ(oFontFamilies(c.lang, c.design), c.families) << c.lang;
    // Tokens and text styles ask this source for the language, so both fonts below must come out
    // with the Korean list without being told the language themselves.
    OFont::setLanguageSource([] { return std::string("ko"); });
    EXPECT_EQ(OFont::body.font().families(), oFontFamilies("ko", OFontDesign::standard));
    EXPECT_EQ(oNumber().resolved().families(), oFontFamilies("ko", OFontDesign::rounded));
    // An empty source removes the Korean one, which would otherwise stay in force for the tests
    // that run later in this process.
    OFont::setLanguageSource({});
}

namespace {

// The families the glyph runs of `text` are drawn from, as a label draws it, sorted and joined.
std::string drawnFamilies(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    // A layout has no glyph runs until a line has been created between begin and end. No width is
    // set, so the single line takes the whole text.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const auto& run : layout.glyphRuns()) families << run.rawFont().familyName();
    // A family can come back in several runs: Latin, Han and Latin again may give three runs from
    // two families. Duplicates go first and the rest is sorted, so the result does not depend on
    // the order in the text.
    families.removeDuplicates();
    families.sort();
    return families.join(QStringLiteral(", ")).toStdString();
}

// Returns the first family in order of preference that the machine has, or an empty string if it
// has none of them, which the caller has to check.
QString firstInstalled(const QStringList& families) {
    for (const QString& f : families)
        if (QFontDatabase::hasFamily(f)) return f;
    return {};
}

} // namespace

// Latin words are drawn with the Latin face and Han with the family of the interface language's
// region in every language, also after switching between CJK languages in one process (the font
// engine keeps the fallbacks of a leading family for the life of the process).
TEST(TypeScale, LatinInTheLatinFaceAndHanInTheRegionsFamilyAcrossSwitches) {
    // Simplified Chinese comes up three times and Japanese twice, with other languages in between,
    // so a fallback left over from an earlier step would show as a wrong Han family.
    const char* const steps[] = {"zh-Hans", "ja", "zh-Hant", "ko", "zh-Hans", "zh-HK", "en", "ja", "zh-Hans"};
    QStringList missing;
    for (const char* lang : steps) {
        // The name is copied into the lambda as a string. The fonts are built after this call
        // because they take their families from the language in force at that moment.
        OFont::setLanguageSource([lang = std::string(lang)] { return lang; });
        const std::pair<const char*, QFont> fonts[] = {{"body", OFont::body.font()},
                                                       {"headline", OFont::headline.font()},
                                                       {"large title", oLargeTitle().resolved()},
                                                       {"number", oNumber().resolved()},
                                                       {"caption mono", OFont::captionMono.font()}};
        for (const auto& [name, font] : fonts) {
            const QStringList families = font.families();
            // The last family is the CJK one and all before it are Latin candidates. With Noto
            // Sans missing and DejaVu Sans installed, the Latin face expected below is DejaVu
            // Sans.
            const QString latin = firstInstalled(families.mid(0, families.size() - 1));
            const QString cjk = families.last();
            // Without both faces the expected result is unknown, so only this font is left out and
            // its missing family noted. The other fonts and languages are still checked.
            if (latin.isEmpty() || !QFontDatabase::hasFamily(cjk)) {
                missing << (latin.isEmpty() ? families.first() : cjk);
                continue;
            }
            EXPECT_EQ(drawnFamilies(QStringLiteral("Settings"), font), latin.toStdString()) << lang << " " << name;
            EXPECT_EQ(drawnFamilies(QStringLiteral("直骨"), font), cjk.toStdString()) << lang << " " << name;
            QStringList both{latin, cjk};
            // drawnFamilies returns its names sorted, so the expected pair has to be in the same
            // order before it is joined.
            both.sort();
            EXPECT_EQ(drawnFamilies(QStringLiteral("Ag 12 直骨 Settings"), font), both.join(QStringLiteral(", ")).toStdString())
                << lang << " " << name;
        }
    }
    // The source is cleared before the skip below, since GTEST_SKIP returns from the test at once
    // and would leave the last language set.
    OFont::setLanguageSource({});
    missing.removeDuplicates();
    if (!missing.isEmpty())
        GTEST_SKIP() << "cases skipped, font families not installed (fonts-noto-core, fonts-noto-cjk): "
                     << missing.join(QStringLiteral(", ")).toStdString();
}

// The style options that keep each region's Han forms change nothing in how a text is drawn.
TEST(TypeScale, RegionStyleOptionsDrawLatinTheSame) {
    const auto draw = [](const QFont& font) {
        // The image has a fixed size and an opaque background, so two drawings can be compared as
        // a whole and a glyph moved or shaped differently makes them unequal.
        QImage image(360, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(2, 2, 356, 44), QStringLiteral("Settings 12.3 GB · Ag"));
        return image;
    };
    for (const OFontToken& token : {OFont::body, OFont::title, OFont::monoHero}) {
        OFont::setLanguageSource([] { return std::string("zh-Hans"); });
        // Each token gets its own Simplified Chinese reference, as the sizes differ. The text
        // holds no Han, so a change of region has no reason to alter a single pixel.
        const QImage reference = draw(token.font());
        for (const char* lang : {"zh-Hant", "zh-HK", "ja", "ko"}) {
            OFont::setLanguageSource([lang = std::string(lang)] { return lang; });
            EXPECT_EQ(draw(token.font()), reference) << lang << " at " << token.size;
        }
    }
    OFont::setLanguageSource({});
}

TEST(TypeScale, MonospacedDigitsHaveOneAdvance) {
    for (const OFontToken& t : {OFont::hero, OFont::mono, OFont::monoLarge, OFont::microMono}) {
        const QFontMetricsF m(t.font());
        const double w0 = m.horizontalAdvance(QChar('0'));
        // Every other digit is held against the width of 0. With equal advances a figure keeps its
        // width when its digits change.
        for (char d = '1'; d <= '9'; ++d) EXPECT_DOUBLE_EQ(m.horizontalAdvance(QChar(d)), w0) << d;
    }
}

TEST(TypeScale, SectionLabelUppercasesOnlyCasedLetters) {
    EXPECT_EQ(oSectionLabel().apply(QStringLiteral("磁盘 disk 2")), QStringLiteral("磁盘 DISK 2"));
    EXPECT_EQ(oSectionLabel().font.pixelSize(), 10);
}

TEST(ScaleTokens, SpacingAndRadii) {
    EXPECT_EQ(OSpacing::xxs + OSpacing::xxxl, 50);
    EXPECT_EQ(ORadius::card, 18);
    EXPECT_EQ(ORadius::button, 11);
}

TEST(Shadows, TwoLayersWithContactFloor) {
    const auto card = OShadow::card().layers();
    ASSERT_EQ(card.size(), 2);
    EXPECT_DOUBLE_EQ(card[0].radius, 18);
    EXPECT_DOUBLE_EQ(card[0].offset.y(), 8);
    EXPECT_NEAR(card[0].color.alphaF(), 0.10, 0.005);
    // The second layer follows from the first: 0.28 of the radius 18 is 5.04, 0.3 of the offset 8
    // is 2.4 and 0.55 of the opacity 0.10 is 0.055.
    EXPECT_NEAR(card[1].radius, 5.04, 1e-9);
    EXPECT_NEAR(card[1].offset.y(), 2.4, 1e-9);
    EXPECT_NEAR(card[1].color.alphaF(), 0.055, 0.005);
    const auto soft = OShadow::soft().layers();
    EXPECT_DOUBLE_EQ(soft[1].offset.y(), 1.0);
    const auto flush = oElevation(OElevation::flush).layers();
    EXPECT_EQ(flush[0].color.alpha(), 0);
    EXPECT_EQ(flush[1].color.alpha(), 0);
    // The contact layer keeps an offset of at least 1 even here, where both layers are fully
    // transparent.
    EXPECT_DOUBLE_EQ(flush[1].offset.y(), 1.0);
    EXPECT_EQ(oElevation(OElevation::raised), (OShadow{20, 10, 0.12}));
    EXPECT_EQ(oElevation(OElevation::overlay), (OShadow{36, 18, 0.20}));
    const OShadowLayer glow = oGlow(QColor(255, 0, 0), 12, 0.4);
    // A glow spreads evenly around its shape, so it has no offset, and its opacity comes from the
    // last argument and not from the opaque colour passed in.
    EXPECT_EQ(glow.offset, QPointF(0, 0));
    EXPECT_NEAR(glow.color.alphaF(), 0.4, 0.01);
}

TEST(Motion, CurvesStartAtZeroAndSettleAtOne) {
    for (const OAnimation& a :
         {OMotion::snappy, OMotion::settle, OMotion::celebrate, OMotion::gauge, OMotion::crossfade, OMotion::hover}) {
        EXPECT_DOUBLE_EQ(a.value(0), 0);
        // A spring only approaches its target, so settling means being within 0.002 of it. The
        // check five units later makes sure that the curve stays there.
        EXPECT_NEAR(a.value(a.settleTime()), 1, 0.002);
        EXPECT_NEAR(a.value(a.settleTime() + 5), 1, 0.002);
    }
    // A symmetric curve passes one half at the middle of its run, so this also fixes 0.25 as the
    // midpoint of the gauge animation.
    EXPECT_NEAR(OMotion::gauge.value(0.25), 0.5, 1e-6); // ease-in-out is symmetric
    EXPECT_GT(OMotion::hover.value(0.06), 0.5);         // ease-out leads
    // An underdamped spring overshoots; the celebrate spring more than the settle spring.
    double peakCelebrate = 0, peakSettle = 0;
    for (double t = 0; t < 1.5; t += 0.005) {
        peakCelebrate = std::max(peakCelebrate, OMotion::celebrate.value(t));
        peakSettle = std::max(peakSettle, OMotion::settle.value(t));
    }
    EXPECT_GT(peakCelebrate, peakSettle);
    EXPECT_GT(peakSettle, 1.0);
}

TEST(Motion, AnimatedValueNextStepLiesOnTheGridWhereItHasMovedAStep) {
    OAnimatedValue v(0, OAnimation::linear(1));
    // The value runs evenly from 0 to 10 over a time of 1, so at time t it is 10 * t. From 0.25
    // with step 1 it has to reach 3.5, which happens at 0.35, and the next multiple of the 0.1
    // grid is 0.4.
    v.setTarget(10, 0);
    // The settle time is the answer whenever no grid point before it qualifies, so a caller gets a
    // last wake-up for the final value.
    const double end = OAnimation::linear(1).settleTime();
    const struct {
        double now, step, expected;
    } cases[] = {
        {0, 0.95, 0.1}, // the first grid point already moved a step
        {0, 2.5, 0.3},  // 0.2 has moved 2 only
        {0.25, 1, 0.4}, // from where it is now (2.5), on the grid from the start
        {0, 100, end},  // moves less than a step before it settles
        {0, 0, end},    // no step: nothing to pace by
        {3, 1, end},    // settled already
    };
    for (const auto& c : cases) EXPECT_NEAR(v.nextStepAt(c.now, c.step, 0.1), c.expected, 1e-9) << c.now << " " << c.step;
}

TEST(Motion, AnimatedValueRetargetsFromWhereItIs) {
    OAnimatedValue v(0, OAnimation::linear(1));
    v.setTarget(10, 0);
    EXPECT_DOUBLE_EQ(v.value(0.5), 5);
    EXPECT_TRUE(v.animating(0.5));
    // The new run starts from the current value 5 and takes the full duration again, from 0.5 to
    // 1.5. The value must not jump at the switch, and at 1.0 it is half way down, at 2.5.
    v.setTarget(0, 0.5);
    EXPECT_DOUBLE_EQ(v.value(0.5), 5);
    EXPECT_DOUBLE_EQ(v.value(1.0), 2.5);
    EXPECT_DOUBLE_EQ(v.value(3), 0);
    EXPECT_FALSE(v.animating(3));
}
