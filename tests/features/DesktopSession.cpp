/*
 * Runs the built program on a private X server and drives it from outside with command-line tools.
 * A test starts a VirtualDisplay, gives its name to fixtureEnvironment, and passes the resulting
 * environment both to startProgram and to the tool helpers, so that program and tools meet on the
 * same display. Window ids travel as text from waitForMainWindow to windowGeometry and
 * quitWithShortcut. For a screenshot, grabScreen starts this test binary again, and the disabled
 * test at the end does the saving in that child.
 */
#include "DesktopSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace ovra::test {

QString missingTool(std::initializer_list<const char*> tools) {
    for (const char* t : tools)
        if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty()) return QString::fromLatin1(t);
    return {};
}

ProcessRun runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    return runProcess(program, arguments, env, 10000);
}

bool VirtualDisplay::start() {
    server_.setProgram(QStringLiteral("Xvfb"));
    // With -displayfd 1 the server picks a free display number itself and writes it to its
    // standard output.
    server_.setArguments(
        {"-displayfd", "1", "-screen", "0", QStringLiteral("%1x%2x24").arg(width_).arg(height_), "-nolisten", "tcp"});
    // Error messages must stay out of standard output, which is parsed below as nothing but a
    // number.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start();
    if (!server_.waitForStarted(10000)) return false;
    // Xvfb writes the display number once it accepts clients.
    QByteArray line;
    // The server's exit also ends the wait, so a server that fails at once does not cost the full
    // 20 s.
    waitFor(
        [&] {
            server_.waitForReadyRead(50);
            line += server_.readAllStandardOutput();
            return line.contains('\n') || server_.state() != QProcess::Running;
        },
        20000);
    // "99\n" becomes ":99". Empty output does not parse, so start fails and name_ stays empty.
    bool ok = false;
    const int number = line.trimmed().toInt(&ok);
    if (!ok) return false;
    name_ = QStringLiteral(":%1").arg(number);
    return true;
}

VirtualDisplay::~VirtualDisplay() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        // A killed process still has to be reaped before its QProcess member is destroyed.
        server_.waitForFinished();
    }
}

QProcessEnvironment fixtureEnvironment(const QString& display, const QString& home) {
    const QString runtime = home + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Starting from the caller's environment keeps PATH, through which the tools are found; what
    // would lead out of the fixture is overridden or removed below.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_STATE_HOME", home + "/.local/state");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.remove("XDG_DOWNLOAD_DIR");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("XAUTHORITY");
    return env;
}

std::optional<WindowGeometry> windowGeometry(const QString& window, const QProcessEnvironment& env) {
    const auto info = runTool("xwininfo", {"-id", window}, env);
    WindowGeometry g;
    int found = 0;
    for (const auto& line : info.out.split('\n')) {
        const auto t = line.trimmed();
        // Takes what follows the first colon: "Width: 1440" gives 1440.
        const auto value = [&] { return t.section(':', 1).trimmed().toInt(); };
        if (t.startsWith("Absolute upper-left X"))
            g.x = value(), ++found;
        else if (t.startsWith("Absolute upper-left Y"))
            g.y = value(), ++found;
        else if (t.startsWith("Width"))
            g.w = value(), ++found;
        else if (t.startsWith("Height"))
            g.h = value(), ++found;
    }
    // Output that lacks one of the four lines, as when the tool fails, gives nothing rather than a
    // geometry with zeros in it.
    if (found != 4 || !info.out.contains("IsViewable")) return std::nullopt;
    return g;
}

QStringList visibleWindows(const QProcessEnvironment& env, const QStringList& query) {
    QStringList args{"search", "--onlyvisible"};
    args << query;
    return runTool("xdotool", args, env).out.split('\n', Qt::SkipEmptyParts);
}

bool grabScreen(const QString& display, const QString& file, const QProcessEnvironment& base) {
    auto env = base;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    env.insert("OVRA_GRAB_TO", file);
    // An image left by an earlier grab would otherwise pass the existence check below.
    QFile::remove(file);
    // gtest skips a DISABLED_ test unless told otherwise, so both flags are needed: one picks the
    // test, the other lets it run.
    const auto run = runProcess(QCoreApplication::applicationFilePath(),
                                {"--gtest_filter=ScreenGrab.DISABLED_Grab", "--gtest_also_run_disabled_tests"}, env, 30000);
    return run.status == 0 && QFile::exists(file);
}

bool startProgram(QProcess& app, const QProcessEnvironment& env, const QStringList& arguments) {
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(OVRA_BINARY), arguments);
    return app.waitForStarted(10000);
}

QString waitForMainWindow(const QProcess& app, const QProcessEnvironment& env, int ms) {
    QString window;
    waitFor(
        [&] {
            // The anchors keep out windows whose title merely contains the name; of several
            // matches the first line is taken.
            window = runTool("xdotool", {"search", "--onlyvisible", "--name", "^Ovra$"}, env).out.section('\n', 0, 0).trimmed();
            return !window.isEmpty() || app.state() != QProcess::Running;
        },
        ms);
    return window;
}

bool quitWithShortcut(QProcess& app, const QString& window, const QProcessEnvironment& env) {
    // An empty id, as waitForMainWindow returns on failure, skips the loop and gives false at
    // once.
    for (int press = 0; press < 5 && !window.isEmpty(); ++press) {
        runTool("xdotool", {"windowfocus", "--sync", window}, env);
        runTool("xdotool", {"key", "--clearmodifiers", "ctrl+q"}, env);
        if (app.waitForFinished(4000)) return true;
    }
    return false;
}

} // namespace ovra::test

// Run by grabScreen in a child on the virtual display: saves the whole screen.
TEST(ScreenGrab, DISABLED_Grab) {
    const QString file = qEnvironmentVariable("OVRA_GRAB_TO");
    ASSERT_FALSE(file.isEmpty());
    auto* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    // Window 0 stands for the whole screen; the image format follows from the file's suffix.
    ASSERT_TRUE(screen->grabWindow(0).save(file));
}
