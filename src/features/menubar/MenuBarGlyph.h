#pragma once
// Turns one metric's current values into a tray image. The wide glyph is drawn exactly as the
// menu-bar design has it (18 points high at two pixels per point); a template glyph is black
// with opacities and takes the panel's foreground through tinted(). square() is the variant
// for square tray cells: the glyph's graphic above a short value, or the value alone.
// GUI thread (fonts).
#include "design/tokens/ODynColor.h"
#include "features/menubar/GlyphViews.h"
#include "features/menubar/MenuBarStyle.h"

#include <QImage>
#include <QSizeF>

#include <optional>
#include <vector>

namespace ovra {

struct GlyphImage {
    QImage image;            // device pixel ratio set: its size in points is size() / ratio
    bool isTemplate = false; // black with opacities; the host draws it in the panel's foreground
    QSizeF pointSize() const;
    // A template image recoloured to `foreground` (alpha kept); any other image unchanged.
    GlyphImage tinted(const QColor& foreground) const;
    // The image over a rim of `halo` `radius` pixels wide around everything it draws: readable
    // on a panel of either lightness when the glyph and the rim are of opposite ones.
    GlyphImage haloed(const QColor& halo, int radius) const;
};

enum class GlyphMetric { cpu, memory, gpu, disk, network, temperature, combined };

// Everything a glyph is drawn from; `dark` resolves the coloured tokens for a dark panel.
struct GlyphRequest {
    GlyphMetric metric = GlyphMetric::cpu;
    double fraction = 0;
    // The whole percentage shown, where the figure counts it by a rule of its own (a volume's,
    // rounded up as df rounds); none: `fraction` rounded.
    std::optional<int> percent{};
    std::vector<double> history{};
    double down = 0, up = 0;
    std::optional<double> celsius{};
    // False when the machine has no source for the figure (a GPU without a utilisation
    // reading): the glyph shows its symbol and "—", never a made-up 0 %.
    bool available = true;
    MenuBarStyle style = MenuBarStyle::iconValue;
    bool colored = false;
    bool border = true;
    bool dark = false;
};

struct MenuBarGlyph {
    static constexpr double scale = 2.0;
    static constexpr double squareSide = 22; // points of a square tray cell
    static constexpr double squareInset = 2; // the text's margin left and right in a square cell

    static GlyphImage combined(bool colored, bool dark = false);

    static GlyphImage make(const GlyphRequest& request);
    // The view a request draws and the colours it takes.
    static GlyphLayout view(const GlyphRequest& request);
    static GlyphChip chipFor(const GlyphRequest& request);
    // The value text of a request ("13%", "65°", "↑ 12K ↓ 1.2M"), for tooltips and labels.
    static QString valueText(const GlyphRequest& request);

    static GlyphChip chip(bool colored, const ODynColors& tint);
    static ODynColors tempTint(std::optional<double> celsius);
    static GlyphImage rasterize(const GlyphLayout& layout, const GlyphChip& chip, bool colored, bool dark);

    // The square cell variant, `pixels` wide and high (22 at 1x, 44 at 2x).
    static GlyphLayout squareView(const GlyphRequest& request);
    static GlyphImage square(const GlyphRequest& request, int pixels);
};

} // namespace ovra
