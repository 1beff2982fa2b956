/*
 * Paints the design system's colours, themes, fonts, shadows, symbols and brand marks onto one
 * image per appearance and saves both as PNG artifacts for people to look at. The sheet is laid
 * out with fixed coordinates, section by section from the top, so a list that grows can run into
 * the section below it. Theme-dependent colours are resolved for the dark flag passed in. The
 * automatic checks are few: each image must save, and two neighbouring swatches must differ.
 */
#include "DesignTestSupport.h"
#include "design/controls/AppBackground.h"
#include "design/paint/OPaint.h"
#include "design/symbols/OAppIcon.h"
#include "design/symbols/OBrandMark.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "design/tokens/OSpacing.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace ovra;

namespace {

// A reviewer's sheet: colour tokens, theme swatches, type scale, elevations, symbols and brand.
QImage foundationSheet(bool dark) {
    // A new QImage holds undefined pixels and nothing here clears it, so the background goes
    // first, under everything else.
    QImage img(1200, 1180, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    AppBackground::paint(p, img.rect(), dark);
    const QColor text = OColor::textPrimary.resolve(dark);
    const std::pair<const char*, ODynColor> tokens[] = {
        {"auroraBlue", OColor::auroraBlue},
        {"auroraViolet", OColor::auroraViolet},
        {"auroraOrchid", OColor::auroraOrchid},
        {"auroraRose", OColor::auroraRose},
        {"accentTeal", OColor::accentTeal},
        {"accentPink", OColor::accentPink},
        {"ringRose", OColor::ringRose},
        {"ringLav", OColor::ringLav},
        {"ringPeri", OColor::ringPeri},
        {"ringMint", OColor::ringMint},
        {"success", OColor::success},
        {"warning", OColor::warning},
        {"danger", OColor::danger},
        {"info", OColor::info},
        {"idle", OColor::idle},
        {"canvasTop", OColor::canvasTop},
        {"canvasBottom", OColor::canvasBottom},
        {"sidebar", OColor::sidebar},
        {"surface", OColor::surface},
        {"surfaceAlt", OColor::surfaceAlt},
        {"surfaceHover", OColor::surfaceHover},
        {"textPrimary", OColor::textPrimary},
        {"textSecondary", OColor::textSecondary},
        {"textTertiary", OColor::textTertiary},
        {"border", OColor::border},
        {"hairline", OColor::hairline},
    };
    p.setFont(OFont::caption.font());
    int i = 0;
    for (const auto& [name, c] : tokens) {
        // Nine swatches to a row in cells of 128 by 64: index 10 lands at (152, 88). Three rows
        // hold 27 tokens; a fourth would start at y = 216 and run into the theme bands at 230.
        const QRectF sw(24 + (i % 9) * 128, 24 + (i / 9) * 64, 36, 36);
        p.fillPath(OPaint::continuousRect(sw, ORadius::chip), c.resolve(dark));
        OPaint::strokeInside(p, sw, 6, OColor::border.resolve(dark), 1);
        p.setPen(text);
        p.drawText(QPointF(sw.right() + 6, sw.center().y() + 4), QString::fromLatin1(name));
        ++i;
    }
    int row = 0;
    for (const OTheme& t : OTheme::all()) {
        // Bands are 30 apart, so seven themes fit above the cards at y = 440; the seventh ends at
        // 432.
        const QRectF band(24, 230 + row * 30, 300, 22);
        p.fillPath(OPaint::capsule(band), OPaint::linearLeadingToTrailing(band, oResolve(t.gradient, dark)));
        // Four ring dots fit before the label at x = 470: the fourth ends at 446, while a fifth
        // would reach 474.
        for (int k = 0; k < t.ring.size(); ++k)
            p.fillPath(OPaint::capsule(QRectF(340 + k * 28, band.top(), 22, 22)), t.ring[k].resolve(dark));
        p.setPen(text);
        p.setFont(OFont::body.font());
        p.drawText(QPointF(470, band.center().y() + 5), QString::fromStdString(t.id + "  " + t.name));
        ++row;
    }
    const std::pair<const char*, OFontToken> type[] = {
        {"hero 128", OFont::hero},        {"largeTitle 磁盘清理", OFont::largeTitle},
        {"title 系统监控", OFont::title}, {"headline 扫描完成", OFont::headline},
        {"body 已释放空间", OFont::body}, {"caption 说明文字", OFont::caption},
        {"mono 1234567890", OFont::mono}, {"captionMono 0x1F", OFont::captionMono}};
    double y = 440;
    for (const auto& [label, token] : type) {
        p.setFont(token.font());
        p.setPen(text);
        // These labels hold Chinese text, so they are read as UTF-8, unlike the plain ASCII names
        // elsewhere on the sheet.
        p.drawText(QPointF(640, y), QString::fromUtf8(label));
        y += token.size + 14;
    }
    const std::pair<const char*, OShadow> shadows[] = {{"resting", oElevation(OElevation::resting)},
                                                       {"raised", oElevation(OElevation::raised)},
                                                       {"overlay", oElevation(OElevation::overlay)},
                                                       {"card", OShadow::card()},
                                                       {"soft", OShadow::soft()}};
    int k = 0;
    for (const auto& [name, s] : shadows) {
        // The fifth card ends at x = 600, clear of the type samples that start at 640; a sixth
        // would cross them.
        const QRectF card(24 + k * 120, 440, 96, 96);
        const QPainterPath path = OPaint::continuousRect(card, 18);
        // The shadow is drawn before the card's surface, so the fill covers whatever part of it
        // lies under the card.
        OPaint::drawShadow(p, path, s);
        p.fillPath(path, OColor::surface.resolve(dark));
        p.setPen(text);
        p.setFont(OFont::caption.font());
        p.drawText(card, Qt::AlignCenter, QString::fromLatin1(name));
        ++k;
    }
    const QStringList names = OSymbol::names();
    // Fourteen symbols to a row, 40 apart. Three rows, 42 symbols, stay clear of the brand marks
    // at y = 720; a fourth would span 700 to 728.
    for (int s = 0; s < names.size(); ++s)
        OSymbol::draw(p, QRectF(24 + (s % 14) * 40, 580 + (s / 14) * 40, 28, 28), names[s].toStdString(),
                      OColor::ring(s).resolve(dark));
    for (int m = 0; m < 4; ++m) {
        const double size[] = {20, 26, 40, 72};
        OBrandMark::paint(p, QRectF(24 + m * 96, 720, size[m], size[m]));
    }
    // The icon's paint call takes no rectangle, so the painter's transform sets its place and
    // size; save and restore keep that from leaking into later drawing.
    p.save();
    p.translate(24, 820);
    p.scale(0.33, 0.33);
    OAppIcon::paint(p);
    p.restore();
    return img;
}

} // namespace

TEST(DesignSheet, FoundationSheetsLightAndDark) {
    for (bool dark : {false, true}) {
        const QImage img = foundationSheet(dark);
        const QString path = ovra::test::artifactPath(dark ? "design-foundations-dark.png" : "design-foundations-light.png");
        ASSERT_TRUE(img.save(path)) << path.toStdString();
        // Compares the centres of the first two swatches, auroraBlue and auroraViolet, so a change
        // to the grid or the order of the tokens has to be followed here.
        EXPECT_NE(img.pixelColor(24 + 18, 24 + 18), img.pixelColor(24 + 128 + 18, 24 + 18));
    }
}
