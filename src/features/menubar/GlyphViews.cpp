/*
 * Turns a glyph's style and values into a flat list of positioned parts, then paints that list.
 * Each layout() builds small items, combines them with row(), column() and chipped(), and passes
 * them to frame(), which sets the common height; the combining helpers move the parts so that
 * every rectangle ends up relative to the whole glyph. paintGlyph walks the parts in list order,
 * which is why a chip has to come before the graph it holds. Text is measured and painted with the
 * same large font scaled down, so the measured width fits what is drawn.
 */
#include "features/menubar/GlyphViews.h"

#include "design/paint/OPaint.h"
#include "design/tokens/OFont.h"
#include "features/menubar/GlyphSymbols.h"
#include "features/menubar/MiniGraphs.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <optional>

namespace ovra {

namespace {

using Kind = GlyphPart::Kind;
// The size at which fonts are made for both measuring and painting; the real size is reached by
// scaling by size / 100.
constexpr double kFontScale = 100;

// One item of a horizontal stack: its size and its parts relative to its own top left.
struct Item {
    // Combining helpers copy the parts and shift the copies, so the source items stay as they were
    // and the rectangles always match the new item's origin.
    QSizeF size;
    std::vector<GlyphPart> parts;
};

Item symbolItem(const std::string& name, double fontSize) {
    const double side = GlyphMetrics::symbolSide(fontSize);
    GlyphPart part{.kind = Kind::symbol, .rect = QRectF(0, 0, side, side), .symbol = name};
    return {{side, side}, {part}};
}

Item textItem(const QString& text, double size, QFont::Weight weight = QFont::DemiBold, bool rounded = true) {
    const double w = GlyphMetrics::textWidth(text, size, weight, rounded);
    // The line box is 1.2 times the font size, so size 10 gives a height of 12; the text is
    // centred vertically in it when painted.
    const double h = size * 1.2;
    GlyphPart part{
        .kind = Kind::text, .rect = QRectF(0, 0, w, h), .text = text, .fontSize = size, .weight = weight, .rounded = rounded};
    return {{w, h}, {part}};
}

// `values` serves the sparkline and histogram, `fraction` the pie and ring; the one that does not
// apply keeps its default.
Item graphItem(Kind kind, double w, double h, std::vector<double> values = {}, double fraction = 0) {
    GlyphPart part{.kind = kind, .rect = QRectF(0, 0, w, h), .values = std::move(values), .fraction = fraction};
    return {{w, h}, {part}};
}

// The chip: the graph padded flush (1 left and right, 1.5 on top), a rounded box behind it.
Item chipped(Item graph, bool on) {
    // Without a chip the graph also goes without the padding, so the border setting changes the
    // glyph's width.
    if (!on) return graph;
    const QSizeF size(graph.size.width() + 2 * GlyphMetrics::chipSide, graph.size.height() + GlyphMetrics::chipTop);
    // The box is put first in the list so that it is filled beneath the graph and its clip is
    // ready when the graph is painted.
    Item out{size, {GlyphPart{.kind = Kind::chip, .rect = QRectF(QPointF(0, 0), size)}}};
    for (auto part : graph.parts) {
        part.rect.translate(GlyphMetrics::chipSide, GlyphMetrics::chipTop);
        out.parts.push_back(std::move(part));
    }
    return out;
}

// Two items stacked, trailing-aligned, spacing 0.
Item column(const Item& top, const Item& bottom) {
    const double w = std::max(top.size.width(), bottom.size.width());
    Item out{{w, top.size.height() + bottom.size.height()}, {}};
    for (auto part : top.parts) {
        // The narrower item moves right by the difference: with widths 30 and 22, the one of 22
        // shifts by 8.
        part.rect.translate(w - top.size.width(), 0);
        out.parts.push_back(std::move(part));
    }
    for (auto part : bottom.parts) {
        part.rect.translate(w - bottom.size.width(), top.size.height());
        out.parts.push_back(std::move(part));
    }
    return out;
}

// Items left to right, centred vertically, with the given spacing, in a frame of `height`
// (none: the tallest item's).
Item row(const std::vector<Item>& items, double spacing, std::optional<double> height) {
    double w = 0, tallest = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Spacing is counted only between items, not before the first; the x step below also adds
        // it after the last, where it no longer matters.
        w += items[i].size.width() + (i ? spacing : 0);
        tallest = std::max(tallest, items[i].size.height());
    }
    const double h = height.value_or(tallest);
    Item out{{w, h}, {}};
    double x = 0;
    for (const auto& item : items) {
        // An item 12 high in a frame of 22 starts at y 5. One taller than the frame gets a
        // negative y and sticks out equally above and below.
        const double y = (h - item.size.height()) / 2;
        for (auto part : item.parts) {
            part.rect.translate(x, y);
            out.parts.push_back(std::move(part));
        }
        x += item.size.width() + spacing;
    }
    return out;
}

GlyphLayout frame(const std::vector<Item>& items) {
    auto item = row(items, GlyphMetrics::spacing, GlyphMetrics::height);
    return {item.size, std::move(item.parts)};
}

Item rateRow(const std::string& arrow, const QString& text) {
    // No fixed height here: the row is as tall as its tallest item, so two of them stack closely
    // in NetGlyph's column.
    return row({symbolItem(arrow, GlyphMetrics::arrowSize), textItem(text, GlyphMetrics::rateSize)}, 1.5, std::nullopt);
}

} // namespace

