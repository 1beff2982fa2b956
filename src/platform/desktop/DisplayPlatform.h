#pragma once
// Which of the toolkit's window-system plugins the app starts on when the user named none.
//
// On a Wayland session that runs Xwayland the app goes through Xwayland: a Wayland client cannot
// place a window, so the tray's panel could not open next to its glyph. The native plugin (the
// qt6-wayland package) is taken when Xwayland cannot be reached, and always when the user asks
// for it with QT_QPA_PLATFORM or -platform.
#include <functional>
#include <optional>
#include <string>

namespace ovra {

struct DisplayPlatform {
    // The value of an environment variable, nothing when it is unset.
    using Environment = std::function<std::optional<std::string>(const char* name)>;

    // The plugin list to start on ("xcb;wayland": X through Xwayland, else native Wayland), or
    // nothing to leave the toolkit's own choice.
    static std::optional<std::string> chosen(const Environment& environment);
    static Environment processEnvironment();

    // The line that says why no window could open: no display named at all, or the ones named
    // (and a plugin chosen with QT_QPA_PLATFORM) could not be reached.
    static std::string unreachableMessage(const Environment& environment);
};

} // namespace ovra
