/*
 * Draws the small sample of a menu-bar style, a graphic beside the text "42%", and supplies the
 * style titles. Painting enters through paint, which hands over to the installed painter if there
 * is one and otherwise to the built-in drawing. The built-in drawing measures the text, lets
 * layout place the parts, then fills them from the fixed samples. The installed painter is the
 * only changeable state and is shared by all tiles; the geometry functions depend on their
 * arguments alone.
 */
#include "features/settings/SettingsStylePreview.h"

#include "design/symbols/OSymbol.h"
#include "design/tokens/OFont.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ovra::SettingsStylePreview {

namespace {

// A function-local static is created on first use, so setPainter works even during static
// initialisation elsewhere. It starts as an empty function, which paint takes to mean the built-in
// drawing.
StylePreviewPainter& installed() {
    static StylePreviewPainter painter;
    return painter;
}

// Rounds half up to a whole size of at least 1: the 9.5 of "iconValue" is drawn at 10, while
// PreviewLayout::textSize keeps 9.5.
QFont valueFont(double size) { return OFontToken{std::max(1.0, std::floor(size + 0.5)), QFont::DemiBold}.font(); }

// Agrees with pieFraction (0.42), so the pie and ring show the share the text names; change them
// together.
const QString kValue = QStringLiteral("42%");

// The rectangle is inset by half a unit so the 1-wide stroke stays inside `r`. Both alphas replace
// the alpha of `fg` instead of scaling it.
void drawChip(QPainter& p, const QRectF& r, const QColor& fg) {
    QColor fill = fg;
    fill.setAlphaF(0.09);
    QColor stroke = fg;
    stroke.setAlphaF(0.3);
    p.setPen(QPen(stroke, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
}

void builtIn(QPainter& p, const QRectF& rect, const StylePreviewRequest& req, const QColor& fg) {
    using G = PreviewLayout::Graphic;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double size = valueTextSize(req.style);
    const QFont font = valueFont(size);
    // Measured with the very font used for drawing, otherwise the group of graphic and text would
    // sit off centre.
    const PreviewLayout l = layout(req, rect, QFontMetricsF(font).horizontalAdvance(kValue));
    if (!l.chip.isEmpty()) drawChip(p, l.chip, fg);
    // Scales the foreground's own alpha, so a translucent foreground stays proportionally
    // translucent.
    const auto faded = [&fg](double opacity) {
        QColor c = fg;
        c.setAlphaF(static_cast<float>(fg.alphaF() * opacity));
        return c;
    };
    switch (l.graphic) {
    case G::none: break;
    case G::symbol: OSymbol::draw(p, l.box, req.icon, fg); break;
    case G::spark: {
        const auto pts = sparkPoints(sparkSample(), l.box);
        QPainterPath path;
        for (std::size_t i = 0; i < pts.size(); ++i) i == 0 ? path.moveTo(pts[i]) : path.lineTo(pts[i]);
        p.setPen(QPen(fg, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        break;
    }
    case G::histo: {
        const auto bars = histoBars(histoSample(), l.box);
        const auto& values = histoSample();
        p.setPen(Qt::NoPen);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            // Taller bars are also more opaque: 0.4 gives 0.64 and 0.9 gives 0.94. The shared
            // index is valid because histoBars returns one bar per value.
            p.setBrush(faded(0.4 + 0.6 * values[i]));
            p.drawRoundedRect(bars[i], 0.5, 0.5);
        }
        break;
    }
    case G::pie:
        // Back to front: the disc, the sector from twelve o'clock clockwise, the outline.
        p.setPen(Qt::NoPen);
        p.setBrush(faded(0.22));
        p.drawEllipse(l.box);
        p.setBrush(fg);
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. 90 * 16 is
        // therefore twelve o'clock, and the negative span runs clockwise: 0.42 * 5760 = 2419.2,
        // rounded to 2419.
        p.drawPie(l.box, 90 * 16, static_cast<int>(std::lround(-pieFraction * 360 * 16)));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(faded(0.5), 1));
        p.drawEllipse(l.box);
        break;
    case G::ring:
        // The track, then the arc from twelve o'clock clockwise, both centred on the outline.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(faded(0.38), 1.8));
        p.drawEllipse(l.box);
        p.setPen(QPen(fg, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(l.box, 90 * 16, static_cast<int>(std::lround(-pieFraction * 360 * 16)));
        break;
    }
    p.setPen(fg);
    p.setFont(font);
    p.drawText(l.text, Qt::AlignVCenter | Qt::AlignLeft, kValue);
    p.restore();
}

} // namespace

const std::vector<double>& sparkSample() {
    static const std::vector<double> s{0.3, 0.5, 0.34, 0.62, 0.42, 0.72, 0.5, 0.82};
    return s;
}

const std::vector<double>& histoSample() {
    static const std::vector<double> s{0.4, 0.7, 0.45, 0.9, 0.55, 0.8, 0.5};
    return s;
}

// The first point lies on the left edge and the last on the right, so n points span n - 1 steps:
// eight samples in a box 22 wide are about 3.14 apart. A single point goes to the left edge, which
// avoids dividing by zero. Values are not clamped, so one outside 0 to 1 leaves the box.
std::vector<QPointF> sparkPoints(const std::vector<double>& pts, const QRectF& box) {
    std::vector<QPointF> out;
    const auto n = pts.size();
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = n > 1 ? static_cast<double>(i) * box.width() / static_cast<double>(n - 1) : 0.0;
        out.emplace_back(box.left() + x, box.top() + (1.0 - pts[i]) * box.height());
    }
    return out;
}

std::vector<QRectF> histoBars(const std::vector<double>& bars, const QRectF& box) {
    constexpr double barW = 2, gap = 1.5;
    std::vector<QRectF> out;
    // Must come before the width is computed, because size() - 1 would wrap around for an empty
    // list.
    if (bars.empty()) return out;
    // The row may be wider than the box: the seven samples take 7 * 2 + 6 * 1.5 = 23, half a unit
    // past each side of a box 22 wide.
    const double rowW = static_cast<double>(bars.size()) * barW + static_cast<double>(bars.size() - 1) * gap;
    double x = box.center().x() - rowW / 2;
    for (const double v : bars) {
        // A minimum height of 2 keeps a bar visible even for a value of 0.
        const double h = std::max(v * box.height(), 2.0);
        out.emplace_back(x, box.bottom() - h, barW, h);
        x += barW + gap;
    }
    return out;
}

double fitScale(const QSizeF& content, const QSizeF& box) {
    // Written as negated comparisons so that NaN sizes are rejected along with zero and negative
    // ones.
    if (!(content.width() > 0) || !(content.height() > 0) || !(box.width() > 0) || !(box.height() > 0)) return 0;
    return std::min(box.height() / content.height(), box.width() / content.width());
}

double valueTextSize(std::string_view style) {
    if (style == "valueOnly") return 11;
    if (style == "iconValue") return 9.5;
    return 9;
}

// Treats graphic, gap and text as one group and centres it in `rect`. For a framed "graph" with
// text 20 wide, the lead is 22 + 2 * 2.5 = 27 and the total 27 + 2 + 20 = 49, so the group starts
// 24.5 left of centre. "valueOnly" and unknown styles have no graphic, leaving the text centred
// alone.
PreviewLayout layout(const StylePreviewRequest& req, const QRectF& rect, double textWidth) {
    using G = PreviewLayout::Graphic;
    constexpr double spacing = 2, chipPadH = 2.5, chipPadV = 1;
    const QSizeF graph(22, 12);
    PreviewLayout l;
    l.textSize = valueTextSize(req.style);
    QSizeF box;
    bool chipped = false;
    if (req.style == "iconValue") {
        l.graphic = G::symbol;
        box = {9.5, 9.5};
    } else if (req.style == "graph") {
        l.graphic = G::spark;
        box = graph;
        chipped = req.framed;
    } else if (req.style == "rich" && req.icon == "cpu") {
        l.graphic = G::histo;
        box = graph;
        chipped = req.framed;
    } else if (req.style == "rich") {
        l.graphic = G::pie;
        box = {12, 12};
    } else if (req.style == "ring") {
        l.graphic = G::ring;
        box = {12, 12};
    }
    const double leadW = l.graphic == G::none ? 0 : box.width() + (chipped ? 2 * chipPadH : 0);
    const double total = leadW + (leadW > 0 ? spacing : 0) + textWidth;
    const double x = rect.center().x() - total / 2;
    const double cy = rect.center().y();
    if (l.graphic != G::none) {
        l.box = QRectF(x + (chipped ? chipPadH : 0), cy - box.height() / 2, box.width(), box.height());
        if (chipped) l.chip = l.box.adjusted(-chipPadH, -chipPadV, chipPadH, chipPadV);
    }
    // Spans the full height of `rect`, so vertically centred text shares its middle line with the
    // graphic.
    l.text = QRectF(x + leadW + (leadW > 0 ? spacing : 0), rect.top(), textWidth, rect.height());
    return l;
}

const char* shortTitle(std::string_view style) {
    if (style == "iconValue") return "图标";
    if (style == "valueOnly") return "数值";
    if (style == "graph") return "迷你图";
    if (style == "rich") return "可视化";
    if (style == "ring") return "圆环";
    return "";
}

const char* longTitle(std::string_view style) {
    if (style == "iconValue") return "图标 + 数值";
    if (style == "valueOnly") return "仅数值";
    if (style == "graph") return "迷你图 + 数值";
    if (style == "rich") return "可视化 + 数值";
    if (style == "ring") return "圆环 + 数值";
    return "";
}

// Affects later paint calls only; tiles already on screen are not asked to repaint.
void setPainter(StylePreviewPainter painter) { installed() = std::move(painter); }

void paint(QPainter& p, const QRectF& rect, const StylePreviewRequest& request, const QColor& foreground) {
    // The request holds views of the style and icon names, so a custom painter that keeps them
    // beyond the call must copy them.
    if (const auto& custom = installed())
        custom(p, rect, request, foreground);
    else
        builtIn(p, rect, request, foreground);
}

} // namespace ovra::SettingsStylePreview
