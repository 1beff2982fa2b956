/*
 * Parses XDG_CURRENT_DESKTOP into a desktop kind or a list of names, and answers from fixed tables
 * which programs, arguments and autostart keys belong to a desktop's shell. The two functions that
 * read the environment only fetch the variable and hand it to the parsers, which work on any text.
 * The restart functions describe a command for a kind and run nothing themselves; an empty
 * executable means there is no such step. Apart from one constant set no state is kept, so calls
 * may come in any order.
 */
#include "platform/desktop/DesktopSession.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

namespace ovra::DesktopSession {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which bytes above 0x7f would be where char is signed.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

DesktopKind kindOfName(std::string_view name) {
    const std::string n = lower(name);
    // Unity and Budgie count as gnome, so they get the nautilus command from fileManagerRestart
    // and no panel command.
    if (n == "gnome" || n == "gnome-classic" || n == "gnome-flashback" || n == "unity" || n == "budgie")
        return DesktopKind::gnome;
    if (n == "kde" || n == "plasma") return DesktopKind::kde;
    if (n == "xfce") return DesktopKind::xfce;
    if (n == "x-cinnamon" || n == "cinnamon") return DesktopKind::cinnamon;
    if (n == "mate") return DesktopKind::mate;
    if (n == "lxqt") return DesktopKind::lxqt;
    return DesktopKind::unknown;
}

} // namespace

DesktopKind kindFrom(std::string_view value) {
    while (!value.empty()) {
        // For "ubuntu:GNOME" the colon is at 6: "ubuntu" is unknown, seven characters are dropped,
        // and "GNOME" is tried next. Without a colon, substr takes all that is left.
        const auto colon = value.find(':');
        const auto kind = kindOfName(value.substr(0, colon));
        if (kind != DesktopKind::unknown) return kind;
        // Must come before the removal below: npos + 1 wraps to 0, so nothing would be removed and
        // the loop would never end.
        if (colon == std::string_view::npos) break;
        value.remove_prefix(colon + 1);
    }
    return DesktopKind::unknown;
}

DesktopKind current() {
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    // getenv gives null for an unset variable, and a string_view must not be built from null.
    return kindFrom(value ? value : "");
}

std::vector<std::string> namesFrom(std::string_view value) {
    std::vector<std::string> names;
    while (!value.empty()) {
        const auto colon = value.find(':');
        // Empty names are dropped, so "a::b" gives {"a", "b"}; the case of each name is kept.
        if (colon != 0) names.emplace_back(value.substr(0, colon));
        if (colon == std::string_view::npos) break;
        value.remove_prefix(colon + 1);
    }
    return names;
}

std::vector<std::string> currentNames() {
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    return namesFrom(value ? value : "");
}

bool isShellProgram(std::string_view program) {
    // Built once, on the first call. The views point at string literals, which outlive the set;
    // the match is exact and regards case, so a path in front of the name would not be found.
    static const std::set<std::string_view> shell{
        // Xfce (panel plugins run in "wrapper-2.0")
        "xfce4-session", "xfwm4", "xfce4-panel", "wrapper-2.0", "xfdesktop", "xfsettingsd", "xfconfd", "xfce4-notifyd",
        // GNOME and desktops built on it
        "gnome-session", "gnome-session-binary", "gnome-shell", "gnome-flashback", "mutter", "budgie-panel", "budgie-wm",
        "budgie-daemon",
        // KDE Plasma
        "ksmserver", "kwin_x11", "kwin_wayland", "plasmashell", "kded5", "kded6",
        // Cinnamon
        "cinnamon", "cinnamon-session", "cinnamon-session-binary", "muffin", "nemo-desktop",
        // MATE
        "mate-session", "mate-panel", "marco", "mate-settings-daemon",
        // LXQt and LXDE
        "lxqt-session", "lxqt-panel", "lxqt-runner", "openbox", "lxsession", "lxpanel"};
    if (shell.count(program)) return true;
    // GNOME's and Cinnamon's settings daemons: "gsd-power", "csd-keyboard", ...
    return program.starts_with("gsd-") || program.starts_with("csd-");
}

bool drawsDesktop(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
        // The "=" is part of the prefix so that a longer option such as "--desktop-x" does not
        // match.
        return a == "--desktop" || a.starts_with("--desktop=") || a == "--force-desktop";
    });
}

bool startsSessionPart(const std::map<std::string, std::string>& keys) {
    // A missing key reads as an empty string, so absent and empty keys are treated alike below.
    const auto value = [&](const char* key) {
        const auto it = keys.find(key);
        return it == keys.end() ? std::string() : it->second;
    };
    for (const char* flag : {"X-GNOME-AutoRestart", "X-MATE-AutoRestart", "X-LXQt-Module"})
        if (value(flag) == "true") return true;
    const std::string phase = value("X-GNOME-Autostart-Phase");
    // A phase of "Applications" does not settle the answer by itself: the entry still counts as a
    // session part if OnlyShowIn has a value.
    return (!phase.empty() && phase != "Applications") || !value("OnlyShowIn").empty();
}

DesktopCommand fileManagerRestart(DesktopKind desktop) {
    switch (desktop) {
    case DesktopKind::gnome: return {"nautilus", {"--quit"}};
    // Here the file manager is named as the argument of a separate quitting program; the other
    // desktops' file managers take "--quit" themselves.
    case DesktopKind::kde: return {"kquitapp5", {"dolphin"}};
    case DesktopKind::xfce: return {"thunar", {"--quit"}};
    case DesktopKind::cinnamon: return {"nemo", {"--quit"}};
    case DesktopKind::mate: return {"caja", {"--quit"}};
    case DesktopKind::lxqt: return {"pcmanfm-qt", {"--quit"}};
    case DesktopKind::unknown: return {};
    }
    // Reached only by a value that is no enumerator. The switch has no default, which lets
    // compilers warn when a new kind is left out.
    return {};
}

DesktopCommand panelRestart(DesktopKind desktop) {
    switch (desktop) {
    case DesktopKind::kde: return {"systemctl", {"--user", "restart", "plasma-plasmashell.service"}};
    case DesktopKind::xfce: return {"xfce4-panel", {"--restart"}};
    case DesktopKind::cinnamon:
        // Without "--print-reply" dbus-send does not wait for an answer, so the command returns
        // once the call is sent.
        return {"dbus-send",
                {"--session", "--type=method_call", "--dest=org.Cinnamon", "/org/Cinnamon", "org.Cinnamon.RestartCinnamon",
                 "boolean:true"}};
    case DesktopKind::gnome:
    case DesktopKind::mate:
    case DesktopKind::lxqt:
    case DesktopKind::unknown: return {};
    }
    return {};
}

} // namespace ovra::DesktopSession
