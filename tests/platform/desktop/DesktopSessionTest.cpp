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

} // namespace
} // namespace ovra
