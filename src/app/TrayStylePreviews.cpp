/*
 * Paints one settings tile by building a glyph request from the tile's style and icon, laying it
 * out with the tray's glyph code and scaling the result into the tile. install() hands paint() to
 * the settings page, which calls it through its hook.
 */
#include "app/TrayStylePreviews.h"

#include "features/menubar/GlyphViews.h"
#include "features/menubar/MenuBarGlyph.h"
#include "features/menubar/MenuBarStyle.h"

#include <QColor>
#include <QPainter>

#include <algorithm>

namespace ovra {

namespace {

// The tile's metric symbol names the glyph it previews.
GlyphMetric metricOf(std::string_view icon) {
    if (icon == "memorychip") return GlyphMetric::memory;
    if (icon == "cpu.fill") return GlyphMetric::gpu;
    if (icon == "internaldrive") return GlyphMetric::disk;
    if (icon == "thermometer.medium") return GlyphMetric::temperature;
    if (icon == "antenna.radiowaves.left.and.right" || icon == "network") return GlyphMetric::network;
    return GlyphMetric::cpu;
}

} // namespace

void TrayStylePreviews::paint(QPainter& p, const QRectF& rect, const StylePreviewRequest& request, const QColor& foreground) {
    const auto style = MenuBarStyleInfo::fromRaw(request.style);
    // An unknown style or an empty tile paints nothing; written as !(x > 0), the test also turns
    // away NaN.
    if (!style || !(rect.width() > 0) || !(rect.height() > 0)) return;
    const GlyphMetric metric = metricOf(request.icon);
    // The same samples on every tile: 42 %, a rising line or bars, 42 °C, a modest transfer.
    GlyphRequest glyph{.metric = metric,
                       .fraction = SettingsStylePreview::pieFraction,
                       .history = (*style == MenuBarStyle::rich && metric == GlyphMetric::cpu)
                                      ? SettingsStylePreview::histoSample()
                                      : SettingsStylePreview::sparkSample(),
                       .down = 1.2 * 1024 * 1024,
                       .up = 42 * 1024,
                       .celsius = 42.0,
                       .style = *style,
                       .colored = false,
                       .border = true};
    const GlyphLayout layout = MenuBarGlyph::view(glyph);
    if (!(layout.size.width() > 0) || !(layout.size.height() > 0)) return;
    // The alpha bits are masked off here, since the opacity travels separately as alphaF().
    const auto rgb = static_cast<std::uint32_t>(foreground.rgb() & 0xFFFFFF);
    const ODynColor fg{rgb, rgb, foreground.alphaF()};
    // The template glyph's opacities, in the tile's colour.
    const GlyphChip chip{fg, fg.opacity(0.36), fg.opacity(0.07)};
    const double scale = SettingsStylePreview::fitScale(layout.size, rect.size());
    p.save();
    // The offset is set before scaling, so it is in tile units: a 40 x 20 layout at scale 2 in a
    // 100 x 60 tile at the origin starts at 50 - 40 = 10 and 30 - 20 = 10.
    p.translate(rect.center().x() - layout.size.width() * scale / 2, rect.center().y() - layout.size.height() * scale / 2);
    p.scale(scale, scale);
    paintGlyph(p, layout, chip, false);
    p.restore();
}

void TrayStylePreviews::install() { SettingsStylePreview::setPainter(&TrayStylePreviews::paint); }

} // namespace ovra
