#include "platform/desktop/DesktopSession.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

TEST(DesktopSession, KindFromXdgCurrentDesktop) {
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
    EXPECT_EQ(DesktopSession::namesFrom(":XFCE::"), (std::vector<std::string>{"XFCE"}));
    EXPECT_TRUE(DesktopSession::namesFrom("").empty());
    for (const char* shell : {"xfce4-panel", "xfwm4", "xfdesktop", "xfce4-session", "gnome-shell", "plasmashell", "gsd-power"})
        EXPECT_TRUE(DesktopSession::isShellProgram(shell)) << shell;
    for (const char* app : {"thunar", "mousepad", "chromium", "xfce4-terminal", "gnome-system-monitor", "", "gsd"})
        EXPECT_FALSE(DesktopSession::isShellProgram(app)) << app;
}

} // namespace
} // namespace ovra
