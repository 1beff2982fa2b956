/*
 * Turns a request holding one metric's readings into a small tray image, in two shapes. For the
 * wide shape, make() picks a layout with view() and colours with chipFor(), and rasterize() paints
 * them. For the square shape, square() paints the layout that squareView() builds part by part,
 * with the same colours and value text. An uncoloured result is flagged as a template, meaning
 * only its alpha matters until tinted() gives it a colour. Nothing is kept between calls, so a
 * glyph depends on its request alone.
 */
#include "features/menubar/MenuBarGlyph.h"

#include "design/paint/OFinite.h"
#include "design/tokens/OColor.h"
#include "features/menubar/MenuBarTexts.h"
#include "features/menubar/MiniGraphs.h"
#include "infrastructure/monitoring/SystemSnapshot.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {

using Kind = GlyphPart::Kind;
// Both values are the same, so a template glyph comes out alike whatever `dark` says.
constexpr ODynColor kBlack{0x000000, 0x000000};

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The switch has no default; a value outside the enum ends in the empty list, which chip() turns
// into textPrimary.
ODynColors tintOf(const GlyphRequest& r) {
    switch (r.metric) {
    case GlyphMetric::cpu: return OColor::metricCPU();
    case GlyphMetric::memory: return OColor::metricMemory();
    case GlyphMetric::gpu: return OColor::metricGPU();
    case GlyphMetric::disk: return OColor::metricDisk();
    case GlyphMetric::network: return OColor::metricNetwork();
    case GlyphMetric::temperature: return MenuBarGlyph::tempTint(r.celsius);
    case GlyphMetric::combined: return {OColor::textPrimary};
    }
    return {};
}

const char* symbolOf(GlyphMetric m) {
    switch (m) {
    case GlyphMetric::cpu: return "cpu";
    case GlyphMetric::memory: return "memorychip";
    case GlyphMetric::gpu: return "cpu.fill";
    case GlyphMetric::disk: return "internaldrive";
    case GlyphMetric::temperature: return "thermometer.medium";
    case GlyphMetric::network: return "network";
    case GlyphMetric::combined: return "gauge.with.dots.needle.50percent";
    }
    return "";
}

// Fits one line of text to a box and centres it there. The size follows the width only: the part's
// height is 1.2 times the font size, whatever the box's height.
GlyphPart textPart(const QString& text, const QRectF& box, double maxSize, double minSize = 6) {
    // The largest size up to maxSize whose text fits the box's width.
    double size = maxSize;
    // Measured at size 100 and divided by it, this is the width per unit of font size, so one
    // measurement is enough to solve for the size.
    const double w = GlyphMetrics::textWidth(text, 100, QFont::DemiBold, true) / 100;
    // With w = 2 and a box 18 wide the size is 9. With w = 4 it would be 4.5, is held at a minimum
    // of 6, and the text then spills 3 points over either side of the box. Empty text has no width
    // to divide by and keeps maxSize.
    if (w > 0) size = std::clamp(box.width() / w, minSize, maxSize);
    const double tw = w * size, th = size * 1.2;
    const QRectF rect(box.center().x() - tw / 2, box.center().y() - th / 2, tw, th);
    return {.kind = Kind::text, .rect = rect, .text = text, .fontSize = size, .weight = QFont::DemiBold, .rounded = true};
}

QRectF centredSquare(const QRectF& box, double side) {
    return {box.center().x() - side / 2, box.center().y() - side / 2, side, side};
}

} // namespace

QSizeF GlyphImage::pointSize() const {
    const double r = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1;
    return {image.width() / r, image.height() / r};
}

// Reads nothing but alpha, so whatever colour the template was painted in is lost. The result is
// no longer a template, and tinting it again returns it unchanged.
GlyphImage GlyphImage::tinted(const QColor& foreground) const {
    if (!isTemplate || image.isNull()) return *this;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int fr = foreground.red(), fgc = foreground.green(), fb = foreground.blue();
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int a = qAlpha(line[x]);
            // The format is premultiplied, so channels must be scaled by alpha and may not exceed
            // it: red 200 at alpha 128 is stored as 100.
            line[x] = qRgba(fr * a / 255, fgc * a / 255, fb * a / 255, a);
        }
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    return {out, false};
}

