// Starts the built program on a virtual X display as a new user would, with an empty home:
// the main window appears, the monitor tick runs, and quitting ends every process it started.
#include "DesktopSession.h"
#include "testkit/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

using ovra::test::waitFor;

using ovra::test::runTool;
using ovra::test::VirtualDisplay;

// Processes still running the program with this home (children included).
QStringList processesOf(const std::filesystem::path& binary, const QString& home) {
    QStringList found;
    const auto target = std::filesystem::weakly_canonical(binary);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const auto pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        if (linkError || exe != target) continue;
        QFile environ(QString::fromStdString((entry.path() / "environ").string()));
        if (!environ.open(QIODevice::ReadOnly)) continue;
        if (environ.readAll().split('\0').contains(("HOME=" + home).toUtf8())) found << QString::fromStdString(pid);
    }
    return found;
}

} // namespace

TEST(OvraDesktop, NewUserSeesTheWindowTheMonitorTicksAndQuitLeavesNothing) {
    if (const auto missing = ovra::test::missingTool({"Xvfb", "xdotool", "xwininfo", "xprop"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed";

    VirtualDisplay display;
    ASSERT_TRUE(display.start()) << "Xvfb did not start";

    // A new user: nothing in the home but the monitor interval, set to its shortest so the
    // history is written after half a minute of ticks at most.
    ovra::test::TempDir home;
    home.write(".config/Ovra/Ovra.conf", "[General]\novra.mb.interval=0.5\n");
    const QString homePath = QString::fromStdString(home.path().string());
    const auto env = ovra::test::fixtureEnvironment(display.name(), homePath);

    QProcess app;
    ASSERT_TRUE(ovra::test::startProgram(app, env));
    const auto output = [&] { return (app.readAllStandardOutput()).toStdString(); };

    // The window titled "Ovra" comes on screen.
    const QString window = ovra::test::waitForMainWindow(app, env);
    ASSERT_FALSE(window.isEmpty()) << output();
    const auto info = runTool("xwininfo", {"-id", window}, env);
    EXPECT_TRUE(info.out.contains("Map State: IsViewable")) << info.out.toStdString();
    const auto size = [&](const char* field) {
        for (const auto& line : info.out.split('\n'))
            if (line.trimmed().startsWith(QLatin1String(field))) return line.section(':', 1).trimmed().toInt();
        return 0;
    };
    EXPECT_GE(size("Width"), 1080);
    EXPECT_GE(size("Height"), 720);

    // The window carries the app's icon (set once its first frame is painted), and its class is
    // the one the desktop entry names, so panels show that icon and group the window with its
    // launcher.
    QString iconOut;
    const bool hasIcon = waitFor(
        [&] {
            iconOut = runTool("xprop", {"-id", window, "_NET_WM_ICON"}, env).out;
            return iconOut.contains("Icon (16 x 16)") && iconOut.contains("Icon (64 x 64)");
        },
        10000);
    EXPECT_TRUE(hasIcon) << iconOut.left(200).toStdString();
    // The language and the banner's state, restored as defaults, are stored once the first frame
    // is painted.
    QFile settings(homePath + "/.config/Ovra/Ovra.conf");
    QByteArray stored;
    EXPECT_TRUE(waitFor(
        [&] {
            stored = settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray();
            settings.close();
            return stored.contains("ovra.lang=system") && stored.contains("ovra.fdaDismissed=false");
        },
        10000))
        << stored.toStdString();
    QFile entry(QStringLiteral(OVRA_DESKTOP_ENTRY));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << OVRA_DESKTOP_ENTRY;
    QString startupClass;
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith("StartupWMClass=")) startupClass = QString::fromUtf8(line.mid(15)).trimmed();
    EXPECT_FALSE(startupClass.isEmpty()) << "the desktop entry names no window class";
    const auto wmClass = runTool("xprop", {"-id", window, "WM_CLASS"}, env);
    // WM_CLASS(STRING) = "instance", "class"
    const QString windowClass = wmClass.out.section(',', 1).trimmed().remove('"');
    EXPECT_EQ(windowClass, startupClass) << wmClass.out.toStdString();

    // The monitor tick runs: its history of the machine's load reaches the disk.
    const QString history = homePath + "/.local/share/Ovra/metrics-history.json";
    EXPECT_TRUE(waitFor([&] { return QFileInfo(history).size() > 0 || app.state() != QProcess::Running; }, 60000) &&
                QFileInfo(history).size() > 0)
        << "no " << history.toStdString() << "\n"
        << output();
    EXPECT_EQ(app.state(), QProcess::Running);

    // Quit as a user does: the quit shortcut in the focused window (pressed again after a
    // while should a key press land before the focus).
    const bool ended = ovra::test::quitWithShortcut(app, window, env);
    if (!ended) {
        app.kill();
        app.waitForFinished();
    }
    ASSERT_TRUE(ended) << "still running after the quit shortcut\n" << output();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << output();
    EXPECT_TRUE(waitFor([&] { return processesOf(OVRA_BINARY, homePath).isEmpty(); }, 5000))
        << processesOf(OVRA_BINARY, homePath).join(' ').toStdString();
    // Nothing was drawn with a painter that could not start.
    const QByteArray log = app.readAllStandardOutput();
    EXPECT_FALSE(log.contains("QPainter") || log.contains("Painter not active")) << log.toStdString();
}
