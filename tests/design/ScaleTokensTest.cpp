#include "design/OFont.h"
#include "design/OMotion.h"
#include "design/OShadow.h"
#include "design/OSpacing.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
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
    EXPECT_DOUBLE_EQ(oHeroNumber().resolved().letterSpacing(), -0.5);
}

TEST(TypeScale, FamiliesFollowTheInterfaceLanguage) {
    struct Case {
        const char* lang;
        const char* cjk;
    };
    const Case cases[] = {{"zh-Hans", "Noto Sans CJK SC"},
                          {"zh-Hant", "Noto Sans CJK TC"},
                          {"ja", "Noto Sans CJK JP"},
                          {"ko", "Noto Sans CJK KR"},
                          {"en", "Noto Sans CJK SC"}};
    for (const auto& c : cases) EXPECT_TRUE(oFontFamilies(c.lang, OFontDesign::standard).contains(c.cjk)) << c.lang;
    EXPECT_TRUE(oFontFamilies("ja", OFontDesign::monospaced).contains("Noto Sans Mono CJK JP"));
    OFont::setLanguageSource([] { return std::string("ko"); });
    EXPECT_TRUE(OFont::body.font().families().contains("Noto Sans CJK KR"));
    OFont::setLanguageSource({});
}

// Han characters take the forms of the interface language, also after a switch from another
// CJK language in the same process (the font engine keeps a Han fallback per leading family).
TEST(TypeScale, HanFormsFollowALanguageSwitch) {
    struct Case {
        const char* lang;
        const char* family;
    };
    const Case cases[] = {{"zh-Hans", "Noto Sans CJK SC"}, {"ja", "Noto Sans CJK JP"},      {"zh-Hant", "Noto Sans CJK TC"},
                          {"ko", "Noto Sans CJK KR"},      {"zh-Hans", "Noto Sans CJK SC"}, {"zh-HK", "Noto Sans CJK HK"}};
    for (const auto& c : cases) {
        EXPECT_EQ(oFontFamilies(c.lang, OFontDesign::standard).first(), QString::fromLatin1(c.family)) << c.lang;
        EXPECT_TRUE(oFontFamilies(c.lang, OFontDesign::standard).contains("Noto Sans")) << c.lang;
    }
    EXPECT_EQ(oFontFamilies("en", OFontDesign::standard).first(), "Noto Sans");
    EXPECT_EQ(oFontFamilies("ja", OFontDesign::monospaced).first(), "Noto Sans Mono CJK JP");

    // Drawn as the app draws: the glyphs come from the language's family in every step.
    for (const auto& c : cases) {
        if (!QFontDatabase::hasFamily(QString::fromLatin1(c.family))) GTEST_SKIP() << c.family << " is not installed";
        OFont::setLanguageSource([lang = std::string(c.lang)] { return lang; });
        QTextLayout layout(QStringLiteral("直骨"), OFont::body.font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const auto runs = layout.glyphRuns();
        ASSERT_FALSE(runs.isEmpty()) << c.lang;
        for (const auto& run : runs) EXPECT_EQ(run.rawFont().familyName(), QString::fromLatin1(c.family)) << c.lang;
    }
    OFont::setLanguageSource({});
}

TEST(TypeScale, MonospacedDigitsHaveOneAdvance) {
    for (const OFontToken& t : {OFont::hero, OFont::mono, OFont::monoLarge, OFont::microMono}) {
        const QFontMetricsF m(t.font());
        const double w0 = m.horizontalAdvance(QChar('0'));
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
    EXPECT_NEAR(card[1].radius, 5.04, 1e-9);
    EXPECT_NEAR(card[1].offset.y(), 2.4, 1e-9);
    EXPECT_NEAR(card[1].color.alphaF(), 0.055, 0.005);
    const auto soft = OShadow::soft().layers();
    EXPECT_DOUBLE_EQ(soft[1].offset.y(), 1.0);
    const auto flush = oElevation(OElevation::flush).layers();
    EXPECT_EQ(flush[0].color.alpha(), 0);
    EXPECT_EQ(flush[1].color.alpha(), 0);
    EXPECT_DOUBLE_EQ(flush[1].offset.y(), 1.0);
    EXPECT_EQ(oElevation(OElevation::raised), (OShadow{20, 10, 0.12}));
    EXPECT_EQ(oElevation(OElevation::overlay), (OShadow{36, 18, 0.20}));
    const OShadowLayer glow = oGlow(QColor(255, 0, 0), 12, 0.4);
    EXPECT_EQ(glow.offset, QPointF(0, 0));
    EXPECT_NEAR(glow.color.alphaF(), 0.4, 0.01);
}

TEST(Motion, CurvesStartAtZeroAndSettleAtOne) {
    for (const OAnimation& a :
         {OMotion::snappy, OMotion::settle, OMotion::celebrate, OMotion::gauge, OMotion::crossfade, OMotion::hover}) {
        EXPECT_DOUBLE_EQ(a.value(0), 0);
        EXPECT_NEAR(a.value(a.settleTime()), 1, 0.002);
        EXPECT_NEAR(a.value(a.settleTime() + 5), 1, 0.002);
    }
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

TEST(Motion, AnimatedValueRetargetsFromWhereItIs) {
    OAnimatedValue v(0, OAnimation::linear(1));
    v.setTarget(10, 0);
    EXPECT_DOUBLE_EQ(v.value(0.5), 5);
    EXPECT_TRUE(v.animating(0.5));
    v.setTarget(0, 0.5);
    EXPECT_DOUBLE_EQ(v.value(0.5), 5);
    EXPECT_DOUBLE_EQ(v.value(1.0), 2.5);
    EXPECT_DOUBLE_EQ(v.value(3), 0);
    EXPECT_FALSE(v.animating(3));
}