// `radius` counts image pixels, not points. The image does not grow, so a rim that would pass its
// edge is cut off there. The work per pixel rises with the square of the radius.
GlyphImage GlyphImage::haloed(const QColor& halo, int radius) const {
    if (image.isNull() || radius <= 0) return *this;
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width(), h = src.height();
    // The rim's coverage: the strongest coverage within the radius (a round neighbourhood).
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const int hr = halo.red(), hg = halo.green(), hb = halo.blue();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int a = 0;
            // Full coverage cannot be exceeded, so no further rows are searched once it is found.
            for (int dy = -radius; dy <= radius && a < 255; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    // The extra `radius` in the limit rounds the shape out. Radius 1 gives a limit
                    // of 2, which keeps the diagonal neighbours; radius 2 gives 6, which keeps (2,
                    // 1) at 5 and drops the corner (2, 2) at 8.
                    if (dx * dx + dy * dy > radius * radius + radius || sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    a = std::max(a, qAlpha(reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx]));
                }
            line[x] = qRgba(hr * a / 255, hg * a / 255, hb * a / 255, a);
        }
    }
    // The glyph over its rim (premultiplied "over").
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* top = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int ta = qAlpha(top[x]), keep = 255 - ta;
            const QRgb b = line[x];
            // A glyph pixel of alpha 128 over a full rim keeps 127/255 of the rim and ends at 128
            // + 127 = 255. The sum cannot pass 255, as the rim adds at most `keep`.
            line[x] = qRgba(qRed(top[x]) + qRed(b) * keep / 255, qGreen(top[x]) + qGreen(b) * keep / 255,
                            qBlue(top[x]) + qBlue(b) * keep / 255, ta + qAlpha(b) * keep / 255);
        }
    }
    // `out` was created with a ratio of 1; without this the haloed glyph would measure twice its
    // size in points at a ratio of 2.
    out.setDevicePixelRatio(image.devicePixelRatio());
    // A haloed template stays a template, and tinted() would then paint rim and glyph in one
    // colour. Tint first, then add the halo, to keep the two apart.
    return {out, isTemplate};
}

// Takes only the first colour of the tint and derives the two fainter ones from it by opacity.
// Without colour the tint is ignored.
GlyphChip MenuBarGlyph::chip(bool colored, const ODynColors& tint) {
    if (colored) {
        const ODynColor fg = tint.isEmpty() ? OColor::textPrimary : tint.front();
        return {fg, fg.opacity(0.42), fg.opacity(0.08)};
    }
    return {kBlack, kBlack.opacity(0.36), kBlack.opacity(0.07)};
}

ODynColors MenuBarGlyph::tempTint(std::optional<double> celsius) {
    // NaN needs its own test: it fails the comparisons below and would come out as the success
    // colours. Zero and less count as no reading.
    if (!celsius || std::isnan(*celsius) || *celsius <= 0) return {OColor::textSecondary, OColor::textSecondary};
    // The higher limit is tested first, since 80 also passes the test for 65. So 64.9 is success,
    // 65 warning and 80 danger.
    if (*celsius >= 80) return {OColor::danger, OColor::accentPink};
    if (*celsius >= 65) return {OColor::warning, OColor::accentPink};
    return {OColor::success, OColor::accentTeal};
}

GlyphChip MenuBarGlyph::chipFor(const GlyphRequest& r) {
    // Decided before `available` is looked at, so the combined glyph is never dimmed.
    if (r.metric == GlyphMetric::combined)
        return r.colored ? GlyphChip{OColor::textPrimary, OColor::textPrimary, OColor::textPrimary}
                         : GlyphChip{kBlack, kBlack, kBlack};
    if (!r.available) return chip(r.colored, {OColor::textTertiary});
    return chip(r.colored, tintOf(r));
}

