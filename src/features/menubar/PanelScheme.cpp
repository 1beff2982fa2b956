/*
 * Decides whether a tray panel counts as dark and which glyph colour follows from that. A stored
 * string becomes a setting, panelIsDark() weighs it against what was measured or reported, and
 * foreground() turns the answer into a colour. Each function works on its arguments alone and
 * keeps no state.
 */
#include "features/menubar/PanelScheme.h"

#include "design/tokens/OColor.h"
#include "design/tokens/OContrast.h"

#include <QHash>

#include <cmath>

namespace ovra {

PanelScheme PanelSchemes::fromRaw(const QString& raw) {
    if (raw == u"light") return PanelScheme::light;
    if (raw == u"dark") return PanelScheme::dark;
    return PanelScheme::automatic;
}

const char* PanelSchemes::rawValue(PanelScheme scheme) {
    switch (scheme) {
    case PanelScheme::light: return "light";
    case PanelScheme::dark: return "dark";
    case PanelScheme::automatic: break;
    }
    return "auto";
}

bool PanelSchemes::panelIsDark(const PanelSchemeInputs& in) {
    if (in.setting == PanelScheme::dark) return true;
    if (in.setting == PanelScheme::light) return false;
    // An invalid colour is passed over like a missing one, so the desktop's preference still gets
    // its say.
    if (in.measuredPanel && in.measuredPanel->isValid()) return isDark(*in.measuredPanel);
    if (in.desktopPrefersDark) return *in.desktopPrefersDark;
    return in.paletteIsDark;
}

QColor PanelSchemes::foreground(bool darkPanel) { return OColor::textPrimary.resolve(darkPanel); }

double PanelSchemes::luminance(const QColor& c) { return OContrast::luminance(c); }

double PanelSchemes::contrast(const QColor& a, const QColor& b) { return OContrast::ratio(a, b); }

// The two ratios meet at a luminance near 0.18, not 0.5, so a mid grey such as #808080 (about
// 0.22) counts as light.
bool PanelSchemes::isDark(const QColor& panel) { return contrast(panel, Qt::white) > contrast(panel, Qt::black); }

std::optional<QColor> PanelSchemes::dominantColour(const QImage& picture) {
    if (picture.isNull()) return std::nullopt;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    // Counted in steps of 8 per channel, so a gradient or dithering still has one winner.
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int bestCount = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb q = qRgb(qRed(line[x]) & 0xF8, qGreen(line[x]) & 0xF8, qBlue(line[x]) & 0xF8);
            const int n = ++counts[q];
            if (n > bestCount) bestCount = n, best = q;
        }
    }
    if (bestCount == 0) return std::nullopt;
    // Masking left the lower end of each step; setting bit 4 moves it to the middle: 45 is counted
    // as 40 and comes back as 44.
    return QColor(qRed(best) | 0x04, qGreen(best) | 0x04, qBlue(best) | 0x04);
}

} // namespace ovra
