/*
 * Checks the decisions made about the session the app runs in: which desktop it is, what names it
 * goes by, which programs belong to its shell, and which kind of display server is in use. The
 * functions take what they judge as arguments. The tests can therefore pass plain strings and
 * flags, with no desktop running and no change to the environment.
 */
#include "platform/desktop/DesktopSession.h"
#include "platform/desktop/DisplayServer.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

TEST(DesktopSession, KindFromXdgCurrentDesktop) {
    // The value is a list separated by colons, and parts that are not recognised are passed over:
    // Budgie:GNOME gives gnome, and :::KDE skips three empty parts. A name has to match as a
    // whole, so GNOMEX is unknown.
    struct Case {
        const char* value;
        DesktopKind kind;
    } cases[] = {
        {"GNOME", DesktopKind::gnome}, {"ubuntu:GNOME", DesktopKind::gnome}, {"GNOME-Classic:GNOME", DesktopKind::gnome},
        {"KDE", DesktopKind::kde},     {"XFCE", DesktopKind::xfce},          {"X-Cinnamon", DesktopKind::cinnamon},
        {"MATE", DesktopKind::mate},   {"LXQt", DesktopKind::lxqt},          {"Budgie:GNOME", DesktopKind::gnome},
        {"", DesktopKind::unknown},    {"sway", DesktopKind::unknown},       {"Hyprland:", DesktopKind::unknown},
        {":::KDE", DesktopKind::kde},  {"GNOMEX", DesktopKind::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopSession::kindFrom(c.value), c.kind) << c.value;
}

TEST(DesktopSession, NamesAndShellPrograms) {
    EXPECT_EQ(DesktopSession::namesFrom("ubuntu:GNOME"), (std::vector<std::string>{"ubuntu", "GNOME"}));
    // Empty parts are dropped, so stray colons never produce an empty name.
    EXPECT_EQ(DesktopSession::namesFrom(":XFCE::"), (std::vector<std::string>{"XFCE"}));
    EXPECT_TRUE(DesktopSession::namesFrom("").empty());
    for (const char* shell : {"xfce4-panel", "xfwm4", "xfdesktop", "xfce4-session", "gnome-shell", "plasmashell", "gsd-power"})
        EXPECT_TRUE(DesktopSession::isShellProgram(shell)) << shell;
    // A shared beginning is not enough: xfce4-terminal and gnome-system-monitor are apps although
    // xfce4-panel and gnome-shell are not.
    for (const char* app : {"thunar", "mousepad", "chromium", "xfce4-terminal", "gnome-system-monitor", "", "gsd"})
        EXPECT_FALSE(DesktopSession::isShellProgram(app)) << app;
}

// Which windowing system the app runs on decides what it may learn of the pointer and the screen.
TEST(DisplayServer, TellsAWaylandCompositorsXServerFromAnXServerOfItsOwn) {
    struct Case {
        const char* platform;
        const char* screen;
        bool waylandDisplay;
        DisplayServerKind expected;
    };
    // With xcb, either an XWAYLAND screen name or the Wayland socket is enough for xwayland. The
    // socket does not outweigh the platform: offscreen stays other with or without it.
    const Case cases[] = {
        {"xcb", "HDMI-1", false, DisplayServerKind::x11},
        {"xcb", "XWAYLAND0", false, DisplayServerKind::xwayland},
        {"xcb", "XWAYLAND3", true, DisplayServerKind::xwayland},
        // A compositor whose X server names its outputs otherwise: the session's socket says it.
        {"xcb", "HEADLESS-1", true, DisplayServerKind::xwayland},
        {"wayland", "HEADLESS-1", true, DisplayServerKind::wayland},
        {"wayland-egl", "eDP-1", true, DisplayServerKind::wayland},
        {"offscreen", "", false, DisplayServerKind::other},
        {"offscreen", "", true, DisplayServerKind::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.screen + (c.waylandDisplay ? " +WAYLAND_DISPLAY" : ""));
        EXPECT_EQ(DisplayServer::kindFrom(c.platform, c.screen, c.waylandDisplay), c.expected);
    }
}

} // namespace
} // namespace ovra
