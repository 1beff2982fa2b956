// Starts the built program on a virtual X display with a private session bus and a real tray
// (a StatusNotifierWatcher and a standalone tray bar): the items appear in the bar, a click on
// one opens its panel below it, and the panel's quit button ends every process. Without a
// watcher the main window is the app's presence. (This tray offers context menus only through
// a D-Bus menu object, so the context menu is covered by the controller tests.)
#include "ProcessRun.h"
#include "platform/PrivateSessionBus.h"
#include "testkit/TempDir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using ovra::test::waitFor;

ovra::test::ProcessRun tool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    return ovra::test::runProcess(program, arguments, env, 10000);
}

QString artifacts() {
    const char* dir = std::getenv("OVRA_ARTIFACTS");
    return dir && *dir ? QString::fromLocal8Bit(dir) : QDir::currentPath();
}

// A process of the test's own that is stopped with the object.
class Child {
public:
    bool start(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
        p_.setProcessEnvironment(env);
        p_.setProcessChannelMode(QProcess::MergedChannels);
        p_.start(program, args);
        return p_.waitForStarted(10000);
    }
    QProcess& process() { return p_; }
    std::string output() { return (log_ += p_.readAll()).toStdString(); }
    ~Child() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.terminate();
        if (!p_.waitForFinished(5000)) {
            p_.kill();
            p_.waitForFinished();
        }
    }

private:
    QProcess p_;
    QByteArray log_;
};

class VirtualDisplay {
public:
    bool start() {
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        server_.start();
        if (!server_.waitForStarted(10000)) return false;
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
        name_ = QStringLiteral(":%1").arg(number);
        return ok;
    }
    const QString& name() const { return name_; }
    ~VirtualDisplay() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
        server_.waitForFinished();
    }

private:
    QProcess server_;
    QString name_;
};

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};

std::optional<Geometry> geometryOf(const QString& window, const QProcessEnvironment& env) {
    const auto info = tool("xwininfo", {"-id", window}, env);
    Geometry g;
    int found = 0;
    for (const auto& line : info.out.split('\n')) {
        const auto t = line.trimmed();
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
    if (found != 4 || !info.out.contains("IsViewable")) return std::nullopt;
    return g;
}

QStringList visibleWindows(const QProcessEnvironment& env, const QStringList& query) {
    QStringList args{"search", "--onlyvisible"};
    args << query;
    return tool("xdotool", args, env).out.split('\n', Qt::SkipEmptyParts);
}

// The screen of `display` saved to `file` by this test binary run on that display.
bool grabScreen(const QString& display, const QString& file, const QProcessEnvironment& base) {
    auto env = base;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    env.insert("OVRA_GRAB_TO", file);
    const auto run =
        ovra::test::runProcess(QCoreApplication::applicationFilePath(),
                               {"--gtest_filter=ScreenGrab.DISABLED_Grab", "--gtest_also_run_disabled_tests"}, env, 30000);
    return run.status == 0 && QFile::exists(file);
}

class OvraTrayDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"Xvfb", "xdotool", "xwininfo", "dbus-daemon"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty()) GTEST_SKIP() << t << " is not installed";
        ASSERT_TRUE(display.start());
        bus = std::make_unique<ovra::test::PrivateSessionBus>();
        ASSERT_FALSE(bus->address().empty());
        home.write(".config/Ovra/Ovra.conf", "[General]\novra.mb.interval=0.5\novra.onboarded=true\novra.mb.panelScheme=dark\n");
        std::filesystem::create_directories(home / "run");
        std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
        homePath = QString::fromStdString(home.path().string());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display.name());
        env.insert("HOME", homePath);
        env.insert("XDG_CONFIG_HOME", homePath + "/.config");
        env.insert("XDG_DATA_HOME", homePath + "/.local/share");
        env.insert("XDG_STATE_HOME", homePath + "/.local/state");
        env.insert("XDG_CACHE_HOME", homePath + "/.cache");
        env.insert("XDG_RUNTIME_DIR", homePath + "/run");
        env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(bus->address()));
        env.remove("XAUTHORITY");
        env.remove("OVRA_TRAY");
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus->address()), QStringLiteral("tray-desktop-test")));
        ASSERT_TRUE(client->isConnected());
    }
    void TearDown() override {
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tray-desktop-test"));
    }
    bool nameOwned(const char* name) { return client->interface()->isServiceRegistered(QString::fromLatin1(name)).value(); }
    QStringList registeredItems() {
        QDBusInterface watcher("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                               *client);
        return watcher.property("RegisteredStatusNotifierItems").toStringList();
    }
    QStringList ovraProcesses() {
        QStringList found;
        const auto target = std::filesystem::weakly_canonical(OVRA_BINARY);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            std::error_code e;
            if (std::filesystem::read_symlink(entry.path() / "exe", e) != target) continue;
            QFile environ(QString::fromStdString((entry.path() / "environ").string()));
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(("HOME=" + homePath).toUtf8()))
                found << QString::fromStdString(entry.path().filename().string());
        }
        return found;
    }

    VirtualDisplay display;
    std::unique_ptr<ovra::test::PrivateSessionBus> bus;
    ovra::test::TempDir home;
    QString homePath;
    QProcessEnvironment env;
    std::unique_ptr<QDBusConnection> client;
};

