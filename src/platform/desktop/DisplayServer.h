#pragma once
// Which windowing system the app's windows live on, and what a client may learn there. An X
// server of its own (X11) tells any client where the pointer is and shows the whole screen to
// a screen grab. The X server a Wayland compositor runs for X clients (Xwayland) sees the
// pointer only over X windows and the screen only where X windows are: over the compositor's
// bar its pointer position is stale and its root picture black. A native Wayland client sees
// neither. GUI thread.
#include <string_view>

namespace ovra {

enum class DisplayServerKind { x11, xwayland, wayland, other };

namespace DisplayServer {

// From the toolkit's platform name ("xcb", "wayland", "wayland-egl", "offscreen"), the name of
// the first screen (Xwayland names its outputs "XWAYLAND0", ...) and whether WAYLAND_DISPLAY is set.
DisplayServerKind kindFrom(std::string_view platform, std::string_view firstScreen, bool waylandDisplaySet);
// This process's windowing system.
DisplayServerKind current();
// Whether the pointer's position as the toolkit reports it holds wherever the pointer is.
bool pointerKnownEverywhere();
// Whether a grab of the screen shows the other clients' windows (a bar's colour).
bool screenGrabShowsDesktop();
// Whether a window of the app that stands out of the window manager's hands may take the
// keyboard focus for itself, `appHoldsFocus` telling whether a window of the app has it now. The
// window manager of Xwayland gives a focus an X client took straight back to the window the
// compositor focused unless that was the client's own: the window would lose it again at once.
bool mayTakeFocus(DisplayServerKind kind, bool appHoldsFocus);

} // namespace DisplayServer

} // namespace ovra
