#pragma once
// The desktop the user is logged in to, as XDG_CURRENT_DESKTOP names it, and how its shell
// pieces (file manager, panel) are restarted there.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

enum class DesktopKind { unknown, gnome, kde, xfce, cinnamon, mate, lxqt };

struct DesktopCommand {
    std::string executable; // looked up in PATH; empty where this desktop has no such step
    std::vector<std::string> arguments;
    friend bool operator==(const DesktopCommand&, const DesktopCommand&) = default;
};

namespace DesktopSession {

// The first known name of a colon-separated XDG_CURRENT_DESKTOP value ("ubuntu:GNOME",
// "X-Cinnamon", "KDE"), compared without regard to case.
DesktopKind kindFrom(std::string_view xdgCurrentDesktop);
// This session's desktop, from the environment.
DesktopKind current();
// The names of XDG_CURRENT_DESKTOP ("ubuntu:GNOME" -> {"ubuntu", "GNOME"}), as desktop entries'
// OnlyShowIn and NotShowIn compare them; none when it is unset.
std::vector<std::string> currentNames();
std::vector<std::string> namesFrom(std::string_view xdgCurrentDesktop);

// Whether a program (a file name) is a piece of a desktop's own shell: its session manager,
// window manager, panel, desktop icons or settings daemon, which the session needs to go on.
bool isShellProgram(std::string_view program);
// Whether a command line (the words after the program) asks a file manager to draw the desktop
// (its icons and background) instead of opening a window: "pcmanfm --desktop --profile LXDE",
// "pcmanfm-qt --desktop --profile=lxqt", "caja --force-desktop". Whatever the program's name,
// such a process is a piece of the desktop.
bool drawsDesktop(const std::vector<std::string>& arguments);
// Whether an autostart entry starts a part of the session rather than an app: one the session
// manager restarts or keeps as its own module (X-GNOME-AutoRestart, X-MATE-AutoRestart,
// X-LXQt-Module), or one started in an early phase (X-GNOME-Autostart-Phase other than
// "Applications"), or one meant for some desktops only (OnlyShowIn).
bool startsSessionPart(const std::map<std::string, std::string>& keys);

// Ends the desktop's file manager; it starts again when next opened (or at once where the
// session keeps it running for the desktop icons).
DesktopCommand fileManagerRestart(DesktopKind desktop);
// Restarts the desktop's panel in place; a command that returns once the new panel is asked
// for. Nothing where the panel is the compositor itself (GNOME Shell) or can only be replaced
// by a process that stays in the foreground (MATE, LXQt).
DesktopCommand panelRestart(DesktopKind desktop);

} // namespace DesktopSession

} // namespace ovra
