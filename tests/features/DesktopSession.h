#pragma once
// What every desktop test needs to run the built program as a user would: a private X display,
// a fixture home as the whole environment, the tools that find and measure windows, and screen
// grabs kept as artifacts.
#include "ProcessRun.h"
#include "testkit/Artifacts.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace ovra::test {

// The first of `tools` not found on the PATH, or an empty string when all are there.
QString missingTool(std::initializer_list<const char*> tools);

// A tool run to its end with a ten-second bound.
ProcessRun runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env);

// A private X server on the first free display number; stopped with the object.
class VirtualDisplay {
public:
    explicit VirtualDisplay(int width = 1440, int height = 900) : width_(width), height_(height) {}
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay();
    bool start();
    const QString& name() const { return name_; }

private:
    int width_;
    int height_;
    QProcess server_;
    QString name_;
};

// The environment of a user whose home is `home` on `display`: every XDG folder inside the home,
// a private runtime folder (made here, mode 0700), and no session bus, X authority or download
// folder of the caller's.
QProcessEnvironment fixtureEnvironment(const QString& display, const QString& home);

struct WindowGeometry {
    int x = 0, y = 0, w = 0, h = 0;
};

// The window's place on the screen, or nothing while it is not viewable.
std::optional<WindowGeometry> windowGeometry(const QString& window, const QProcessEnvironment& env);

// The ids of the visible windows that match an xdotool search query.
QStringList visibleWindows(const QProcessEnvironment& env, const QStringList& query);

// The screen of `display` saved to `file` by this test binary run as a child on that display.
bool grabScreen(const QString& display, const QString& file, const QProcessEnvironment& env);

// Starts the built program with `arguments` in `env`, its output and errors merged.
bool startProgram(QProcess& app, const QProcessEnvironment& env, const QStringList& arguments = {});

// The id of the program's main window (visible, titled "Ovra") once it is on screen, or an empty
// string when none came within `ms` or the program ended first.
QString waitForMainWindow(const QProcess& app, const QProcessEnvironment& env, int ms = 30000);

// Quits the program as a user does: the quit shortcut in its focused window, pressed again after
// a while should a key press land before the focus (five tries). Whether the program ended.
bool quitWithShortcut(QProcess& app, const QString& window, const QProcessEnvironment& env);

} // namespace ovra::test
