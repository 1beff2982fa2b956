#pragma once
// Hands a window of the app that stands out of the window manager's hands (a tray item's panel)
// the keyboard focus at once, on X11. GUI thread.
#include <QWindow>

namespace ovra::DesktopFocus {

// Gives `window` (shown) the focus now, whatever moment of the input clock the app saw last, and
// tells the window manager of a moment after it (so that it can give the focus to another window
// later). False where the app cannot.
bool give(QWindow* window);

} // namespace ovra::DesktopFocus