QString MenuBarGlyph::valueText(const GlyphRequest& r) {
    if (!r.available && r.metric != GlyphMetric::combined) return QStringLiteral("—");
    switch (r.metric) {
    case GlyphMetric::network:
        // Both rates go into one arg() call, which replaces the places in a single pass and never
        // searches inserted text for markers.
        return QStringLiteral("↑ %1  ↓ %2").arg(qs(MenuBarTexts::compactRate(r.up)), qs(MenuBarTexts::compactRate(r.down)));
    case GlyphMetric::temperature: return qs(MenuBarTexts::glyphDegrees(r.celsius));
    case GlyphMetric::combined: return {};
    // A given percentage wins over `fraction`, so a figure rounded by another rule is shown as it
    // was counted.
    default: return r.percent ? QString::number(*r.percent) + QLatin1Char('%') : qs(usagePercentText(r.fraction));
    }
}

// Chooses the layout by metric first and style second, as not all styles apply to all metrics.
GlyphLayout MenuBarGlyph::view(const GlyphRequest& r) {
    const QString value = valueText(r);
    const std::string symbol = symbolOf(r.metric);
    switch (r.metric) {
    case GlyphMetric::cpu:
    case GlyphMetric::memory:
        if (r.style == MenuBarStyle::ring) return RichGlyph{RichGlyph::RingViz{r.fraction}, value, r.border}.layout();
        if (r.style == MenuBarStyle::rich) {
            if (r.metric == GlyphMetric::cpu) return RichGlyph{RichGlyph::Histogram{r.history}, value, r.border}.layout();
            return RichGlyph{RichGlyph::Pie{r.fraction}, value, r.border}.layout();
        }
        return MetricGlyph{symbol, value, r.history, r.style, r.border}.layout();
    case GlyphMetric::gpu:
    case GlyphMetric::disk: {
        // Without a source there is nothing to graph, so styles other than valueOnly fall back to
        // symbol and dash, and the history is dropped.
        if (!r.available)
            return MetricGlyph{symbol,
                               value,
                               {},
                               r.style == MenuBarStyle::valueOnly ? MenuBarStyle::valueOnly : MenuBarStyle::iconValue,
                               r.border}
                .layout();
        if (r.style == MenuBarStyle::rich) return RichGlyph{RichGlyph::Pie{r.fraction}, value, r.border}.layout();
        // Disk is passed no history, whatever the request carries.
        const auto history = r.metric == GlyphMetric::disk ? std::vector<double>{} : r.history;
        return MetricGlyph{symbol, value, history, r.style, r.border}.layout();
    }
    case GlyphMetric::network:
        return NetGlyph{qs(MenuBarTexts::compactRate(r.up)), qs(MenuBarTexts::compactRate(r.down)), r.history, r.style, r.border}
            .layout();
    case GlyphMetric::temperature:
        return MetricGlyph{
            symbol, value, {}, r.style == MenuBarStyle::valueOnly ? MenuBarStyle::valueOnly : MenuBarStyle::iconValue, false}
            .layout();
    case GlyphMetric::combined: return GlyphOnly{symbol, 14}.layout();
    }
    return {};
}

GlyphImage MenuBarGlyph::rasterize(const GlyphLayout& layout, const GlyphChip& chip, bool colored, bool dark) {
    // Rounds up so that a part pixel is not cut off: 20.3 points become 40.6 and then 41 pixels.
    // The small subtraction keeps floating-point noise from turning an exact 36 into 37.
    const int w = static_cast<int>(std::ceil(layout.size.width() * scale - 1e-9));
    const int h = static_cast<int>(std::ceil(layout.size.height() * scale - 1e-9));
    if (w <= 0 || h <= 0) return {QImage(), !colored};
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage's pixels are uninitialised, and the glyph leaves parts of them unpainted.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is copied into the result.
        QPainter p(&image);
        paintGlyph(p, layout, chip, dark);
    }
    return {image, !colored};
}

GlyphImage MenuBarGlyph::make(const GlyphRequest& r) { return rasterize(view(r), chipFor(r), r.colored, r.dark); }

GlyphImage MenuBarGlyph::combined(bool colored, bool dark) {
    return make({.metric = GlyphMetric::combined, .colored = colored, .dark = dark});
}