TEST_F(OvraTrayDesktop, ItemsInARealTrayOpenTheirPanelBelowTheClickAndQuit) {
    for (const char* t : {"status-notifier-watcher", "gtk-sni-tray-standalone"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty()) GTEST_SKIP() << t << " is not installed";
    Child watcher, tray, app;
    ASSERT_TRUE(watcher.start("status-notifier-watcher", {}, env));
    ASSERT_TRUE(waitFor([&] { return nameOwned("org.kde.StatusNotifierWatcher"); }, 20000)) << watcher.output();
    ASSERT_TRUE(tray.start("gtk-sni-tray-standalone", {"--top", "--beginning", "--size", "30"}, env));
    const QStringList trayQuery{"--class", "gtk-sni-tray"};
    QString trayWindow;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const auto& w : visibleWindows(env, trayQuery))
                if (const auto g = geometryOf(w, env); g && g->w >= 200) trayWindow = w;
            return !trayWindow.isEmpty();
        },
        20000))
        << tray.output();

    ASSERT_TRUE(app.start(QStringLiteral(OVRA_BINARY), {}, env));
    // The three default items register with the watcher.
    ASSERT_TRUE(waitFor([&] { return registeredItems().size() == 3 || app.process().state() != QProcess::Running; }, 30000))
        << registeredItems().join(' ').toStdString() << "\n"
        << app.output();
    // The main window opened at start covers the bar on this desktop without a window manager.
    for (const auto& w : visibleWindows(env, {"--name", "^Ovra$"})) tool("xdotool", {"windowunmap", w}, env);
    const auto bar = geometryOf(trayWindow, env);
    ASSERT_TRUE(bar);
    // Let the tray fetch and draw the icons, then keep a picture of the bar.
    QImage shot;
    const QString shotFile = QDir(artifacts()).filePath("menubar-tray-xvfb.png");
    ASSERT_TRUE(waitFor(
        [&] {
            if (!grabScreen(display.name(), shotFile, env)) return false;
            shot = QImage(shotFile).copy(bar->x, bar->y, std::max(bar->w, 200), bar->h);
            int lit = 0;
            for (int x = 0; x < shot.width(); ++x)
                for (int y = 0; y < shot.height(); ++y) lit += qGray(shot.pixel(x, y)) > 128;
            return lit > 40;
        },
        30000))
        << tray.output();
    shot.save(QDir(artifacts()).filePath("menubar-tray-bar.png"));

    const QStringList ovraQuery{"--class", "ovra"};
    // A click on the first item opens a panel window below the bar.
    const auto before = visibleWindows(env, ovraQuery);
    const int clickX = bar->x + 15, clickY = bar->y + bar->h / 2;
    QString panel;
    ASSERT_TRUE(waitFor(
        [&] {
            tool("xdotool", {"mousemove", QString::number(clickX), QString::number(clickY), "click", "1"}, env);
            for (const auto& w : visibleWindows(env, ovraQuery))
                if (!before.contains(w)) panel = w;
            return !panel.isEmpty() || waitFor(
                                           [&] {
                                               for (const auto& w : visibleWindows(env, ovraQuery))
                                                   if (!before.contains(w)) panel = w;
                                               return !panel.isEmpty();
                                           },
                                           2000);
        },
        20000))
        << app.output() << tray.output();
    const auto pg = geometryOf(panel, env);
    ASSERT_TRUE(pg);
    EXPECT_GE(pg->y, bar->y + bar->h / 2) << "the panel opens below the tray";
    EXPECT_LE(std::abs(pg->x + pg->w / 2 - clickX), pg->w / 2 + 1) << "the panel stands under the click";
    EXPECT_GE(pg->w, 300);
    grabScreen(display.name(), QDir(artifacts()).filePath("menubar-tray-panel.png"), env);

    // The panel's quit button (bottom right) ends the app.
    bool ended = false;
    for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
        tool("xdotool",
             {"mousemove", QString::number(pg->x + pg->w - 12 - 22), QString::number(pg->y + pg->h - 12 - 13), "click", "1"},
             env);
        ended = app.process().waitForFinished(4000);
    }
    ASSERT_TRUE(ended) << "still running after the quit button\n" << app.output();
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0) << app.output();
    EXPECT_TRUE(waitFor([&] { return ovraProcesses().isEmpty(); }, 5000)) << ovraProcesses().join(' ').toStdString();
}

TEST_F(OvraTrayDesktop, WithoutAWatcherTheMainWindowShowsAtStart) {
    Child app;
    ASSERT_TRUE(app.start(QStringLiteral(OVRA_BINARY), {}, env));
    QString window;
    ASSERT_TRUE(waitFor(
        [&] {
            window = visibleWindows(env, {"--name", "^Ovra$"}).value(0);
            return !window.isEmpty() || app.process().state() != QProcess::Running;
        },
        30000))
        << app.output();
    ASSERT_FALSE(window.isEmpty()) << app.output();
    bool ended = false;
    for (int press = 0; press < 5 && !ended; ++press) {
        tool("xdotool", {"windowfocus", "--sync", window}, env);
        tool("xdotool", {"key", "--clearmodifiers", "ctrl+q"}, env);
        ended = app.process().waitForFinished(4000);
    }
    ASSERT_TRUE(ended) << app.output();
    EXPECT_TRUE(waitFor([&] { return ovraProcesses().isEmpty(); }, 5000));
}

// Run by the desktop test in a child on the virtual display: saves the whole screen.
TEST(ScreenGrab, DISABLED_Grab) {
    const QString file = qEnvironmentVariable("OVRA_GRAB_TO");
    ASSERT_FALSE(file.isEmpty());
    auto* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->grabWindow(0).save(file));
}

} // namespace
