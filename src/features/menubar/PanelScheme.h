#pragma once
// Which foreground the tray's plain glyphs take: the user's choice ("ovra.mb.panelScheme":
// "auto", "light" or "dark", naming the panel's colour), else what is known of the panel.
// The measured colour of the panel (the screen around an item) describes the panel itself and
// wins over the desktop's colour-scheme preference, which many panels ignore (a dark top bar
// under a light preference); the window palette is the last resort. UI-free, any thread.
#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

namespace ovra {

enum class PanelScheme { automatic, light, dark };

struct PanelSchemeInputs {
    PanelScheme setting = PanelScheme::automatic;
    std::optional<QColor> measuredPanel{}; // the panel's own colour, when it could be seen
    std::optional<bool> desktopPrefersDark{};
    bool paletteIsDark = false;
};

struct PanelSchemes {
    static constexpr const char* key = "ovra.mb.panelScheme";
    // "auto", "light", "dark"; anything else reads as "auto".
    static PanelScheme fromRaw(const QString& raw);
    static const char* rawValue(PanelScheme scheme);
    static bool panelIsDark(const PanelSchemeInputs& in);
    // The glyphs' colour on a panel of that lightness (the app's primary text colours).
    static QColor foreground(bool darkPanel);
    // WCAG contrast ratio of two opaque colours (1 to 21).
    static double contrast(const QColor& a, const QColor& b);
    static double luminance(const QColor& c);
    // A panel is dark when white text stands out on it better than black text.
    static bool isDark(const QColor& panel);
    // The panel's colour in a picture of the screen around an item: the most frequent colour
    // (the item's own glyph covers less of the cell than the panel); none for an empty picture.
    static std::optional<QColor> dominantColour(const QImage& picture);
};

} // namespace ovra
