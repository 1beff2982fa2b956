// Starts the built program on a virtual X display as a new user would, with an empty home:
// the main window appears, the monitor tick runs, and quitting ends every process it started.
#include "ProcessRun.h"
#include "testkit/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

using ovra::test::waitFor;

ovra::test::ProcessRun runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    return ovra::test::runProcess(program, arguments, env, 10000);
}

// A private X server on the first free display number; stopped with the object.
class VirtualDisplay {
public:
    bool start() {
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({"-displayfd", "1", "-screen", "0", "1440x900x24", "-nolisten", "tcp"});
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        server_.start();
        if (!server_.waitForStarted(10000)) return false;
        // Xvfb writes the display number once it accepts clients.
        QByteArray line;
        waitFor(
            [&] {
                server_.waitForReadyRead(50);
                line += server_.readAllStandardOutput();
                return line.contains('\n') || server_.state() != QProcess::Running;
            },
            20000);
        bool ok = false;
        const int number = line.trimmed().toInt(&ok);
        if (!ok) return false;
        name_ = QStringLiteral(":%1").arg(number);
        return true;
    }
    const QString& name() const { return name_; }
    ~VirtualDisplay() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished();
        }
    }

private:
    QProcess server_;
    QString name_;
};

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
    for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is not installed";

    VirtualDisplay display;
    ASSERT_TRUE(display.start()) << "Xvfb did not start";

    // A new user: nothing in the home but the monitor interval, set to its shortest so the
    // history is written after half a minute of ticks at most.
    ovra::test::TempDir home;
    home.write(".config/Ovra/Ovra.conf", "[General]\novra.mb.interval=0.5\n");
    std::filesystem::create_directories(home / "run");
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    const QString homePath = QString::fromStdString(home.path().string());

    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display.name());
    env.insert("HOME", homePath);
    env.insert("XDG_CONFIG_HOME", homePath + "/.config");
    env.insert("XDG_DATA_HOME", homePath + "/.local/share");
    env.insert("XDG_STATE_HOME", homePath + "/.local/state");
    env.insert("XDG_CACHE_HOME", homePath + "/.cache");
    env.insert("XDG_RUNTIME_DIR", homePath + "/run");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("XAUTHORITY");

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(OVRA_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    const auto output = [&] { return (app.readAllStandardOutput()).toStdString(); };

    // The window titled "Ovra" comes on screen.
    QString window;
    const bool appeared = waitFor(
        [&] {
            const auto search = runTool("xdotool", {"search", "--onlyvisible", "--name", "^Ovra$"}, env);
            window = search.out.section('\n', 0, 0).trimmed();
            return !window.isEmpty() || app.state() != QProcess::Running;
        },
        30000);
    ASSERT_TRUE(appeared && !window.isEmpty()) << output();
    const auto info = runTool("xwininfo", {"-id", window}, env);
    EXPECT_TRUE(info.out.contains("Map State: IsViewable")) << info.out.toStdString();
    const auto size = [&](const char* field) {
        for (const auto& line : info.out.split('\n'))
            if (line.trimmed().startsWith(QLatin1String(field))) return line.section(':', 1).trimmed().toInt();
        return 0;
    };
    EXPECT_GE(size("Width"), 1080);
    EXPECT_GE(size("Height"), 720);

    // The monitor tick runs: its history of the machine's load reaches the disk.
    const QString history = homePath + "/.local/share/Ovra/metrics-history.json";
    EXPECT_TRUE(waitFor([&] { return QFileInfo(history).size() > 0 || app.state() != QProcess::Running; }, 60000) &&
                QFileInfo(history).size() > 0)
        << "no " << history.toStdString() << "\n"
        << output();
    EXPECT_EQ(app.state(), QProcess::Running);

    // Quit as a user does: the quit shortcut in the focused window (pressed again after a
    // while should a key press land before the focus).
    bool ended = false;
    for (int press = 0; press < 5 && !ended; ++press) {
        runTool("xdotool", {"windowfocus", "--sync", window}, env);
        runTool("xdotool", {"key", "--clearmodifiers", "ctrl+q"}, env);
        ended = app.waitForFinished(4000);
    }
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
