/*
 * Decides from environment variables which plugin list to start on, and words the message for when
 * no window can be opened. Both functions read through a lookup the caller passes in, so they work
 * on any set of values; processEnvironment gives the one backed by getenv.
 */
#include "platform/desktop/DisplayPlatform.h"

#include <cstdlib>

namespace ovra {

std::optional<std::string> DisplayPlatform::chosen(const Environment& environment) {
    const auto set = [&](const char* name) {
        const auto value = environment(name);
        return value && !value->empty();
    };
    if (set("QT_QPA_PLATFORM")) return std::nullopt;
    // Both displays must be named. With WAYLAND_DISPLAY alone there is no X server to prefer, so
    // the result is nothing.
    if (!set("WAYLAND_DISPLAY") || !set("DISPLAY")) return std::nullopt;
    return std::string("xcb;wayland");
}

std::string DisplayPlatform::unreachableMessage(const Environment& environment) {
    const auto value = [&](const char* name) { return environment(name).value_or(std::string()); };
    const std::string x11 = value("DISPLAY"), wayland = value("WAYLAND_DISPLAY"), plugin = value("QT_QPA_PLATFORM");
    std::string line;
    if (x11.empty() && wayland.empty() && plugin.empty())
        line = "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    else {
        std::string named;
        const auto add = [&](const char* name, const std::string& v) {
            // Empty values are left out: with DISPLAY=:0 alone the list reads "DISPLAY=:0", with
            // no comma.
            if (!v.empty()) named += (named.empty() ? "" : ", ") + std::string(name) + "=" + v;
        };
        add("DISPLAY", x11);
        add("WAYLAND_DISPLAY", wayland);
        add("QT_QPA_PLATFORM", plugin);
        line = "no display could be reached to open the window on (" + named + ")";
    }
    return "ovra: " + line + "\n";
}

DisplayPlatform::Environment DisplayPlatform::processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        // Copied at once, since a later change to the environment may invalidate getenv's pointer.
        return std::string(value);
    };
}

} // namespace ovra