// The font comes back at kFontScale whatever `size` is, so callers have to scale by size /
// kFontScale themselves, as textWidth and paintGlyph do.
QFont GlyphMetrics::font(double size, QFont::Weight weight, bool rounded) {
    (void)size;
    QFont f = OFontToken{kFontScale, weight, rounded ? OFontDesign::rounded : OFontDesign::standard, rounded}.font();
    return f;
}

double GlyphMetrics::textWidth(const QString& text, double size, QFont::Weight weight, bool rounded) {
    const QFontMetricsF fm(font(size, weight, rounded));
    // An advance of 250 at size 100 becomes 27.5 at size 11.
    return fm.horizontalAdvance(text) * size / kFontScale;
}

GlyphLayout MetricGlyph::layout() const {
    std::vector<Item> items;
    switch (style) {
    case MenuBarStyle::valueOnly: break;
    case MenuBarStyle::graph:
        // A line needs two points. With fewer, the graph style falls through to the symbol, so the
        // glyph still has something beside its value.
        if (history.size() >= 2) {
            items.push_back(chipped(graphItem(Kind::sparkline, MiniSparkline::width, MiniSparkline::height, history), border));
            break;
        }
        [[fallthrough]];
    case MenuBarStyle::iconValue:
    case MenuBarStyle::rich:
    case MenuBarStyle::ring: items.push_back(symbolItem(glyph, GlyphMetrics::symbolSize)); break;
    }
    items.push_back(textItem(value, GlyphMetrics::valueSize));
    return frame(items);
}

GlyphLayout NetGlyph::layout() const {
    std::vector<Item> items;
    if (style == MenuBarStyle::graph && history.size() >= 2)
        items.push_back(chipped(graphItem(Kind::sparkline, MiniSparkline::width, MiniSparkline::height, history), border));
    // The rates are shown in every style; only the sparkline before them depends on the style and
    // on having two points.
    items.push_back(column(rateRow("arrow.up", up), rateRow("arrow.down", down)));
    return frame(items);
}

