/*
 * Builds a QPalette from the app's colour tokens for a light or dark appearance and installs it as
 * the application palette. The palette found in place before the first installation is kept aside,
 * and desktop() answers with that copy from then on. So apply() has to save first and replace
 * second.
 */
#include "design/tokens/AppPalette.h"

#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

#include <QApplication>

#include <optional>

namespace ovra {

namespace {

// Empty until apply() first runs with a widget application, then filled once and not overwritten:
// a later save would record the app's own colours as the desktop's.
std::optional<QPalette>& desktopPalette() {
    static std::optional<QPalette> palette;
    return palette;
}

} // namespace

QPalette AppPalette::of(bool dark) {
    const auto c = [dark](const ODynColor& colour) { return colour.resolve(dark); };
    const QColor window = c(OColor::canvasTop);
    const QColor surface = c(OColor::surface);
    const QColor text = c(OColor::textPrimary);
    const QColor accent = c(OColor::brand());
    // Qt derives a full palette from this one colour, so a role the loop leaves out still has a
    // value.
    QPalette p(window);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        const QColor ink = off ? c(OColor::textTertiary) : text;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, ink);
        p.setColor(group, QPalette::Base, surface);
        p.setColor(group, QPalette::AlternateBase, c(OColor::surfaceAlt));
        p.setColor(group, QPalette::Text, ink);
        p.setColor(group, QPalette::PlaceholderText, c(OColor::textTertiary));
        p.setColor(group, QPalette::Button, c(OColor::surfaceAlt));
        p.setColor(group, QPalette::ButtonText, ink);
        p.setColor(group, QPalette::BrightText, c(OColor::onAccent));
        p.setColor(group, QPalette::ToolTipBase, surface);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Highlight, off ? c(OColor::idle) : accent);
        p.setColor(group, QPalette::HighlightedText, c(OColor::onAccent));
        p.setColor(group, QPalette::Link, accent);
        p.setColor(group, QPalette::LinkVisited, c(OColor::accentViolet));
        // The bevels and frames the style draws: a step lighter and darker than the surfaces.
        p.setColor(group, QPalette::Light, c(OColor::surfaceHover));
        p.setColor(group, QPalette::Midlight, c(OColor::surfaceAlt));
        p.setColor(group, QPalette::Mid, c(OColor::border));
        // QColor's QRgb constructor ignores the alpha bits, so these six-digit values come out
        // opaque.
        p.setColor(group, QPalette::Dark, dark ? QColor(QRgb(0x070810)) : QColor(QRgb(0xB8BDCC)));
        p.setColor(group, QPalette::Shadow, dark ? QColor(QRgb(0x000000)) : QColor(QRgb(0x80869A)));
    }
    return p;
}

void AppPalette::apply() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // Must come before setPalette(), after which the earlier palette can no longer be read back.
    if (!desktopPalette()) desktopPalette() = QApplication::palette();
    const QPalette wanted = of(OAppearance::isDark());
    // Setting an equal palette again would only send needless change events to the widgets.
    if (QApplication::palette() == wanted) return;
    QApplication::setPalette(wanted);
}

QPalette AppPalette::desktop() {
    if (desktopPalette()) return *desktopPalette();
    return QGuiApplication::palette();
}

} // namespace ovra
