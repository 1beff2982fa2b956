#pragma once
// Whether the desktop blends a window that has an alpha channel with what lies behind it. On
// X11 that takes a compositing manager, which owns the _NET_WM_CM_S<screen> selection; without
// one the transparent parts of such a window show black. Wayland composites every window; an
// offscreen surface keeps its alpha. GUI thread.
#include <optional>

namespace ovra {

class WindowCompositing {
public:
    // Asked anew at each call: a compositor may start or stop while the app runs.
    static bool active();
    // Tests set the answer; nothing asks the desktop again.
    static void setForTesting(std::optional<bool> active);
};

} // namespace ovra
