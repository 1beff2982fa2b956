/*
 * Adds the space view's own vector symbols to the shared symbol registry and works out the colours
 * its charts and labels use. The symbols go in on the first draw, under a set name that is then
 * passed with each draw. The colour functions keep no state: a palette entry is picked by index or
 * by name hash, a label colour by measuring what would be seen on the tile.
 */
#include "features/spacemap/SpaceMapGlyphs.h"

#include "design/symbols/OSymbolPen.h"
#include "design/symbols/OSymbolRegistry.h"
#include "design/symbols/OSymbolShapes.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OContrast.h"
#include "design/tokens/ODynColor.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

namespace ovra {

namespace {

using namespace symbolshape;

constexpr std::string_view kSpaceMapSet = "spacemap";

// The space view's own glyphs, drawn straight on the painter; the design set draws the rest.
OSymbolRegistry::Set spaceMapGlyphs() {
    OSymbolRegistry::Set set;
    set.emplace("circle.hexagongrid", OSymbolRegistry::direct([](OSymbolPen& k) {
                    QPainterPath path;
                    // Six dots of radius 2.2 sit 60 degrees apart on a circle of radius 6.5 around
                    // (12, 12); i = 1 lands at about (15.25, 17.63). Neighbours are 6.5 apart, as
                    // far as each is from the middle dot, so no dots touch.
                    for (int i = 0; i < 6; ++i) {
                        const double a = i * std::numbers::pi / 3;
                        path.addEllipse(QPointF(12 + 6.5 * std::cos(a), 12 + 6.5 * std::sin(a)), 2.2, 2.2);
                    }
                    path.addEllipse(QPointF(12, 12), 2.2, 2.2);
                    k.fill(path);
                }));
    set.emplace("square.grid.2x2", OSymbolRegistry::direct([](OSymbolPen& k) {
                    QPainterPath path;
                    for (int r = 0; r < 2; ++r)
                        for (int col = 0; col < 2; ++col)
                            path.addRoundedRect(QRectF(3.5 + col * 9.5, 3.5 + r * 9.5, 7.5, 7.5), 2, 2);
                    k.stroke(path, 1.8);
                }));
    set.emplace("internaldrive", OSymbolRegistry::direct([](OSymbolPen& k) {
                    k.stroke(rrect(2.5, 7, 19, 10, 2.5), 1.8);
                    k.fill(circle(17.5, 12, 1.3));
                }));
    set.emplace("chevron.compact.right", OSymbolRegistry::direct([](OSymbolPen& k) {
                    k.stroke(poly({{10, 6}, {15, 12}, {10, 18}}), 2.0);
                }));
    set.emplace("arrow.up.circle.fill", OSymbolRegistry::direct([](OSymbolPen& k) {
                    const QPainterPath disc = circle(12, 12, 10);
                    // The arrow is an open line with no area to cut out, so the stroker first
                    // turns it into a 2.4-wide outline. Subtracting that leaves a hole in the disc
                    // through which the background shows.
                    QPainterPath arrow = poly({{12, 17}, {12, 7.5}});
                    arrow.addPath(poly({{7.8, 11.2}, {12, 7}, {16.2, 11.2}}));
                    QPainterPathStroker stroker;
                    stroker.setWidth(2.4);
                    stroker.setCapStyle(Qt::RoundCap);
                    stroker.setJoinStyle(Qt::RoundJoin);
                    k.fill(disc.subtracted(stroker.createStroke(arrow)));
                }));
    set.emplace("chart.pie.fill", OSymbolRegistry::direct([](OSymbolPen& k) {
                    QPainterPath slice;
                    slice.moveTo(12, 12);
                    slice.arcTo(QRectF(2, 2, 20, 20), 90, -270);
                    slice.closeSubpath();
                    QPainterPath wedge;
                    wedge.moveTo(13.5, 10.5);
                    wedge.arcTo(QRectF(3.5, 0.5, 20, 20), 90, -90);
                    wedge.closeSubpath();
                    k.fill(slice);
                    k.fill(wedge);
                }));
    set.emplace("doc", OSymbolRegistry::direct([](OSymbolPen& k) {
                    QPainterPath path = poly({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}}, true);
                    // The fold ends where the cut corner does, at (14, 3) and (19, 8), so it meets
                    // the page outline.
                    path.addPath(poly({{14, 3}, {14, 8}, {19, 8}}));
                    k.stroke(path, 1.7);
                }));
    set.emplace("eye", OSymbolRegistry::direct([](OSymbolPen& k) {
                    k.stroke(eyeLid(11), 1.8);
                    k.fill(circle(12, 12, 3.2));
                }));
    set.emplace("hand.tap", OSymbolRegistry::direct([](OSymbolPen& k) {
                    QPainterPath finger;
                    finger.moveTo(10, 20.5);
                    finger.lineTo(7, 15.5);
                    finger.quadTo(6.2, 13.8, 7.8, 13.5);
                    finger.lineTo(10, 15);
                    finger.lineTo(10, 7.5);
                    finger.quadTo(11.25, 5.5, 12.5, 7.5);
                    finger.lineTo(12.5, 12);
                    finger.lineTo(17, 13);
                    finger.quadTo(19, 13.6, 18.5, 15.8);
                    finger.lineTo(17.5, 20.5);
                    k.stroke(finger, 1.6);
                    QPainterPath ring;
                    // arcTo() joins the current point to the arc with a line, so the path is first
                    // moved to the arc's start. The arc runs clockwise from 200 to -20 degrees,
                    // over the fingertip, and stays open below.
                    ring.arcMoveTo(QRectF(7, 1.5, 10.5, 10.5), 200);
                    ring.arcTo(QRectF(7, 1.5, 10.5, 10.5), 200, -220);
                    k.stroke(ring, 1.4);
                }));
    return set;
}

void registerSpaceMapGlyphs() {
    // The static's initialiser runs once, on the first call; the comma expression gives it a bool
    // to store.
    static const bool added = (OSymbolRegistry::shared().extend(kSpaceMapSet, spaceMapGlyphs()), true);
    (void)added;
}

} // namespace