// Lays out a cell of 22 by 22 points. Combined and network return early with layouts of their own;
// the others get the value alone or a graphic above it. `border` plays no part here.
GlyphLayout MenuBarGlyph::squareView(const GlyphRequest& r) {
    const double s = squareSide;
    GlyphLayout out{{s, s}, {}};
    const QRectF cell(0, 0, s, s);
    if (r.metric == GlyphMetric::combined) {
        out.parts.push_back({.kind = Kind::symbol, .rect = centredSquare(cell, s - 2), .symbol = symbolOf(r.metric)});
        return out;
    }
    if (r.metric == GlyphMetric::network) {
        // Up above down, each rate after its arrow, as in the wide glyph's rows.
        const auto row = [&](const char* arrow, double rate, double y) {
            const QRectF box(squareInset, y, s - 2 * squareInset, s / 2);
            out.parts.push_back(
                {.kind = Kind::symbol, .rect = QRectF(box.left(), box.center().y() - 2.75, 5.5, 5.5), .symbol = arrow});
            // The arrow takes 5.5 points and a gap of 1, which leaves 11.5 of the 18 for the rate;
            // hence the lower minimum size of 4.
            out.parts.push_back(textPart(qs(MenuBarTexts::compactRate(rate)), box.adjusted(5.5 + 1, 0, 0, 0), 9, 4));
        };
        row("tray.arrow.up", r.up, 0);
        row("tray.arrow.down", r.down, s / 2);
        return out;
    }
    const QString value = valueText(r);
    // Cells stand side by side without a gap: the inset keeps two items' values apart.
    const QRectF inner = cell.adjusted(squareInset, 0, -squareInset, 0);
    if (r.style == MenuBarStyle::valueOnly) {
        out.parts.push_back(textPart(value, inner, 12));
        return out;
    }
    // The graphic gets the upper 12 points over the full width, the value the lower 10 within the
    // insets.
    const QRectF top(0, 0, s, 12), bottom(squareInset, 12, s - 2 * squareInset, s - 12);
    // Temperature has no fraction to draw, and an unavailable metric has no reading: both show the
    // symbol in any style that gets this far.
    const bool fractionGraph = r.metric != GlyphMetric::temperature && r.available;
    const auto symbol = [&] {
        out.parts.push_back({.kind = Kind::symbol, .rect = centredSquare(top, 12), .symbol = symbolOf(r.metric)});
    };
    if (!fractionGraph || r.style == MenuBarStyle::iconValue) {
        symbol();
    } else if (r.style == MenuBarStyle::graph) {
        // A line needs two points, so a history that has just begun shows the symbol instead.
        if (r.history.size() >= 2 && r.metric != GlyphMetric::disk)
            out.parts.push_back({.kind = Kind::sparkline, .rect = top.adjusted(1, 1, -1, 0), .values = r.history});
        else
            symbol();
    } else if (r.style == MenuBarStyle::ring && (r.metric == GlyphMetric::cpu || r.metric == GlyphMetric::memory)) {
        out.parts.push_back({.kind = Kind::ring, .rect = centredSquare(top, 11.5), .fraction = r.fraction});
    } else if (r.style == MenuBarStyle::rich && r.metric == GlyphMetric::cpu) {
        // Seven bars fill the cell's width.
        const auto first = r.history.size() > 7 ? r.history.end() - 7 : r.history.begin();
        // Takes the newest values from the end: of ten, those at indexes 3 to 9. A shorter history
        // is passed whole, even when empty.
        out.parts.push_back({.kind = Kind::histogram, .rect = top.adjusted(0, 1, 0, 0), .values = {first, r.history.end()}});
    } else if (r.style == MenuBarStyle::rich) {
        out.parts.push_back({.kind = Kind::pie, .rect = centredSquare(top, 11.5), .fraction = r.fraction});
    } else {
        // Reached by the ring style for gpu and disk, which have no ring.
        symbol();
    }
    out.parts.push_back(textPart(value, bottom, 10));
    return out;
}

GlyphImage MenuBarGlyph::square(const GlyphRequest& r, int pixels) {
    if (pixels <= 0) return {QImage(), !r.colored};
    // Derived from the pixels asked for, so the cell measures 22 points at any size: 44 pixels
    // give 2, 33 give 1.5. It must be set before painting, because the layout is in points.
    const double ratio = pixels / squareSide;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        paintGlyph(p, squareView(r), chipFor(r), r.dark);
    }
    return {image, !r.colored};
}

} // namespace ovra