GlyphLayout RichGlyph::layout() const {
    Item graphic;
    // Only the histogram gets the chip; the border setting has no effect on the pie or the ring.
    // The last branch takes the ring for granted, and std::get throws if the variant holds
    // anything else.
    if (const auto* h = std::get_if<Histogram>(&viz))
        graphic = chipped(graphItem(Kind::histogram, MiniHistogram::width, MiniHistogram::height, h->values), border);
    else if (const auto* pie = std::get_if<Pie>(&viz))
        graphic = graphItem(Kind::pie, MiniPieGlyph::width, MiniPieGlyph::height, {}, pie->fraction);
    else
        graphic = graphItem(Kind::ring, MiniRingGlyph::width, MiniRingGlyph::height, {}, std::get<RingViz>(viz).fraction);
    return frame({graphic, textItem(value, GlyphMetrics::richValueSize)});
}

GlyphLayout GlyphOnly::layout() const { return frame({symbolItem(glyph, size)}); }

// Paints in two passes: the parts in order, then the chip borders on top, so that a graph cannot
// cover the border. The painter's state is saved around the whole and around each part, so clips,
// scales and fonts do not leak into the next part or back to the caller.
void paintGlyph(QPainter& p, const GlyphLayout& layout, const GlyphChip& chip, bool dark) {
    const QColor fg = chip.fg.resolve(dark);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    std::optional<QPainterPath> clip; // graphs inside a chip stay within its rounded box
    for (const auto& part : layout.parts) {
        // Decided by the part's centre, so text beside the chip is left unclipped while a graph
        // inside is cut to the rounded corners.
        const bool inChip = clip && clip->boundingRect().contains(part.rect.center());
        p.save();
        if (inChip) p.setClipPath(*clip);
        switch (part.kind) {
        case Kind::chip: {
            const auto box = OPaint::continuousRect(part.rect, GlyphMetrics::chipRadius);
            p.fillPath(box, chip.fill.resolve(dark));
            clip = box;
            break;
        }
        case Kind::symbol: GlyphSymbols::draw(p, part.rect, part.symbol, fg); break;
        case Kind::text: {
            p.translate(part.rect.topLeft());
            p.scale(part.fontSize / kFontScale, part.fontSize / kFontScale);
            p.setFont(GlyphMetrics::font(part.fontSize, part.weight, part.rounded));
            p.setPen(fg);
            // The box is enlarged by the inverse of the scale: a 30 x 12 rectangle at size 10
            // becomes 300 x 120, which the scale of 0.1 brings back to 30 x 12.
            const QRectF box(0, 0, part.rect.width() * kFontScale / part.fontSize,
                             part.rect.height() * kFontScale / part.fontSize);
            p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, part.text);
            break;
        }
        case Kind::sparkline: MiniSparkline::paint(p, part.rect, part.values, fg); break;
        case Kind::histogram: MiniHistogram::paint(p, part.rect, part.values, fg); break;
        case Kind::pie:
        case Kind::ring: {
            // Drawn at its own size, scaled when a square cell gives it less room.
            const QSizeF natural = part.kind == Kind::pie ? QSizeF(MiniPieGlyph::width, MiniPieGlyph::height)
                                                          : QSizeF(MiniRingGlyph::width, MiniRingGlyph::height);
            p.translate(part.rect.topLeft());
            // Width and height are scaled separately, so a rectangle of other proportions
            // stretches the picture.
            p.scale(part.rect.width() / natural.width(), part.rect.height() / natural.height());
            const QRectF own(QPointF(0, 0), natural);
            if (part.kind == Kind::pie)
                MiniPieGlyph::paint(p, own, part.fraction, fg);
            else
                MiniRingGlyph::paint(p, own, part.fraction, fg);
            break;
        }
        }
        p.restore();
    }
    // The chip's border goes over its content, inside the edge.
    for (const auto& part : layout.parts) {
        if (part.kind != Kind::chip) continue;
        // A pen of width 1 centred half a unit in covers just the outermost unit inside the edge.
        // The radius shrinks by the same half so the corners stay parallel to the box.
        const QRectF inner = part.rect.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(chip.stroke.resolve(dark), 1));
        p.drawPath(OPaint::continuousRect(inner, GlyphMetrics::chipRadius - 0.5));
    }
    p.restore();
}

} // namespace ovra
