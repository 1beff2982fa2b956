#include "features/spacemap/SunburstPaint.h"

#include "design/locale/Localization.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "features/spacemap/SpaceMapGlyphs.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ovra {

QString sunburstSizeText(std::int64_t bytes) { return QString::fromStdString(formattedBytes(bytes)); }
QString sunburstNameText(const DiskNode& n) { return oLoc(QString::fromStdString(n.name)); }
QString sunburstPercentText(long long value) { return QString::fromStdString(oLocF("%lld%", {value})); }

namespace {

// The outline of a ring segment; angles in degrees clockwise from 12 o'clock.
QPainterPath sectorPath(const QPointF& c, double inner, double outer, double start, double end) {
    QPainterPath path;
    if (!(end > start) || !(outer > inner)) return path;
    const QRectF o(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer);
    const QRectF i(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner);
    path.arcMoveTo(o, 90 - start);
    path.arcTo(o, 90 - start, -(end - start));
    path.arcTo(i, 90 - end, end - start);
    path.closeSubpath();
    return path;
}

QFont sized(const QFont& base, double px) {
    QFont f = base;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    return f;
}

} // namespace

SunburstCentreFigures sunburstCentreFigures(const QPointF& c, double h, const SunburstPaintState& s) {
    SunburstCentreFigures f;
    const DiskNode* shown = s.hovered ? s.hovered : s.node;
    if (s.backMode || !shown) return f;
    std::optional<long long> share;
    if (s.hovered && s.node && s.hovered != s.node && s.node->size > 0) share = sharePercent(s.hovered->size, s.node->size);
    f.shown = true;
    f.size = sunburstSizeText(shown->size);
    if (share) f.share = sunburstPercentText(*share);
    const double r = h - 3;
    if (!(r > 0)) return f;
    f.placed = true;
    const double inset = 0.1 * h;
    const double maxWidth = 2 * (r - inset);

    // Size: bold rounded digits, shrunk (down to 0.55) to fit the disc.
    double px = std::max(0.3 * h, 15.0);
    f.sizeFont = sized(OFontToken{px, QFont::Bold, OFontDesign::rounded, true}.font(), px);
    const double natural = QFontMetricsF(f.sizeFont).horizontalAdvance(f.size);
    if (natural > maxWidth && natural > 0) {
        px = std::max(px * 0.55, px * maxWidth / natural);
        f.sizeFont = sized(f.sizeFont, px);
    }
    f.shareFont = OFont::captionEmphasis.font();
    const QFontMetricsF sizeFm(f.sizeFont), nameFm(OFont::caption.font()), shareFm(f.shareFont);
    const double sizeH = sizeFm.height();
    const double nameH = nameFm.height();
    f.shareH = share ? shareFm.height() : 0;
    const double total = sizeH + 3 + nameH + (share ? 3 + f.shareH : 0);
    double y = c.y() - total / 2;
    f.sizeOrigin = QPointF(c.x() - sizeFm.horizontalAdvance(f.size) / 2, y + sizeFm.ascent());
    y += sizeH + 3;
    f.nameTop = y;
    y += nameH + 3;
    if (share) {
        const double w = 9 + 3 + shareFm.horizontalAdvance(f.share);
        f.shareTop = y;
        f.shareX = c.x() - w / 2;
        f.shareOrigin = QPointF(f.shareX + 12, y + (f.shareH - shareFm.height()) / 2 + shareFm.ascent());
    }
    return f;
}

// The two figures of `f` as `size` and `share` glyphs (a roll towards f's texts).
void drawSunburstCentreFigures(QPainter& p, const SunburstCentreFigures& f, const std::vector<RolledGlyph>& size,
                               const std::vector<RolledGlyph>& share, bool dark) {
    if (!f.shown || !f.placed) return;
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(f.sizeFont);
    p.setPen(OColor::textPrimary.resolve(dark));
    drawRolledGlyphs(p, size, f.size, f.sizeOrigin);
    if (f.share.isEmpty()) return;
    p.setFont(f.shareFont);
    p.setPen(OColor::brand().resolve(dark));
    drawRolledGlyphs(p, share, f.share, f.shareOrigin);
}