void drawSpaceMapGlyph(QPainter& p, const QRectF& rect, std::string_view name, const QColor& color) {
    registerSpaceMapGlyphs();
    OSymbolRegistry::shared().draw(p, rect, name, color, kSpaceMapSet);
}

QColor sunburstColor(int index) {
    static constexpr std::uint32_t palette[8] = {0x6E86E0, 0x9A78D8, 0xC06BB8, 0xD772A2, 0x46B3AC, 0x5B9BD8, 0xE0965A, 0x7FB86B};
    // The remainder keeps the sign of a negative index, so 8 is added and the remainder taken
    // again: -3 gives 5 and 9 gives 1.
    return oHexColor(palette[((index % 8) + 8) % 8]);
}

QColor treemapColor(std::string_view name) {
    static constexpr std::uint32_t palette[8] = {0x7C97F2, 0xA790F0, 0xC79AE8, 0xE6A6CE, 0x86E6DC, 0x8FB0FF, 0xCBB0FF, 0xAEC2FF};
    // The hash is unsigned, so the remainder is from 0 to 7. Different names can share a colour,
    // and std::hash need not give the same value in another run, so the result must not be stored.
    return oHexColor(palette[std::hash<std::string_view>{}(name) % 8]);
}

double contrastRatio(const QColor& a, const QColor& b) { return OContrast::ratio(a, b); }

// Each channel is top * a + bottom * (1 - a): white at half alpha over black gives 0.5. The alpha
// of `bottom` is not read.
QColor composited(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    auto mix = [a](double t, double b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), bottom.redF())),
                            static_cast<float>(mix(top.greenF(), bottom.greenF())),
                            static_cast<float>(mix(top.blueF(), bottom.blueF())));
}

QColor treemapLabelColor(const QColor& tile, double opacity) {
    constexpr double minimumContrast = 4.5;
    QColor label(Qt::white);
    label.setAlphaF(static_cast<float>(opacity));
    // White is measured as it looks at this opacity: a faint label blends towards the tile and
    // loses contrast, so a lower opacity can move the choice to dark text.
    if (contrastRatio(composited(label, tile), tile) >= minimumContrast) return label;
    label = OColor::textPrimary.resolve(false); // the dark text colour, on any scheme
    label.setAlphaF(static_cast<float>(opacity));
    return label;
}

} // namespace ovra
