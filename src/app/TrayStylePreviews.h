#pragma once
// Draws the settings page's menu-bar style tiles with the tray's own glyphs, so a tile shows
// exactly what the tray will show in that style. The app installs it at start-up; the settings
// page knows only its painter hook.
#include "features/settings/SettingsStylePreview.h"

namespace ovra {

struct TrayStylePreviews {
    // The tray glyph for a tile's style and metric symbol, drawn with sample values in
    // `foreground`, scaled to fit `rect` and centred in it.
    static void paint(QPainter& p, const QRectF& rect, const StylePreviewRequest& request, const QColor& foreground);
    // Makes paint() the settings page's preview painter.
    static void install();
};

} // namespace ovra
