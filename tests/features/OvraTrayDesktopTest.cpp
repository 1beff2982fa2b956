// Starts the built program on a virtual X display with a private session bus and a real tray
// (a StatusNotifierWatcher and a standalone tray bar, or the Xfce panel): the items appear in
// the bar, a click on one opens its panel below it, and the panel's quit button ends every
// process. Without a watcher the main window is the app's presence. Every enabled item exports
// its D-Bus menu, and the plain glyphs stand out on a dark and on a light bar.
#include "ChildProgram.h"
#include "DesktopSession.h"
#include "features/menubar/PanelScheme.h"
#include "platform/PrivateSessionBus.h"
#include "platform/desktop/DBusMenu.h"
#include "testkit/TempDir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

namespace {

using ovra::test::ChildProgram;
using ovra::test::waitFor;

using ovra::test::grabScreen;
using ovra::test::runTool;
using ovra::test::visibleWindows;
using Geometry = ovra::test::WindowGeometry;

// User style sheets of the toolkit that paint the standalone tray's bar flat black or light.
constexpr const char* blackBar = "* { background-color: #000000; background-image: none; }\n";
constexpr const char* lightBar = "* { background-color: #f2f2f2; background-image: none; }\n";

// The display as the window manager and the keyboard focus have it, seen on a connection of
// the test's own.
class DisplayProbe {
public:
    explicit DisplayProbe(const QString& display) : c_(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        extents_ = atom("_NET_FRAME_EXTENTS");
        request_ = atom("_NET_REQUEST_FRAME_EXTENTS");
        window_ = xcb_generate_id(c_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(c_);
    }
    ~DisplayProbe() { xcb_disconnect(c_); }
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    // Returns once the window manager has handled all it heard before: it answers a request for
    // the frame extents of a window (one of the probe's, never shown) in turn with everything else.
    bool windowManagerCaughtUp(int ms) {
        if (!window_) return false;
        xcb_delete_property(c_, window_, extents_);
        xcb_client_message_event_t ask{};
        ask.response_type = XCB_CLIENT_MESSAGE;
        ask.format = 32;
        ask.window = window_;
        ask.type = request_;
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ask));
        xcb_flush(c_);
        return waitFor(
            [&] {
                while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                    const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
                    const bool answered = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && change->atom == extents_ &&
                                          change->state == XCB_PROPERTY_NEW_VALUE;
                    std::free(event);
                    if (answered) return true;
                }
                return false;
            },
            ms);
    }
    // The window that has the keyboard focus (none: 0).
    xcb_window_t focus() {
        const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr), &std::free);
        return reply ? reply->focus : 0;
    }

private:
    xcb_atom_t atom(const char* name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr), &std::free);
        return reply ? reply->atom : 0;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0, window_ = 0;
    xcb_atom_t extents_ = 0, request_ = 0;
};

// The item's bus name and object path from the watcher's list ("name" or "name/path").
std::pair<QString, QString> itemAddress(const QString& registered) {
    const int slash = registered.indexOf(QLatin1Char('/'));
    if (slash < 0) return {registered, QStringLiteral("/StatusNotifierItem")};
    return {registered.left(slash), registered.mid(slash)};
}

// The clusters of columns of `bar` that differ from its background: one per drawn item (the
// cells of neighbouring items are apart by their insets at least).
struct Cluster {
    int from = 0, to = 0; // columns, inclusive
    double contrast = 1;  // the cluster's best contrast against the background
};
std::vector<Cluster> drawnClusters(const QImage& bar, const QColor& background) {
    std::vector<Cluster> out;
    bool open = false;
    for (int x = 0; x < bar.width(); ++x) {
        double best = 1;
        for (int y = 0; y < bar.height(); ++y)
            best = std::max(best, ovra::PanelSchemes::contrast(QColor(bar.pixel(x, y)), background));
        const bool drawn = best > 1.15;
        if (drawn && !open) out.push_back({x, x, best});
        if (drawn) {
            out.back().to = x;
            out.back().contrast = std::max(out.back().contrast, best);
        }
        open = drawn;
    }
    return out;
}

class OvraTrayDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = ovra::test::missingTool({"Xvfb", "xdotool", "xwininfo", "dbus-daemon"}); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString() << " is not installed";
        ASSERT_TRUE(display.start());
        bus = std::make_unique<ovra::test::PrivateSessionBus>();
        ASSERT_FALSE(bus->address().empty());
        home.write(".config/Ovra/Ovra.conf", "[General]\novra.mb.interval=0.5\novra.onboarded=true\novra.mb.panelScheme=dark\n");
        homePath = QString::fromStdString(home.path().string());
        env = ovra::test::fixtureEnvironment(display.name(), homePath);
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
    // A click at (x, y) opens a panel and the next one closes it; the first panel opened is kept as `shot`.
    void clickOpensAndClosesAPanel(int x, int y, const std::function<QString()>& panelShown, ChildProgram& app,
                                   const char* shot) {
        const auto click = [&] { runTool("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "1"}, env); };
        click();
        ASSERT_TRUE(waitFor([&] { return !panelShown().isEmpty(); }, 8000)) << app.output();
        if (shot) grabScreen(display.name(), ovra::test::artifactPath(QString::fromLatin1(shot)), env);
        click();
        EXPECT_TRUE(waitFor([&] { return panelShown().isEmpty(); }, 8000)) << "the second click closes the panel\n"
                                                                           << app.output();
    }
    // A click at (x, y) opens a panel that is still shown 3 s later, whatever the window manager
    // does about its activation (a picture of it kept as `shot`); the panel's window id.
    QString panelOpensAndStays(int x, int y, const std::function<QString()>& panelShown, ChildProgram& app, const QString& shot) {
        runTool("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "1"}, env);
        QString panel;
        EXPECT_TRUE(waitFor([&] { return !(panel = panelShown()).isEmpty(); }, 8000)) << app.output();
        if (panel.isEmpty()) return panel;
        QElapsedTimer shown;
        shown.start();
        bool kept = true;
        // The panel's own window is asked about: a search of all windows fails now and then while
        // others come and go (a tooltip), which would read as the panel gone.
        waitFor(
            [&] {
                kept = runTool("xwininfo", {"-id", panel}, env).out.contains("IsViewable");
                return !kept || shown.elapsed() >= 3000;
            },
            10000);
        EXPECT_TRUE(kept) << "the panel closed by itself after " << shown.elapsed() << " ms\n" << app.output();
        grabScreen(display.name(), ovra::test::artifactPath(shot), env);
        return panel;
    }
    // The panel opened at (x, y) stays, then closes on Escape; opened again, on a click at
    // `elsewhere` (a point of the screen outside the panel and the bar).
    void panelStaysUntilEscapeOrAClickElsewhere(int x, int y, QPoint elsewhere, ChildProgram& app, const QString& name) {
        const auto panelShown = newAppWindow();
        if (panelOpensAndStays(x, y, panelShown, app, QStringLiteral("menubar-tray-%1-kept.png").arg(name)).isEmpty()) return;
        runTool("xdotool", {"key", "Escape"}, env);
        EXPECT_TRUE(waitFor([&] { return panelShown().isEmpty(); }, 5000)) << "Escape closes the panel\n" << app.output();
        const QString panel = panelOpensAndStays(x, y, panelShown, app, QStringLiteral("menubar-tray-%1-again.png").arg(name));
        if (panel.isEmpty()) return;
        if (const auto g = ovra::test::windowGeometry(panel, env)) {
            EXPECT_FALSE(QRect(g->x, g->y, g->w, g->h).contains(elsewhere)) << "the click elsewhere lands on the panel";
        }
        runTool("xdotool", {"mousemove", QString::number(elsewhere.x()), QString::number(elsewhere.y()), "click", "1"}, env);
        EXPECT_TRUE(waitFor([&] { return panelShown().isEmpty(); }, 5000)) << "a click elsewhere closes the panel\n"
                                                                           << app.output();
        grabScreen(display.name(), ovra::test::artifactPath(QStringLiteral("menubar-tray-%1-closed.png").arg(name)), env);
    }
    // A child of this test binary on the display, running the disabled test `name`.
    ovra::test::ProcessRun runChild(const char* name, int ms = 15000) {
        return ovra::test::runProcess(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=%1").arg(QLatin1String(name)), "--gtest_also_run_disabled_tests"}, env, ms);
    }
    bool childStart(ChildProgram& child, const char* name) {
        return child.start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--gtest_filter=%1").arg(QLatin1String(name)), "--gtest_also_run_disabled_tests"},
                           env);
    }
    // The panel opened by a click at `first` holds nothing of the desktop's input: another
    // client's hold of the keyboard and the pointer on the root window (a screen locker's)
    // succeeds; a window opened while it shows gets the focus and the keys typed, and the panel
    // closes.
    void panelHoldsNothing(QPoint first, ChildProgram& app) {
        const auto panelShown = newAppWindow();
        const auto open = [&](QPoint at) {
            runTool("xdotool",
                    {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1", "mousemove", "1400", "880"},
                    env);
            return waitFor([&] { return !panelShown().isEmpty(); }, 8000);
        };
        ASSERT_TRUE(open(first)) << app.output();
        ovra::test::ProcessRun hold;
        EXPECT_TRUE(waitFor(
            [&] {
                hold = runChild("RootHold.DISABLED_KeyboardAndPointer");
                return hold.status == 0;
            },
            10000))
            << "a locker cannot hold the keyboard and the pointer while the panel shows\n"
            << hold.out.toStdString();

        if (panelShown().isEmpty()) {
            ASSERT_TRUE(open(first)) << app.output();
        }
        ChildProgram typing;
        ASSERT_TRUE(childStart(typing, "TypingTarget.DISABLED_Window"));
        QString target, focused;
        EXPECT_TRUE(waitFor(
            [&] {
                target = visibleWindows(env, {"--name", "^ovra-typing-target$"}).value(0);
                focused = runTool("xdotool", {"getwindowfocus"}, env).out.trimmed();
                return !target.isEmpty() && focused == target;
            },
            10000))
            << "the new window " << target.toStdString() << " never got the focus (" << focused.toStdString() << " has it)\n"
            << typing.output();
        grabScreen(display.name(), ovra::test::artifactPath("menubar-tray-new-window.png"), env);
        runTool("xdotool", {"type", "typed"}, env);
        EXPECT_TRUE(typing.process().waitForFinished(10000));
        EXPECT_NE(typing.output().find("got: typed"), std::string::npos) << "the new window did not get the keys typed\n"
                                                                         << typing.output();
        EXPECT_TRUE(waitFor([&] { return panelShown().isEmpty(); }, 5000))
            << "the panel closes as another window takes the focus";
    }
    // With the panel of the item at `first` open, one click on its neighbour at `next` opens the
    // neighbour's panel below it, which keeps the keyboard focus once the window manager has
    // handled all that the click did; a click at `elsewhere` closes it. With `lateManager` the
    // window manager gets its turn only after the new panel showed, as on a busy machine: the
    // app stands still while the tray handles the click and tells the app of it, then the
    // window manager stands still until the new panel shows.
    void neighbourOpensItsPanel(QPoint first, QPoint next, QPoint elsewhere, bool lateManager, ChildProgram& wm,
                                ChildProgram& app) {
        const auto panelShown = newAppWindow();
        // The panel shown, centred nearer to the item at `at` than to the one at `other`.
        QString panel;
        const auto panelUnder = [&](QPoint at, QPoint other) {
            panel = panelShown();
            const auto g = panel.isEmpty() ? std::nullopt : ovra::test::windowGeometry(panel, env);
            return g && std::abs(g->x + g->w / 2 - at.x()) < std::abs(g->x + g->w / 2 - other.x());
        };
        const auto click = [&](QPoint at) {
            runTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}, env);
        };
        click(first);
        ASSERT_TRUE(waitFor([&] { return panelUnder(first, next); }, 8000)) << app.output();
        bool opened = false;
        if (!lateManager) {
            click(next);
            opened = waitFor([&] { return panelUnder(next, first); }, 8000);
        } else {
            ChildProgram monitor;
            // Each line as it comes (the monitor's output is a pipe here).
            ASSERT_TRUE(monitor.start(
                "stdbuf", {"-oL", "dbus-monitor", "type='method_call',interface='org.kde.StatusNotifierItem',member='Activate'"},
                env));
            const auto monitorSaw = [&](const char* text) {
                monitor.process().waitForReadyRead(100);
                return monitor.output().find(text) != std::string::npos;
            };
            // Listening once the bus took it for a monitor.
            ASSERT_TRUE(waitFor([&] { return monitorSaw("NameLost"); }, 10000)) << monitor.output();
            const auto appId = static_cast<pid_t>(app.process().processId());
            const auto wmId = static_cast<pid_t>(wm.process().processId());
            ::kill(appId, SIGSTOP);
            click(next);
            const bool told = waitFor([&] { return monitorSaw("member=Activate"); }, 10000);
            ::kill(wmId, SIGSTOP);
            ::kill(appId, SIGCONT);
            opened = waitFor([&] { return panelUnder(next, first); }, 8000);
            ::kill(wmId, SIGCONT);
            EXPECT_TRUE(told) << "the tray never told the app of the click\n" << monitor.output();
        }
        ASSERT_TRUE(opened) << "one click on the neighbouring glyph does not open its panel\n" << app.output();
        DisplayProbe probe(display.name());
        ASSERT_TRUE(probe.windowManagerCaughtUp(10000)) << wm.output();
        EXPECT_EQ(probe.focus(), panel.toULong(nullptr, 0)) << "the neighbour's panel lost the keyboard focus";
        EXPECT_TRUE(panelUnder(next, first)) << "the neighbour's panel closed\n" << app.output();
        grabScreen(
            display.name(),
            ovra::test::artifactPath(QStringLiteral("menubar-tray-neighbour%1.png").arg(lateManager ? "-late-manager" : "")),
            env);
        click(elsewhere);
        EXPECT_TRUE(waitFor([&] { return panelShown().isEmpty(); }, 5000)) << "a click elsewhere closes the panel\n"
                                                                           << app.output();
    }
    // Every question about a single property of the item's menu is answered, for any id and any
    // name (a value, or an error): a call left unanswered ends in NoReply when its time is up.
    void menuPropertiesAnswerAtOnce(const QString& registered) {
        const auto [service, path] = itemAddress(registered);
        const std::pair<int, const char*> asked[] = {{1, "label"},  {1, "icon-name"}, {2, "label"},
                                                     {-1, "label"}, {99, "visible"},  {0, "no-such-property"}};
        for (const auto& [id, name] : asked) {
            auto call = QDBusMessage::createMethodCall(service, QString::fromLatin1(ovra::DBusMenu::path),
                                                       "com.canonical.dbusmenu", "GetProperty");
            call << id << QString::fromLatin1(name);
            const auto reply = client->call(call, QDBus::Block, 1000);
            EXPECT_NE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NoReply")) << id << " " << name;
            EXPECT_NE(reply.type(), QDBusMessage::InvalidMessage) << id << " " << name;
        }
    }
    // The standalone tray bar along the top of the screen, in the toolkit theme `theme` with the
    // user style sheet `css` (none: the theme's own colours); its place once it is shown.
    std::optional<Geometry> startStandaloneTray(ChildProgram& tray, const char* theme, const char* css = nullptr) {
        if (css)
            home.write(".config/gtk-3.0/gtk.css", css);
        else
            std::filesystem::remove(home.path() / ".config/gtk-3.0/gtk.css");
        auto trayEnv = env;
        trayEnv.insert("GTK_THEME", QString::fromLatin1(theme));
        EXPECT_TRUE(tray.start("gtk-sni-tray-standalone", {"--top", "--beginning", "--size", "30"}, trayEnv));
        QString window;
        EXPECT_TRUE(waitFor(
            [&] {
                for (const auto& w : visibleWindows(env, {"--class", "gtk-sni-tray"}))
                    if (const auto g = ovra::test::windowGeometry(w, env); g && g->w >= 200) window = w;
                return !window.isEmpty();
            },
            45000))
            << tray.output();
        return ovra::test::windowGeometry(window, env);
    }

    // A watcher, the standalone tray bar (see startStandaloneTray) and the app, once its seven
    // items registered, with its main window out of the way; the bar's place.
    std::optional<Geometry> startTrayAndApp(ChildProgram& watcher, ChildProgram& tray, ChildProgram& app, const char* theme,
                                            const char* css = nullptr) {
        EXPECT_TRUE(watcher.start("status-notifier-watcher", {}, env));
        EXPECT_TRUE(waitFor([&] { return nameOwned("org.kde.StatusNotifierWatcher"); }, 20000)) << watcher.output();
        const auto bar = startStandaloneTray(tray, theme, css);
        if (!bar) return bar;
        EXPECT_TRUE(app.start(QStringLiteral(OVRA_BINARY), {}, env));
        EXPECT_TRUE(waitFor([&] { return registeredItems().size() == 7 || app.process().state() != QProcess::Running; }, 30000))
            << registeredItems().join(' ').toStdString() << "\n"
            << app.output();
        hideMainWindow();
        return bar;
    }

    // The menu's quit entry of the first registered item ends the app.
    void quitThroughTheMenu(ChildProgram& app) {
        const auto [service, path] = itemAddress(registeredItems().value(0));
        auto quit =
            QDBusMessage::createMethodCall(service, QString::fromLatin1(ovra::DBusMenu::path), "com.canonical.dbusmenu", "Event");
        quit << 4 << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        client->call(quit, QDBus::Block, 5000);
        ASSERT_TRUE(app.process().waitForFinished(10000)) << app.output();
        EXPECT_EQ(app.process().exitCode(), 0);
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

    // The labels of the D-Bus menu that a registered item names in its Menu property.
    QStringList menuLabels(const QString& registered) {
        const auto [service, path] = itemAddress(registered);
        QDBusInterface props(service, path, "org.freedesktop.DBus.Properties", *client);
        const QDBusReply<QDBusVariant> menu =
            props.call("Get", QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu"));
        if (!menu.isValid()) return {QStringLiteral("no Menu property: ") + menu.error().message()};
        const QString menuPath = menu.value().variant().value<QDBusObjectPath>().path();
        if (menuPath.isEmpty()) return {QStringLiteral("an empty Menu path")};
        auto call = QDBusMessage::createMethodCall(service, menuPath, "com.canonical.dbusmenu", "GetLayout");
        call << 0 << -1 << QStringList();
        const auto reply = client->call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage) return {QStringLiteral("GetLayout failed: ") + reply.errorMessage()};
        ovra::DBusMenuLayout layout;
        reply.arguments().value(1).value<QDBusArgument>() >> layout;
        QStringList labels;
        for (const auto& child : layout.children)
            labels << (child.properties.value("type").toString() == "separator" ? QStringLiteral("-")
                                                                                : child.properties.value("label").toString());
        return labels;
    }

    // The main window opened at start covers the bar on this desktop without a window manager;
    // on a busy machine it may map only after the items registered, so every picture of the bar
    // first takes it away again.
    void hideMainWindow() {
        for (const auto& w : visibleWindows(env, {"--name", "^Ovra$"})) runTool("xdotool", {"windowunmap", w}, env);
    }

    struct BarShot {
        QColor background;
        std::vector<Cluster> items;
    };
    // How the drawn runs of a bar's picture make its items: runs at most `gap` pixels apart are
    // one item (the pieces of one glyph: a network cell's arrows and rates, the faint old bars of
    // a history), or, on a bar of square cells `cell` pixels wide, the runs of one cell are. A
    // glyph's pieces (the gauge's dots) would count as items of their own otherwise, and the bar
    // would pass for complete before its last items are drawn.
    struct Items {
        int gap = 0;
        int cell = 0;
    };
    // The bar's picture once `count` items are drawn on it and it is of the scheme asked for
    // (kept as artifacts under `name`), and each drawn item's best contrast against its colour.
    BarShot barShot(const Geometry& bar, const QString& name, std::size_t count, Items grouping, bool dark) {
        BarShot out;
        QImage shot;
        const QString file = ovra::test::artifactPath(QStringLiteral("menubar-tray-%1.png").arg(name));
        waitFor(
            [&] {
                hideMainWindow();
                if (!grabScreen(display.name(), file, env)) return false;
                shot = QImage(file).copy(bar.x, bar.y, bar.w, bar.h);
                out.background = ovra::PanelSchemes::dominantColour(shot).value_or(Qt::gray);
                out.items.clear();
                const auto together = [&](const Cluster& last, const Cluster& c) {
                    return grouping.cell > 0 ? last.from / grouping.cell == c.from / grouping.cell
                                             : c.from - last.to <= grouping.gap;
                };
                for (const auto& c : drawnClusters(shot, out.background))
                    if (!out.items.empty() && together(out.items.back(), c)) {
                        out.items.back().to = c.to;
                        out.items.back().contrast = std::max(out.items.back().contrast, c.contrast);
                    } else {
                        out.items.push_back(c);
                    }
                return out.items.size() >= count && ovra::PanelSchemes::isDark(out.background) == dark;
            },
            30000);
        shot.save(ovra::test::artifactPath(QStringLiteral("menubar-tray-bar-%1.png").arg(name)));
        if (out.items.size() < count) {
            // What else stood on the screen then: a window over the bar hides items.
            QStringList windows;
            for (const auto& w : visibleWindows(env, {"--name", "."}))
                if (const auto g = ovra::test::windowGeometry(w, env))
                    windows << QStringLiteral("%1 %2,%3 %4x%5").arg(w).arg(g->x).arg(g->y).arg(g->w).arg(g->h);
            ADD_FAILURE() << name.toStdString() << ": bar " << bar.x << "," << bar.y << " " << bar.w << "x" << bar.h
                          << ", windows: " << windows.join(QStringLiteral("; ")).toStdString();
        }
        return out;
    }
    // The bar's picture once its seven items are drawn: the bar is of the scheme asked for and
    // every item reaches 4.5:1 against it.
    BarShot readableBar(const Geometry& bar, const QString& name, bool dark, Items grouping) {
        constexpr std::size_t count = 7;
        BarShot shot = barShot(bar, name, count, grouping, dark);
        EXPECT_EQ(ovra::PanelSchemes::isDark(shot.background), dark)
            << name.toStdString() << " " << shot.background.name().toStdString();
        EXPECT_GE(shot.items.size(), count) << name.toStdString();
        for (const auto& c : shot.items)
            EXPECT_GE(c.contrast, 4.5) << name.toStdString() << " columns " << c.from << "-" << c.to << " on "
                                       << shot.background.name().toStdString();
        return shot;
    }
    // A finder of the app's window that was not shown yet when it was made (an item's panel).
    std::function<QString()> newAppWindow() {
        const QStringList query{"--class", "ovra"};
        return [this, query, before = visibleWindows(env, query)] {
            for (const auto& w : visibleWindows(env, query))
                if (!before.contains(w)) return w;
            return QString();
        };
    }
    // The settings as a save replaces them (a new file renamed over the old one): the running
    // app, which follows the file, never reads it half written.
    void writeSettings(const char* scheme) {
        const auto written =
            home.write(".config/Ovra/Ovra.conf.new",
                       std::string("[General]\novra.mb.interval=0.5\novra.onboarded=true\novra.mb.panelScheme=") + scheme +
                           "\novra.mb.disk=true\novra.mb.temp=true\novra.mb.gpu=true\novra.mb.combined=true\n");
        std::filesystem::rename(written, home.path() / ".config/Ovra/Ovra.conf");
    }

    ovra::test::VirtualDisplay display{1280, 800};
    std::unique_ptr<ovra::test::PrivateSessionBus> bus;
    ovra::test::TempDir home;
    QString homePath;
    QProcessEnvironment env;
    std::unique_ptr<QDBusConnection> client;
};

TEST_F(OvraTrayDesktop, ItemsInARealTrayOpenTheirPanelBelowTheClickAndQuit) {
    if (const auto missing = ovra::test::missingTool({"status-notifier-watcher", "gtk-sni-tray-standalone"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    ChildProgram watcher, tray, app;
    ASSERT_TRUE(watcher.start("status-notifier-watcher", {}, env));
    ASSERT_TRUE(waitFor([&] { return nameOwned("org.kde.StatusNotifierWatcher"); }, 20000)) << watcher.output();
    ASSERT_TRUE(tray.start("gtk-sni-tray-standalone", {"--top", "--beginning", "--size", "30"}, env));
    const QStringList trayQuery{"--class", "gtk-sni-tray"};
    QString trayWindow;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const auto& w : visibleWindows(env, trayQuery))
                if (const auto g = ovra::test::windowGeometry(w, env); g && g->w >= 200) trayWindow = w;
            return !trayWindow.isEmpty();
        },
        45000))
        << tray.output();

    ASSERT_TRUE(app.start(QStringLiteral(OVRA_BINARY), {}, env));
    // The three default items register with the watcher.
    ASSERT_TRUE(waitFor([&] { return registeredItems().size() == 3 || app.process().state() != QProcess::Running; }, 30000))
        << registeredItems().join(' ').toStdString() << "\n"
        << app.output();
    hideMainWindow();
    const auto bar = ovra::test::windowGeometry(trayWindow, env);
    ASSERT_TRUE(bar);
    // Let the tray fetch and draw the icons, then keep a picture of the bar.
    QImage shot;
    const QString shotFile = ovra::test::artifactPath("menubar-tray-xvfb.png");
    ASSERT_TRUE(waitFor(
        [&] {
            hideMainWindow();
            if (!grabScreen(display.name(), shotFile, env)) return false;
            shot = QImage(shotFile).copy(bar->x, bar->y, std::max(bar->w, 200), bar->h);
            int lit = 0;
            for (int x = 0; x < shot.width(); ++x)
                for (int y = 0; y < shot.height(); ++y) lit += qGray(shot.pixel(x, y)) > 128;
            return lit > 40;
        },
        30000))
        << tray.output();
    shot.save(ovra::test::artifactPath("menubar-tray-bar.png"));

    const QStringList ovraQuery{"--class", "ovra"};
    // A click on the first item opens a panel window below the bar.
    const auto before = visibleWindows(env, ovraQuery);
    const int clickX = bar->x + 15, clickY = bar->y + bar->h / 2;
    QString panel;
    ASSERT_TRUE(waitFor(
        [&] {
            runTool("xdotool", {"mousemove", QString::number(clickX), QString::number(clickY), "click", "1"}, env);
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
        45000))
        << app.output() << tray.output();
    const auto pg = ovra::test::windowGeometry(panel, env);
    ASSERT_TRUE(pg);
    EXPECT_GE(pg->y, bar->y + bar->h / 2) << "the panel opens below the tray";
    EXPECT_LE(std::abs(pg->x + pg->w / 2 - clickX), pg->w / 2 + 1) << "the panel stands under the click";
    EXPECT_GE(pg->w, 300);
    grabScreen(display.name(), ovra::test::artifactPath("menubar-tray-panel.png"), env);

    // The panel's quit button (bottom right) ends the app.
    bool ended = false;
    for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
        // Where the panel stands now: it may have settled to its full height since it mapped.
        const auto at = ovra::test::windowGeometry(panel, env).value_or(*pg);
        runTool("xdotool",
                {"mousemove", QString::number(at.x + at.w - 12 - 22), QString::number(at.y + at.h - 12 - 13), "click", "1"}, env);
        ended = app.process().waitForFinished(4000);
    }
    ASSERT_TRUE(ended) << "still running after the quit button\n" << app.output();
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0) << app.output();
    EXPECT_TRUE(waitFor([&] { return ovraProcesses().isEmpty(); }, 5000)) << ovraProcesses().join(' ').toStdString();
}

