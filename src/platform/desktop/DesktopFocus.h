#pragma once
// Hands a window of the app that stands out of the window manager's hands (a tray item's panel)
// the keyboard focus at once, on X11. GUI thread.
#include <QWindow>

namespace ovra::DesktopFocus {

// Gives `window` (shown) the focus now, whatever moment of the input clock the app saw last, and
// tells the window manager of a moment after it (so that it can give the focus to another window
// later). False where the app cannot.
bool give(QWindow* window);

// Whether the X server's keyboard focus is on a window of the app's now, asked of the server
// itself: the toolkit hears the focus leave a moment before it says so (it waits for a focus
// that may come back), and so may still name a window of the app's as focused after another
// client's took the focus. False where the app cannot tell.
bool heldByApp();

} // namespace ovra::DesktopFocus
