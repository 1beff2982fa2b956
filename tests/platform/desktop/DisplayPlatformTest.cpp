/*
 * Runs DisplayPlatform::chosen over a table of environments, each handed in through a lookup
 * function in place of the process's own variables, to see when it names a platform and when it
 * leaves the choice to Qt.
 */
#include "platform/desktop/DisplayPlatform.h"

#include <gtest/gtest.h>
#include <map>

using namespace ovra;

TEST(DisplayPlatform, AWaylandSessionWithXwaylandStartsThroughItUnlessTheUserChose) {
    using Env = std::map<std::string, std::string>;
    const std::optional<std::string> toolkit; // the toolkit's own choice is left alone
    // Qt tries a semicolon-separated list in order: X11, which Xwayland serves, comes first, and
    // native Wayland is the fallback should that one fail to start.
    const std::string xwayland = "xcb;wayland";
    struct Case {
        const char* what;
        Env env;
        std::optional<std::string> platform;
    };
    const Case cases[] = {
        {"Wayland with Xwayland", {{"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}}, xwayland},
        {"the user asked for native Wayland",
         {{"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}},
         toolkit},
        {"a render mode's or a test's platform",
         {{"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen"}},
         toolkit},
        {"an empty choice is no choice",
         {{"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", ""}},
         xwayland},
        {"Wayland without Xwayland", {{"WAYLAND_DISPLAY", "wayland-1"}}, toolkit},
        {"Wayland with an empty DISPLAY", {{"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ""}}, toolkit},
        {"an X11 session", {{"DISPLAY", ":0"}}, toolkit},
        {"an X11 session with an empty WAYLAND_DISPLAY", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", ""}}, toolkit},
        {"no display at all", {}, toolkit},
    };
    for (const auto& c : cases) {
        // A variable that is absent gives nullopt and one set to nothing gives an empty string, so
        // the cases with an empty value differ from those without the variable.
        const auto lookup = [&c](const char* name) -> std::optional<std::string> {
            const auto found = c.env.find(name);
            if (found == c.env.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(DisplayPlatform::chosen(lookup), c.platform) << c.what;
    }
}