TEST_F(OvraTrayDesktop, WithoutAWatcherTheMainWindowShowsAtStart) {
    ChildProgram app;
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
        runTool("xdotool", {"windowfocus", "--sync", window}, env);
        runTool("xdotool", {"key", "--clearmodifiers", "ctrl+q"}, env);
        ended = app.process().waitForFinished(4000);
    }
    ASSERT_TRUE(ended) << app.output();
    EXPECT_TRUE(waitFor([&] { return ovraProcesses().isEmpty(); }, 5000));
}

// Every item of a real tray: registered, with its D-Bus menu; its glyphs read on a dark bar and,
// after the setting changes in the file while the app runs, redrawn for a light bar; each item's panel
// opens and closes by click; the menu's quit entry ends the app.
TEST_F(OvraTrayDesktop, EveryItemHasItsMenuReadsOnDarkAndLightBarsAndTogglesItsPanel) {
    if (const auto missing = ovra::test::missingTool({"status-notifier-watcher", "gtk-sni-tray-standalone"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    writeSettings("dark");
    ChildProgram watcher, app;
    auto tray = std::make_unique<ChildProgram>();
    const QStringList trayQuery{"--class", "gtk-sni-tray"};
    auto bar = startTrayAndApp(watcher, *tray, app, "Adwaita:dark");
    ASSERT_TRUE(bar);
    ASSERT_FALSE(HasFailure());

    // Each item's menu: the host finds it through the item's Menu property.
    for (const auto& registered : registeredItems())
        EXPECT_EQ(menuLabels(registered), (QStringList{"打开 Ovra", "设置…", "-", "退出 Ovra"})) << registered.toStdString();

    // The host's own menu on a right click (a picture for the record: the menu window is the host's).
    {
        const int x = bar->x + bar->h / 2, y = bar->y + bar->h / 2;
        const auto windows = visibleWindows(env, trayQuery).size();
        runTool("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "3"}, env);
        waitFor([&] { return visibleWindows(env, trayQuery).size() > windows; }, 3000);
        grabScreen(display.name(), ovra::test::artifactPath("menubar-tray-menu.png"), env);
        runTool("xdotool", {"key", "Escape"}, env);
    }

    // The bar's picture, once every item is drawn; each item's best contrast against the bar.
    readableBar(*bar, QStringLiteral("dark"), true, {.cell = bar->h});

    // The setting changes in the file while the app runs, and the bar turns light (a user style
    // sheet of the toolkit): the items are drawn again for a light bar and read on it.
    writeSettings("light");
    tray.reset();
    tray = std::make_unique<ChildProgram>();
    bar = startStandaloneTray(*tray, "Adwaita", lightBar);
    ASSERT_TRUE(bar);
    readableBar(*bar, QStringLiteral("light"), false, {.cell = bar->h});

    // Each item's panel opens below it on a click and closes on the next.
    const auto panelShown = newAppWindow();
    const int itemWidth = bar->h; // square cells as tall as the bar
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        clickOpensAndClosesAPanel(bar->x + itemWidth * i + itemWidth / 2, bar->y + bar->h / 2, panelShown, app,
                                  i == 0 ? "menubar-tray-panel-light.png" : nullptr);
        if (HasFatalFailure()) return;
    }
    quitThroughTheMenu(app);
}

// The settings daemon of the Xfce desktop, where Debian installs it.
QString xfconfDaemon() {
    for (const auto& dir : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString candidate = QStringLiteral("/usr/lib/%1/xfce4/xfconf/xfconfd").arg(dir);
        if (QFile::exists(candidate)) return candidate;
    }
    for (const char* path : {"/usr/lib/xfce4/xfconf/xfconfd", "/usr/libexec/xfconfd"})
        if (QFile::exists(QString::fromLatin1(path))) return QString::fromLatin1(path);
    return {};
}

// A plugin of the Xfce panel that takes the room left over and draws nothing.
std::string spacer(int id) {
    const std::string name = "plugin-" + std::to_string(id);
    return "  <property name=\"" + name +
           "\" type=\"string\" value=\"separator\">\n"
           "   <property name=\"expand\" type=\"bool\" value=\"true\"/>\n"
           "   <property name=\"style\" type=\"uint\" value=\"0\"/>\n"
           "  </property>\n";
}

// One panel along the top of the screen holding the notification area in its middle (where a
// panel opens centred under the item clicked, not pushed against the screen's edge), in a solid
// colour of grey level `level` (0...1).
std::string xfcePanelChannel(double level) {
    const std::string v = std::to_string(level);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<channel name=\"xfce4-panel\" version=\"1.0\">\n"
           " <property name=\"configver\" type=\"int\" value=\"2\"/>\n"
           " <property name=\"panels\" type=\"array\">\n"
           "  <value type=\"int\" value=\"1\"/>\n"
           "  <property name=\"panel-1\" type=\"empty\">\n"
           "   <property name=\"position\" type=\"string\" value=\"p=6;x=640;y=15\"/>\n"
           "   <property name=\"length\" type=\"uint\" value=\"100\"/>\n"
           "   <property name=\"position-locked\" type=\"bool\" value=\"true\"/>\n"
           "   <property name=\"size\" type=\"uint\" value=\"30\"/>\n"
           "   <property name=\"background-style\" type=\"uint\" value=\"1\"/>\n"
           "   <property name=\"background-rgba\" type=\"array\">\n"
           "    <value type=\"double\" value=\"" +
           v + "\"/><value type=\"double\" value=\"" + v +
           "\"/>\n"
           "    <value type=\"double\" value=\"" +
           v +
           "\"/><value type=\"double\" value=\"1\"/>\n"
           "   </property>\n"
           "   <property name=\"plugin-ids\" type=\"array\">\n"
           "    <value type=\"int\" value=\"2\"/><value type=\"int\" value=\"1\"/><value type=\"int\" value=\"3\"/>\n"
           "   </property>\n"
           "  </property>\n"
           " </property>\n"
           " <property name=\"plugins\" type=\"empty\">\n"
           "  <property name=\"plugin-1\" type=\"string\" value=\"systray\"/>\n" +
           spacer(2) + spacer(3) +
           " </property>\n"
           "</channel>\n";
}

// The panel's colour as the user's theme sets it, while it runs.
bool setXfcePanelLevel(double level, const QProcessEnvironment& env) {
    QStringList args{"-c", "xfce4-panel", "-p", "/panels/panel-1/background-rgba"};
    const QString v = QString::number(level);
    for (const QString& c : {v, v, v, QStringLiteral("1")})
        args << "-t"
             << "double"
             << "-s" << c;
    return runTool("xfconf-query", args, env).status == 0;
}

// The Xfce desktop as a user has it: its window manager (which never activates a panel's
// window), its panel with the notification area (its own StatusNotifierWatcher) as the tray, and
// the app on "auto". Every item registers and has its menu, which answers any property question
// at once; the glyphs read on a fresh light panel and after every switch of the panel's colour
// while the app runs; a panel opened by a click stays until Escape or a click elsewhere; each
// item's click opens and closes its panel.
TEST_F(OvraTrayDesktop, UnderXfwmTheXfcePanelsItemsFollowItsColourAndTheirPanelsStay) {
    const QString daemon = xfconfDaemon();
    if (QStandardPaths::findExecutable(QStringLiteral("xfce4-panel")).isEmpty() || daemon.isEmpty())
        GTEST_SKIP() << "the Xfce panel (Debian package xfce4-panel, which scripts/setup installs) is not installed";
    if (const auto missing = ovra::test::missingTool({"xfwm4", "xprop", "dbus-monitor", "stdbuf"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed (scripts/setup installs it)";
    writeSettings("auto");
    home.write(".config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml", xfcePanelChannel(0.95));
    ChildProgram settingsDaemon, wm, panel, app;
    // The private bus starts no service: the settings daemon runs as the test's own child.
    ASSERT_TRUE(settingsDaemon.start(daemon, {}, env));
    ASSERT_TRUE(waitFor([&] { return nameOwned("org.xfce.Xfconf"); }, 20000)) << settingsDaemon.output();
    auto sessionEnv = env;
    sessionEnv.remove("SESSION_MANAGER");
    ASSERT_TRUE(wm.start("xfwm4", {"--compositor=off"}, sessionEnv));
    ASSERT_TRUE(waitFor(
        [&] {
            return runTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, env).out.contains("window id");
        },
        20000))
        << wm.output();
    ASSERT_TRUE(panel.start("xfce4-panel", {}, sessionEnv));
    QString window;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const auto& w : visibleWindows(env, {"--class", "xfce4-panel"}))
                if (const auto g = ovra::test::windowGeometry(w, env); g && g->w >= 1200 && g->h < 100) window = w;
            return !window.isEmpty() && nameOwned("org.kde.StatusNotifierWatcher");
        },
        30000))
        << panel.output() << wm.output();
    // The bar spans the screen (its length is 100%); a panel may map at a passing size first,
    // so the geometry is read once it is the final one.
    const auto bar = ovra::test::windowGeometry(window, env);
    ASSERT_TRUE(bar);

    ASSERT_TRUE(app.start(QStringLiteral(OVRA_BINARY), {}, env));
    ASSERT_TRUE(waitFor([&] { return registeredItems().size() == 7 || app.process().state() != QProcess::Running; }, 30000))
        << registeredItems().join(' ').toStdString() << "\n"
        << app.output() << panel.output();
    hideMainWindow();
    for (const auto& registered : registeredItems())
        EXPECT_EQ(menuLabels(registered), (QStringList{"打开 Ovra", "设置…", "-", "退出 Ovra"})) << registered.toStdString();
    menuPropertiesAnswerAtOnce(registeredItems().value(0));

    // The pieces of one item (the network cell's arrows and rates, a history's faint bars) stand
    // at most 3 pixels apart; cells of neighbouring items further.
    constexpr int itemGap = 3;
    readableBar(*bar, QStringLiteral("xfce-fresh-light"), false, {.gap = itemGap});
    // The panel turns dark, then light again, while the app runs: no click tells the app.
    ASSERT_TRUE(setXfcePanelLevel(0.12, env));
    readableBar(*bar, QStringLiteral("xfce-dark"), true, {.gap = itemGap});
    ASSERT_TRUE(setXfcePanelLevel(0.95, env));
    const auto lightBar = readableBar(*bar, QStringLiteral("xfce-light"), false, {.gap = itemGap});
    if (HasFailure()) ADD_FAILURE() << "app:\n" << app.output() << "\npanel:\n" << panel.output();
    const auto& items = lightBar.items;
    ASSERT_FALSE(items.empty());

    // The first item's panel stays until Escape, and until a click on the empty desktop.
    panelStaysUntilEscapeOrAClickElsewhere(bar->x + (items[0].from + items[0].to) / 2, bar->y + bar->h / 2,
                                           QPoint(bar->x + bar->w * 3 / 4, bar->y + 600), app, QStringLiteral("xfwm"));
    panelHoldsNothing({bar->x + (items[0].from + items[0].to) / 2, bar->y + bar->h / 2}, app);
    if (HasFatalFailure()) return;
    // A neighbouring glyph opens its own panel on one click, whenever the window manager gets its turn.
    const auto itemAt = [&](std::size_t i) { return QPoint(bar->x + (items[i].from + items[i].to) / 2, bar->y + bar->h / 2); };
    const QPoint elsewhere(bar->x + bar->w * 3 / 4, bar->y + 600);
    for (const bool lateManager : {false, true}) {
        SCOPED_TRACE(lateManager ? "the window manager late" : "the window manager in time");
        neighbourOpensItsPanel(itemAt(lateManager ? 2 : 1), itemAt(lateManager ? 3 : 2), elsewhere, lateManager, wm, app);
        if (HasFatalFailure()) return;
    }

    // Each item's panel opens on a click at the item and closes on the next click there.
    const auto panelShown = newAppWindow();
    EXPECT_EQ(items.size(), 7u);
    for (std::size_t i = 0; i < std::min<std::size_t>(items.size(), 7); ++i) {
        SCOPED_TRACE(i);
        const auto& item = items[i];
        clickOpensAndClosesAPanel(bar->x + (item.from + item.to) / 2, bar->y + bar->h / 2, panelShown, app,
                                  i == 0 ? "menubar-tray-xfce-panel.png" : nullptr);
        if (HasFatalFailure()) return;
    }
    quitThroughTheMenu(app);
}

// The standalone tray, whose bar keeps no strip of the screen (nothing tells where it is until
// a click), with the app on "auto": the glyphs read on its black bar before any click; a panel
// opened by a click stays without a window manager to activate it, until Escape or a click
// elsewhere; when the bar turns light the glyphs follow it.
TEST_F(OvraTrayDesktop, OnTheStandaloneTrayGlyphsReadOnABlackAndALightBarAndPanelsStay) {
    if (const auto missing = ovra::test::missingTool({"status-notifier-watcher", "gtk-sni-tray-standalone"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    writeSettings("auto");
    ChildProgram watcher, app;
    auto tray = std::make_unique<ChildProgram>();
    auto bar = startTrayAndApp(watcher, *tray, app, "Adwaita", blackBar);
    ASSERT_TRUE(bar);
    ASSERT_FALSE(HasFailure());
    readableBar(*bar, QStringLiteral("standalone-black"), true, {.cell = bar->h});

    const int itemWidth = bar->h; // square cells as tall as the bar
    hideMainWindow();
    panelStaysUntilEscapeOrAClickElsewhere(bar->x + itemWidth / 2, bar->y + bar->h / 2, QPoint(bar->x + 1000, bar->y + 600), app,
                                           QStringLiteral("standalone"));

    tray.reset();
    tray = std::make_unique<ChildProgram>();
    bar = startStandaloneTray(*tray, "Adwaita", lightBar);
    ASSERT_TRUE(bar);
    readableBar(*bar, QStringLiteral("standalone-light"), false, {.cell = bar->h});
    quitThroughTheMenu(app);
}

} // namespace

// Run by the tray tests in a child on the virtual display: a screen locker's hold of the
// keyboard and the pointer on the root window; it succeeds only while no other client holds either.
TEST(RootHold, DISABLED_KeyboardAndPointer) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto keyboard = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const auto pointer = xcb_grab_pointer_reply(
        c, xcb_grab_pointer(c, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    ASSERT_TRUE(keyboard && pointer);
    EXPECT_EQ(keyboard->status, XCB_GRAB_STATUS_SUCCESS) << "the keyboard is held by another client";
    EXPECT_EQ(pointer->status, XCB_GRAB_STATUS_SUCCESS) << "the pointer is held by another client";
    std::free(keyboard);
    std::free(pointer);
    xcb_disconnect(c);
}

// Run by the tray tests in a child on the virtual display: a window that takes what is typed
// into it and tells of it once it reads "typed".
TEST(TypingTarget, DISABLED_Window) {
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("ovra-typing-target"));
    edit.resize(300, 40);
    edit.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit.text() == QStringLiteral("typed"); }, 12000)) << edit.text().toStdString();
    std::printf("got: %s\n", qPrintable(edit.text()));
    std::fflush(stdout);
}