namespace {

// The disc and what it holds; the figures only when the state asks for them.
void drawCentre(QPainter& p, const QPointF& c, double h, const SunburstPaintState& s) {
    const double r = h - 3;
    if (!(r > 0)) return;
    p.setPen(QPen(OColor::hairline.resolve(s.dark), 1));
    p.setBrush(OColor::surface.opacity(s.backMode ? 0.9 : 0.5).resolve(s.dark));
    p.drawEllipse(c, r, r);

    const double inset = 0.1 * h;
    const QRectF box(c.x() - r + inset, c.y() - r + inset, 2 * (r - inset), 2 * (r - inset));
    const QColor brand = OColor::brand().resolve(s.dark);
    if (s.backMode) {
        const double glyph = std::max(0.3 * h, 18.0);
        const QFont f = OFont::captionEmphasis.font();
        const QFontMetricsF fm(f);
        const double total = glyph + 3 + fm.height();
        double y = c.y() - total / 2;
        drawSpaceMapGlyph(p, QRectF(c.x() - glyph / 2, y, glyph, glyph), "arrow.up.circle.fill", brand);
        y += glyph + 3;
        p.setFont(f);
        p.setPen(brand);
        p.drawText(QRectF(box.left(), y, box.width(), fm.height()), Qt::AlignCenter, oLoc(QStringLiteral("返回上一级")));
        return;
    }
    const DiskNode* shown = s.hovered ? s.hovered : s.node;
    if (!shown) return;
    const SunburstCentreFigures f = sunburstCentreFigures(c, h, s);
    const QFont nameFont = OFont::caption.font();
    const double nameH = QFontMetricsF(nameFont).height();
    p.setFont(nameFont);
    p.setPen(OColor::textSecondary.resolve(s.dark));
    const double nameWidth = std::min(1.6 * h, box.width());
    p.drawText(QRectF(c.x() - nameWidth / 2, f.nameTop, nameWidth, nameH), Qt::AlignCenter,
               QFontMetricsF(nameFont).elidedText(sunburstNameText(*shown), Qt::ElideMiddle, nameWidth));
    if (!f.share.isEmpty())
        drawSpaceMapGlyph(p, QRectF(f.shareX, f.shareTop + (f.shareH - 9) / 2, 9, 9), "chart.pie.fill", brand);
    if (s.figures) drawSunburstCentreFigures(p, f, digitRoll(f.size, f.size, 1), digitRoll(f.share, f.share, 1), s.dark);
}

// Paints through `draw` into a transparent layer covering `area` (logical coordinates of `p`)
// in Source mode, then puts the layer onto `p` in one blit. The raster engine fills
// translucent SourceOver spans by handing every batch of about a hundred spans to its thread
// pool and waiting; for the rings that hand-off, not the filling, took most of the paint.
// Source spans are filled in line. On a transparent layer Source gives what SourceOver gives
// as long as what `draw` paints does not overlap, or overlaps only where the earlier shape
// covers fully and the later colour already accounts for it.
template <class Draw>
void paintInLayer(QPainter& p, const QRectF& area, Draw draw) {
    const QTransform toDevice = p.deviceTransform();
    const QRect pixels = toDevice.mapRect(area).toAlignedRect();
    if (pixels.isEmpty()) return;
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setCompositionMode(QPainter::CompositionMode_Source);
        lp.setTransform(toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
        draw(lp);
    }
    // Back in the target's device pixels; the painter still scales by the device's pixel ratio.
    const qreal dpr = p.device() ? p.device()->devicePixelRatio() : 1.0;
    layer.setDevicePixelRatio(dpr);
    p.save();
    p.resetTransform();
    p.drawImage(QPointF(pixels.topLeft()) / dpr, layer);
    p.restore();
}

} // namespace

void paintSunburst(QPainter& p, const QRectF& square, const std::vector<SunburstArc>& arcs, const SunburstPaintState& s) {
    const RingGeometry g{square.width(), 4};
    const QPointF c = square.center();
    p.setRenderHint(QPainter::Antialiasing);
    // Segments never overlap (gaps between them and between the rings).
    int hoveredArc = -1;
    paintInLayer(p, square, [&](QPainter& lp) {
        lp.setPen(Qt::NoPen);
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            const auto& a = arcs[i];
            const bool isHovered = s.hovered && a.node == s.hovered;
            if (isHovered) {
                hoveredArc = static_cast<int>(i);
                continue; // drawn last, above its neighbours, with its glow
            }
            const bool dimmed = s.hovered && !isRelatedNode(*a.node, s.hovered);
            QColor color = sunburstColor(a.colorIndex);
            color.setAlphaF(static_cast<float>(ringOpacity(a.depth) * (dimmed ? 0.35 : 1.0)));
            const double start = a.start + 0.25, end = a.end - 0.25;
            if (!(end > start)) continue;
            lp.setBrush(color);
            lp.drawPath(sectorPath(c, g.inner(a.depth), g.outer(a.depth), start, end));
        }
    });
    if (hoveredArc >= 0) {
        const auto& a = arcs[static_cast<std::size_t>(hoveredArc)];
        const QColor base = sunburstColor(a.colorIndex);
        const QPainterPath path =
            sectorPath(c, g.inner(a.depth), g.outer(a.depth), a.start + 0.25, std::max(a.start + 0.25, a.end - 0.25));
        // Glow: soft strokes of the segment's colour around it, each narrower one over the
        // wider: 18, 12 and 6 px at 0.099, 0.198 and 0.297 opacity. The strokes nest (one
        // outline, one colour), so in the layer each is drawn with the opacity of the stack
        // up to it, which is what drawing them over each other gives.
        paintInLayer(p, path.boundingRect().adjusted(-10, -10, 10, 10), [&](QPainter& lp) {
            lp.setBrush(Qt::NoBrush);
            double clear = 1; // the part the strokes so far let through
            for (int k = 3; k >= 1; --k) {
                clear *= 1 - 0.55 * 0.18 * (4 - k);
                QColor glow = base;
                glow.setAlphaF(static_cast<float>(1 - clear));
                lp.setPen(QPen(glow, 6.0 * k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                lp.drawPath(path);
            }
        });
        p.setPen(Qt::NoPen);
        p.setBrush(base);
        p.drawPath(path);
        QPen outline(QColor(255, 255, 255, static_cast<int>(0.9 * 255)), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        outline.setMiterLimit(10);
        p.setPen(outline);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    drawCentre(p, c, g.hole(), s);
}

} // namespace ovra
