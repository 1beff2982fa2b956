#pragma once
// The toolkit's palette in the app's own colours, so what the app does not draw itself (message
// boxes, the file chooser, scroll bars, text fields, menus, tooltips) follows the appearance and
// the theme like every page.
#include <QPalette>

namespace ovra {

class AppPalette {
public:
    // The palette of an appearance in the current theme.
    static QPalette of(bool dark);
    // Makes the application palette the one of the appearance now in force (GUI thread; does
    // nothing without a widget application or when it is already in place).
    static void apply();
    // The desktop's own palette, as it was before the app put its own in place: where the
    // desktop states no colour scheme, its lightness tells light from dark.
    static QPalette desktop();
};

} // namespace ovra
