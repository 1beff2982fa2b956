// Starts a headless sway (with Xwayland) and waybar, whose tray is the StatusNotifierWatcher, on a
// private session bus, and the built program in it, natively on Wayland and then through Xwayland.
// Clicks come from a virtual pointer of the compositor's. One click on a glyph opens its panel and
// the panel stays; through Xwayland it opens next to its glyph; a click on the empty desktop closes
// it, natively and through Xwayland; the glyph's next click closes it. A block's menu entry opens the item's preview,
// which floats and leaves the main window its size. Screenshots go to $OVRA_ARTIFACTS.
// Sway refuses to run as root: run as root, the test starts every program of the session as the
// unprivileged user "nobody" on a fixture home handed to that user.
#include "ChildProgram.h"
#include "DesktopSession.h"
#include "features/menubar/PanelScheme.h"
#include "testkit/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QRect>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ovra::test::sway {

constexpr int screenWidth = 1440, screenHeight = 900, barHeight = 28;
constexpr uid_t sessionUser = 65534; // nobody, when the test runs as root

// A program of the session: as `nobody` when the test runs as root.
std::pair<QString, QStringList> asSessionUser(const QString& program, const QStringList& args) {
    if (geteuid() != 0) return {program, args};
    QStringList all{QStringLiteral("--reuid=%1").arg(sessionUser), QStringLiteral("--regid=%1").arg(sessionUser),
                    "--clear-groups", "--", program};
    return {QStringLiteral("setpriv"), all + args};
}

// Starts `program` in `child` as the session's user.
bool startInSession(ChildProgram& child, const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    const auto [p, a] = asSessionUser(program, args);
    return child.start(p, a, env);
}

// The files below `root` (and it) handed to the session's user.
void handOver(const std::filesystem::path& root) {
    if (geteuid() != 0) return;
    std::error_code ec;
    (void)lchown(root.c_str(), sessionUser, sessionUser);
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::end(it);
         it.increment(ec))
        (void)lchown(it->path().c_str(), sessionUser, sessionUser);
}

// A view of sway's tree: a window's container.
struct View {
    qint64 id = 0;
    QString app; // the Wayland app_id, or the X11 class
    QRect rect;
    bool floating = false;
};

void collectViews(const QJsonObject& node, bool floating, std::vector<View>& out) {
    if (node.contains("pid") && node.value("type").toString() != "workspace") {
        const QString app = node.value("app_id").isString()
                                ? node.value("app_id").toString()
                                : node.value("window_properties").toObject().value("class").toString();
        const auto r = node.value("rect").toObject();
        out.push_back({node.value("id").toInteger(), app,
                       QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(), r.value("height").toInt()),
                       floating || node.value("type").toString() == "floating_con"});
    }
    for (const auto& child : node.value("nodes").toArray()) collectViews(child.toObject(), floating, out);
    for (const auto& child : node.value("floating_nodes").toArray()) collectViews(child.toObject(), true, out);
}

// The distance from `p` to the nearest point of `r` (0 inside it).
int distance(QPoint p, const QRect& r) {
    const int dx = std::max({r.left() - p.x(), 0, p.x() - r.right()});
    const int dy = std::max({r.top() - p.y(), 0, p.y() - r.bottom()});
    return std::max(dx, dy);
}

// The middles of the runs of columns of the bar strip of `shot` that differ from the bar's colour.
std::vector<int> drawnItems(const QImage& shot) {
    const QImage bar = shot.copy(0, 0, shot.width(), barHeight);
    const QColor background = PanelSchemes::dominantColour(bar).value_or(Qt::black);
    std::vector<int> out;
    int from = -1;
    for (int x = 0; x <= bar.width(); ++x) {
        bool drawn = false;
        for (int y = 0; x < bar.width() && y < bar.height() && !drawn; ++y)
            drawn = PanelSchemes::contrast(QColor(bar.pixel(x, y)), background) > 1.15;
        if (drawn && from < 0) from = x;
        // The pieces of one glyph lie at most 3 columns apart.
        if (!drawn && from >= 0) {
            bool gap = true;
            for (int ahead = x; ahead < std::min(x + 4, bar.width()) && gap; ++ahead)
                for (int y = 0; y < bar.height() && gap; ++y)
                    gap = PanelSchemes::contrast(QColor(bar.pixel(ahead, y)), background) <= 1.15;
            if (gap) {
                out.push_back((from + x - 1) / 2);
                from = -1;
            }
        }
    }
    return out;
}

// The menu whose top-left corner is at `corner` of `shot`: its plain margin runs right and down to its
// edge, left of its text and clear of the pointer's arrow at the corner. Empty while no menu with
// text shows there.
QRect menuAt(const QImage& shot, QPoint corner) {
    const QPoint margin = corner + QPoint(20, 3);
    if (!shot.rect().contains(margin)) return {};
    const QColor background(shot.pixel(margin));
    const auto plain = [&](int x, int y) {
        return shot.rect().contains(x, y) && PanelSchemes::contrast(QColor(shot.pixel(x, y)), background) <= 1.15;
    };
    int right = margin.x(), bottom = margin.y();
    while (plain(right + 1, margin.y())) ++right;
    while (plain(margin.x(), bottom + 1)) ++bottom;
    const QRect menu(corner, QPoint(right + 1, bottom + 1));
    bool text = false;
    for (int y = margin.y() + 1; y < bottom && !text; ++y)
        for (int x = margin.x() + 1; x < right && !text; ++x) text = !plain(x, y);
    // A menu of two entries, not a block of the map.
    const bool sized = menu.width() > 40 && menu.width() < 500 && menu.height() > 30 && menu.height() < 150;
    return text && sized ? menu : QRect();
}

class OvraSwayDesktop : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef OVRA_WAYLAND_POINTER
        GTEST_SKIP() << "the Wayland client library or wayland-scanner was missing at build time (Debian: libwayland-dev)";
#else
        if (const auto missing = missingTool(
                {"sway", "swaymsg", "waybar", "Xwayland", "grim", "xdotool", "xwininfo", "dbus-daemon", "dbus-send", "setpriv"});
            !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString() << " is not installed (scripts/setup installs it)";
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so"))
            GTEST_SKIP() << "Qt's Wayland plugin is not installed (Debian: qt6-wayland)";
        home.write(".config/Ovra/Ovra.conf", "[General]\novra.onboarded=true\novra.mb.interval=0.5\n"
                                             "ovra.mb.panelScheme=dark\novra.spacemap.viz=blocks\n");
        home.write("scan/notes.txt", std::string(2 << 20, 'a'));
        home.write(".config/sway/config",
                   "output HEADLESS-1 resolution 1440x900 position 0 0\nxwayland enable\nswaynag_command -\n"
                   "swaybg_command -\ndefault_border normal 2\n"
                   "exec sh -c 'echo \"$WAYLAND_DISPLAY $DISPLAY $SWAYSOCK\" >\"$XDG_RUNTIME_DIR/sway.tmp\"; "
                   "mv \"$XDG_RUNTIME_DIR/sway.tmp\" \"$XDG_RUNTIME_DIR/sway.env\"'\n");
        home.write(".config/waybar/config", R"({ "layer": "top", "position": "top", "height": 28, "modules-left": [],
  "modules-right": ["tray"], "tray": { "icon-size": 22, "spacing": 8 } })");
        home.write(".config/waybar/style.css", "* { font-size: 13px; min-height: 0; }\n"
                                               "window#waybar { background: #1f1f21; color: #eeeeee; }\n");
        home.write("bus.conf", "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig><type>session</type><listen>unix:path=" +
                                   (home.path() / "bus").string() +
                                   "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/><allow user=\"*\"/></policy></busconfig>\n");
        homePath = QString::fromStdString(home.path().string());
        env = fixtureEnvironment(QString(), homePath);
        handOver(home.path());
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("SWAYSOCK");
        env.remove("QT_QPA_PLATFORM");
        env.remove("OVRA_TRAY");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + homePath + "/bus");
        env.insert("XDG_CURRENT_DESKTOP", "sway");
        env.insert("XDG_SESSION_TYPE", "wayland");
        env.insert("NO_AT_BRIDGE", "1");
        ASSERT_TRUE(startInSession(bus, "dbus-daemon", {"--nofork", "--config-file=" + homePath + "/bus.conf"}, env));
        ASSERT_TRUE(waitFor([&] { return QFile::exists(homePath + "/bus"); }, 10000)) << bus.output();

        auto swayEnv = env;
        swayEnv.insert("WLR_BACKENDS", "headless");
        swayEnv.insert("WLR_RENDERER", "pixman");
        swayEnv.insert("WLR_LIBINPUT_NO_DEVICES", "1");
        ASSERT_TRUE(startInSession(compositor, "sway", {"-c", homePath + "/.config/sway/config"}, swayEnv));
        const QString sessionFile = env.value("XDG_RUNTIME_DIR") + "/sway.env";
        ASSERT_TRUE(
            waitFor([&] { return QFile::exists(sessionFile) || compositor.process().state() != QProcess::Running; }, 20000));
        QFile file(sessionFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << compositor.output();
        const QStringList session = QString::fromUtf8(file.readAll()).trimmed().split(' ');
        ASSERT_EQ(session.size(), 3) << compositor.output();
        env.insert("WAYLAND_DISPLAY", session[0]);
        env.insert("DISPLAY", session[1]);
        env.insert("SWAYSOCK", session[2]);
        // More screens: outputs made by sway's command, side by side, a bar on each.
        for (int n = 1; n < outputs; ++n) {
            ASSERT_TRUE(sway("create_output")) << compositor.output();
            const auto all = QJsonDocument::fromJson(sessionTool("swaymsg", {"-r", "-t", "get_outputs"}).out.toUtf8()).array();
            ASSERT_EQ(all.size(), n + 1);
            const QString name = all.last().toObject().value("name").toString();
            ASSERT_TRUE(sway(QStringLiteral("output %1 resolution %2x%3 position %4 0")
                                 .arg(name)
                                 .arg(screenWidth)
                                 .arg(screenHeight)
                                 .arg(n * screenWidth)));
        }

        // The pointer comes before the clients, which bind to it as the seat offers it.
        ASSERT_TRUE(startInSession(pointer, QStringLiteral(OVRA_WAYLAND_POINTER),
                                   {QString::number(screenWidth * outputs), QString::number(screenHeight)}, env));
        ASSERT_TRUE(waitFor([&] { return pointer.output().find("ready") != std::string::npos; }, 10000)) << pointer.output();

        auto barEnv = env;
        barEnv.insert("GDK_BACKEND", "wayland");
        ASSERT_TRUE(startInSession(bar, "waybar", {}, barEnv));
        ASSERT_TRUE(waitFor([&] { return nameOwned("org.kde.StatusNotifierWatcher"); }, 20000)) << bar.output();
#endif
    }

    bool nameOwned(const char* name) {
        return sessionTool("dbus-send", {"--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus.NameHasOwner", QStringLiteral("string:") + name})
            .out.contains("boolean true");
    }
    ProcessRun sessionTool(const QString& program, const QStringList& args) {
        const auto [p, a] = asSessionUser(program, args);
        return runTool(p, a, env);
    }

    // A click of `button` (a Linux button code: 272 left, 273 right; 0 moves the pointer only) at
    // (x, y), once the compositor has taken it.
    void click(QPoint at, int button = 272) {
        const std::string done = QStringLiteral("done %1 %2 %3").arg(at.x()).arg(at.y()).arg(button).toStdString();
        const std::size_t before = pointer.output().size();
        pointer.process().write(QStringLiteral("%1 %2 %3\n").arg(at.x()).arg(at.y()).arg(button).toUtf8());
        EXPECT_TRUE(waitFor([&] { return pointer.output().find(done, before) != std::string::npos; }, 10000)) << pointer.output();
    }
    QImage shot(const QString& keep = {}) {
        const auto [p, a] = asSessionUser("grim", {"-"});
        QProcess grim;
        grim.setProcessEnvironment(env);
        grim.start(p, a);
        grim.waitForFinished(10000);
        QImage image;
        image.loadFromData(grim.readAllStandardOutput(), "PNG");
        if (!keep.isEmpty()) image.save(artifactPath(keep));
        return image;
    }
    std::vector<View> views() {
        std::vector<View> out;
        collectViews(QJsonDocument::fromJson(sessionTool("swaymsg", {"-r", "-t", "get_tree"}).out.toUtf8()).object(), false, out);
        return out;
    }
    std::optional<View> view(qint64 id) {
        for (const auto& v : views())
            if (v.id == id) return v;
        return std::nullopt;
    }
    bool sway(const QString& command) { return sessionTool("swaymsg", {command}).status == 0; }

    // The app's windows that sway manages, and (through Xwayland) the X windows it places itself.
    struct Window {
        QString id; // sway's container id, or the X window id
        QRect rect;
        bool floating = true;
    };
    std::vector<Window> appWindows(bool x11) {
        std::vector<Window> out;
        for (const auto& v : views())
            if (v.app == (x11 ? "Ovra" : "com.ovra.app")) out.push_back({QString::number(v.id), v.rect, v.floating});
        // The X server lets only the session's user in.
        if (x11)
            for (const auto& w :
                 sessionTool("xdotool", {"search", "--onlyvisible", "--class", "ovra"}).out.split('\n', Qt::SkipEmptyParts)) {
                const QString info = sessionTool("xwininfo", {"-id", w}).out;
                if (!info.contains("IsViewable") || !info.contains("Override Redirect State: yes")) continue;
                const auto value = [&](const char* key) {
                    const int at = info.indexOf(QLatin1String(key));
                    return at < 0 ? 0 : info.mid(at).section(':', 1, 1).section('\n', 0, 0).trimmed().toInt();
                };
                out.push_back(
                    {w, QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")),
                     true});
            }
        return out;
    }

    int outputs = 1; // screens side by side
    TempDir home;
    QString homePath;
    QProcessEnvironment env;
    ChildProgram bus, compositor, pointer, bar;
};

TEST_F(OvraSwayDesktop, PanelsOpenOnOneClickAndCloseNativelyAndThroughXwayland) {
    for (const char* platform : {"wayland", "xcb"}) {
        SCOPED_TRACE(platform);
        const bool x11 = std::string_view(platform) == "xcb";
        const QString name = x11 ? QStringLiteral("xwayland") : QStringLiteral("native");
        ChildProgram app;
        auto appEnv = env;
        appEnv.insert("QT_QPA_PLATFORM", QString::fromLatin1(platform));
        ASSERT_TRUE(startInSession(app, QStringLiteral(OVRA_BINARY),
                                   {"--open=space-map", "--autoscan", "--scanpath=" + homePath + "/scan"}, appEnv));

        // The main window takes the workspace's tile.
        std::optional<Window> main;
        ASSERT_TRUE(waitFor(
            [&] {
                const auto windows = appWindows(x11);
                if (!windows.empty() && !windows.front().floating) main = windows.front();
                return main.has_value() || app.process().state() != QProcess::Running;
            },
            30000))
            << app.output();
        ASSERT_TRUE(main) << app.output();

        // A block's menu entry "快速查看" opens the item's preview, which floats over the main window
        // and leaves it its size. The entry is clicked once the menu shows whole on the screen.
        {
            const QPoint block = main->rect.center() + QPoint(120, 0);
            QRect menu;
            // Until the scan's blocks show. A menu that opened is given time to be seen whole: a
            // click again where it opened would land on its own entry.
            for (int tries = 0; tries < 8 && menu.isEmpty(); ++tries) {
                click(block, 273);
                QRect seen;
                waitFor(
                    [&] {
                        const QRect now = menuAt(shot(), block);
                        if (!now.isEmpty() && now == seen) menu = now;
                        seen = now;
                        return !menu.isEmpty();
                    },
                    6000);
            }
            shot(QStringLiteral("sway-%1-menu.png").arg(name));
            ASSERT_FALSE(menu.isEmpty()) << "no menu on a right click of a block\n" << app.output();
            // Two entries: "在文件管理器中显示", then "快速查看".
            const auto before = view(main->id.toLongLong());
            ASSERT_TRUE(before);
            // The pointer moves onto the entry, then clicks it, as a hand on a mouse does. A pointer
            // that jumps from the block into the menu and presses at once meets Xwayland's pointer
            // off by that jump: the compositor reports the step with its leaving the window below,
            // and Xwayland adds it again to where the menu says the pointer entered, so the press
            // lands outside the menu and only closes it.
            const QPoint entry(menu.center().x(), menu.top() + menu.height() * 3 / 4);
            click(entry - QPoint(0, 1), 0);
            click(entry);
            std::optional<View> preview;
            EXPECT_TRUE(waitFor(
                [&] {
                    for (const auto& v : views())
                        if (v.app == (x11 ? "Ovra" : "com.ovra.app") && QString::number(v.id) != main->id) preview = v;
                    return preview.has_value();
                },
                10000))
                << "the entry opened no preview (menu at " << menu.x() << "," << menu.y() << " " << menu.width() << "x"
                << menu.height() << ")\n"
                << app.output();
            shot(QStringLiteral("sway-%1-preview.png").arg(name));
            if (preview) {
                EXPECT_TRUE(preview->floating) << "the preview takes a tile";
                const auto now = view(main->id.toLongLong());
                ASSERT_TRUE(now);
                EXPECT_EQ(now->rect.size(), before->rect.size()) << "the preview resized the main window";
                ASSERT_TRUE(sway(QStringLiteral("[con_id=%1] kill").arg(preview->id)));
                EXPECT_TRUE(waitFor([&] { return !view(preview->id); }, 5000)) << "the preview stays";
            }
        }

        // The main window goes to another workspace: the desktop is empty but for the bar.
        ASSERT_TRUE(sway(QStringLiteral("[con_id=%1] move to workspace 2").arg(main->id)));
        std::vector<int> items;
        ASSERT_TRUE(waitFor(
            [&] {
                items = drawnItems(shot());
                return items.size() >= 3;
            },
            30000))
            << "the bar shows " << items.size() << " items\n"
            << app.output() << bar.output();
        const QPoint glyph(items[items.size() - 2], barHeight / 2);

        // One click on a glyph opens its panel, which stays.
        const auto panelOf = [&] {
            std::optional<Window> panel;
            for (const auto& w : appWindows(x11))
                if (w.id != main->id) panel = w;
            return panel;
        };
        const auto opened = [&](const char* what) {
            click(glyph);
            std::optional<Window> panel;
            EXPECT_TRUE(waitFor([&] { return (panel = panelOf()).has_value(); }, 10000)) << what << "\n" << app.output();
            if (!panel) return panel;
            QElapsedTimer shown;
            shown.start();
            bool kept = true;
            waitFor(
                [&] {
                    kept = panelOf().has_value();
                    return !kept || shown.elapsed() >= 2000;
                },
                5000);
            EXPECT_TRUE(kept) << what << ": the panel closed by itself after " << shown.elapsed() << " ms\n" << app.output();
            return kept ? panel : std::nullopt;
        };
        auto panel = opened("the first click");
        shot(QStringLiteral("sway-%1-panel.png").arg(name));
        ASSERT_TRUE(panel);
        const int away = distance(glyph, panel->rect);
        std::printf("%s: the glyph at %d,%d, its panel at %d,%d %dx%d (%s), %d px away\n", qPrintable(name), glyph.x(), glyph.y(),
                    panel->rect.x(), panel->rect.y(), panel->rect.width(), panel->rect.height(),
                    panel->floating ? "floating" : "tiled", away);
        EXPECT_TRUE(panel->floating) << "the panel takes a tile";
        // Sway leaves no client a place of its own choosing: natively the panel floats where sway puts it.
        if (x11) {
            EXPECT_LE(away, 100) << "the panel opened far from its glyph";
        }

        // A click on the empty desktop closes it.
        click({screenWidth / 4, screenHeight * 2 / 3});
        const bool closedByDesktop = waitFor([&] { return !panelOf(); }, 5000);
        shot(QStringLiteral("sway-%1-desktop-click.png").arg(name));
        EXPECT_TRUE(closedByDesktop) << "a click on the empty desktop leaves the panel open\n" << app.output();
        // Through Xwayland nothing of the app's is left over the desktop once the panel closed.
        if (x11 && closedByDesktop) {
            QStringList shown;
            const QString tree = sessionTool("xwininfo", {"-root", "-children"}).out;
            for (const auto& line : tree.split('\n')) {
                const QString w = line.trimmed().section(' ', 0, 0);
                if (!w.startsWith("0x")) continue;
                const QString info = sessionTool("xwininfo", {"-id", w}).out;
                if (info.contains("IsViewable") && info.contains("Override Redirect State: yes")) shown << w;
            }
            EXPECT_TRUE(shown.isEmpty()) << "windows out of sway's hands still show: " << shown.join(' ').toStdString() << "\n"
                                         << tree.toStdString();
        }
        std::printf("%s: a click on the empty desktop %s the panel\n", qPrintable(name), closedByDesktop ? "closes" : "keeps");

        // A click on the bar beside the glyphs.
        if (closedByDesktop) panel = opened("the click after the desktop's");
        click({screenWidth / 3, barHeight / 2});
        const bool closedByBar = waitFor([&] { return !panelOf(); }, 3000);
        shot(QStringLiteral("sway-%1-bar-click.png").arg(name));
        std::printf("%s: a click on the bar %s the panel\n", qPrintable(name), closedByBar ? "closes" : "keeps");

        // The glyph's next click closes its panel.
        if (closedByBar) panel = opened("the click after the bar's");
        click(glyph);
        EXPECT_TRUE(waitFor([&] { return !panelOf(); }, 5000)) << "the glyph's second click leaves its panel open";
        std::fflush(stdout);
    }
}

// Two screens side by side, a bar on each, the app through Xwayland.
class OvraSwayTwoScreens : public OvraSwayDesktop {
protected:
    OvraSwayTwoScreens() { outputs = 2; }

    // The app's main window, once sway shows it: moved to a workspace nobody looks at.
    std::optional<Window> hideMain(ChildProgram& app) {
        std::optional<Window> main;
        waitFor(
            [&] {
                const auto windows = appWindows(true);
                if (!windows.empty() && !windows.front().floating) main = windows.front();
                return main.has_value() || app.process().state() != QProcess::Running;
            },
            30000);
        if (main) sway(QStringLiteral("[con_id=%1] move to workspace 9").arg(main->id));
        return main;
    }
    // The glyphs drawn on each screen's bar, left to right, once each bar shows three.
    std::vector<std::vector<int>> glyphs() {
        std::vector<std::vector<int>> out(static_cast<std::size_t>(outputs));
        waitFor(
            [&] {
                for (auto& screen : out) screen.clear();
                for (const int x : drawnItems(shot()))
                    out[static_cast<std::size_t>(std::min(x / screenWidth, outputs - 1))].push_back(x);
                return std::all_of(out.begin(), out.end(), [](const auto& items) { return items.size() >= 3; });
            },
            30000);
        return out;
    }
    // The shown panel: an X window of the app's out of sway's hands.
    std::optional<Window> panelOf(const QString& mainId) {
        for (const auto& w : appWindows(true))
            // X window ids lie far above sway's container ids.
            if (w.id != mainId && w.id.toLongLong() >= 0x100000) return w;
        return std::nullopt;
    }
    std::optional<Window> waitPanel(const QString& mainId, int ms = 10000) {
        std::optional<Window> panel;
        waitFor([&] { return (panel = panelOf(mainId)).has_value(); }, ms);
        return panel;
    }
    bool waitClosed(const QString& mainId, int ms = 5000) {
        return waitFor([&] { return !panelOf(mainId); }, ms);
    }
    // The panel stays for `ms` once shown.
    bool stays(const QString& mainId, int ms) {
        QElapsedTimer shown;
        shown.start();
        bool kept = true;
        waitFor(
            [&] {
                kept = panelOf(mainId).has_value();
                return !kept || shown.elapsed() >= ms;
            },
            ms + 3000);
        return kept;
    }
    // Moves the pointer to `at` (or a pixel beside it) until the X server hears it there: a window
    // of the app's (the panel's see-through cover) lies under it in the compositor, which shows an
    // X window a moment after the X server maps it and takes it down while the app stands still.
    // Returns the point heard, where a press goes to the cover; none when the X server never heard it.
    std::optional<QPoint> overCover(QPoint at, int ms = 5000) {
        std::optional<QPoint> heard;
        waitFor(
            [&] {
                // Never where the pointer was left before, by this call or the one before it: the X
                // server keeps the last place it heard, and would report it with no cover there.
                const QPoint target = at + QPoint(++nudge_ % 2, 0);
                click(target, 0);
                const QString seen = sessionTool("xdotool", {"getmouselocation"}).out;
                if (seen.startsWith(QStringLiteral("x:%1 y:%2 ").arg(target.x()).arg(target.y()))) heard = target;
                return heard.has_value();
            },
            ms);
        return heard;
    }
    // A press at `at` on the desktop outside the shown panel, once the cover is under the pointer.
    void pressOutside(QPoint at, int button = 272) {
        const auto heard = overCover(at);
        EXPECT_TRUE(heard) << "the X server never heard the pointer at " << at.x() << "," << at.y();
        click(heard.value_or(at), button);
    }

    int nudge_ = 0; // moves made by overCover(), all calls together

    // The app's properties on the root window.
    QStringList rootProperties() {
        QStringList out;
        for (const auto& line : sessionTool("xprop", {"-root"}).out.split('\n'))
            if (line.startsWith("_OVRA")) out << line.section('(', 0, 0);
        return out;
    }
};

TEST_F(OvraSwayTwoScreens, ThroughXwaylandEachScreensGlyphOpensItsPanelAndEveryBarStaysClickable) {
    if (const auto missing = missingTool({"xprop", "stdbuf"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is missing";
    ChildProgram app;
    auto appEnv = env;
    appEnv.insert("QT_QPA_PLATFORM", "xcb");
    ASSERT_TRUE(startInSession(app, QStringLiteral(OVRA_BINARY), {}, appEnv));
    const auto main = hideMain(app);
    ASSERT_TRUE(main) << app.output();
    const auto items = glyphs();
    ASSERT_GE(items[0].size(), 3u) << app.output() << bar.output();
    ASSERT_GE(items[1].size(), 3u) << app.output() << bar.output();

    // The points the bar sends with its clicks, each line as it comes.
    ChildProgram activations;
    const auto [monitorProgram, monitorArgs] = asSessionUser(
        "stdbuf", {"-oL", "dbus-monitor", "type='method_call',interface='org.kde.StatusNotifierItem',member='Activate'",
                   "type='method_call',interface='com.canonical.dbusmenu'"});
    ASSERT_TRUE(activations.start(monitorProgram, monitorArgs, env));
    ASSERT_TRUE(waitFor([&] { return activations.output().find("NameLost") != std::string::npos; }, 10000))
        << activations.output();
    // The point of the last Activate heard since `from` of the monitor's output.
    const auto activatedAt = [&](std::size_t from) -> std::optional<QPoint> {
        std::optional<QPoint> at;
        waitFor(
            [&] {
                const QString heard = QString::fromStdString(activations.output().substr(from));
                const int call = heard.lastIndexOf("member=Activate");
                const QStringList words = heard.mid(call).simplified().split(' ');
                const int x = words.indexOf("int32"), y = words.indexOf("int32", x + 1);
                if (call >= 0 && y > 0 && y + 1 < words.size()) at = QPoint(words[x + 1].toInt(), words[y + 1].toInt());
                return at.has_value();
            },
            3000);
        return at;
    };

    // A glyph on each screen opens its panel on that screen next to it, or at that screen's bar's end.
    for (int screen = 0; screen < 2; ++screen) {
        SCOPED_TRACE("screen " + std::to_string(screen + 1));
        const auto& strip = items[static_cast<std::size_t>(screen)];
        const QPoint glyph(strip[strip.size() - 2], barHeight / 2);
        const std::size_t calls = activations.output().size();
        click(glyph);
        auto panel = waitPanel(main->id);
        if (const auto sent = activatedAt(calls))
            std::printf("screen %d: the bar sent Activate(%d, %d) for the glyph at %d,%d\n", screen + 1, sent->x(), sent->y(),
                        glyph.x(), glyph.y());
        else
            std::printf("screen %d: no Activate heard for the glyph at %d,%d\n", screen + 1, glyph.x(), glyph.y());
        shot(QStringLiteral("sway-two-screens-%1-panel.png").arg(screen + 1));
        ASSERT_TRUE(panel) << "the glyph opened no panel\n" << app.output();
        // The panel's window coming and going, heard while the panel stays below.
        ChildProgram mapping;
        ASSERT_TRUE(startInSession(mapping, "xev", {"-id", panel->id, "-event", "structure"}, env));
        const int on = panel->rect.center().x() / screenWidth;
        const int away = distance(glyph, panel->rect);
        std::printf("screen %d: the glyph at %d,%d, its panel at %d,%d %dx%d on screen %d, %d px away\n", screen + 1, glyph.x(),
                    glyph.y(), panel->rect.x(), panel->rect.y(), panel->rect.width(), panel->rect.height(), on + 1, away);
        if (on == screen) {
            EXPECT_LE(away, 100) << "the panel opened far from its glyph";
        } else {
            // Waybar sends the click relative to its icon and Xwayland sees no pointer over a bar:
            // nothing the app can read tells the screen, and the panel opens at the first screen's bar end.
            std::printf("screen %d: nothing tells the app this screen; the panel opened at the first screen's bar end\n",
                        screen + 1);
            EXPECT_EQ(panel->rect.right(), screenWidth - 1) << "the panel opened neither there nor at the first bar's end";
        }
        EXPECT_EQ(panel->rect.top(), barHeight) << "the panel does not touch its bar";
        EXPECT_TRUE(stays(main->id, 1000)) << "the panel closed by itself";

        // A neighbouring glyph opens its own panel: the press reaches the bar, not a cover. The
        // panel closes and opens again; one that only changed its size with its live figures is
        // still the first, and a click made then would meet the second on its way.
        const QPoint neighbour(strip[strip.size() - 3], barHeight / 2);
        const std::size_t heard = mapping.output().size();
        click(neighbour);
        std::optional<Window> next;
        bool seenClosed = false;
        const bool reopened = waitFor(
            [&] {
                next = panelOf(main->id);
                if (!next) seenClosed = true;
                const std::string since = mapping.output().substr(heard);
                const std::size_t unmapped = since.find("UnmapNotify");
                const bool remapped = unmapped != std::string::npos && since.find("MapNotify", unmapped + 2) != std::string::npos;
                return next && (seenClosed || remapped);
            },
            5000);
        shot(QStringLiteral("sway-two-screens-%1-neighbour.png").arg(screen + 1));
        EXPECT_TRUE(reopened) << "the neighbouring glyph opened no panel of its own\n" << app.output();
        if (next) {
            EXPECT_EQ(next->rect.center().x() / screenWidth, on) << "the neighbour's panel opened on another screen";
        }

        // A click on that screen's empty desktop closes it.
        pressOutside({screen * screenWidth + screenWidth / 2, screenHeight * 2 / 3});
        EXPECT_TRUE(waitClosed(main->id)) << "a click on the desktop leaves the panel open";
    }

    // A turn of the wheel outside the panel closes it.
    {
        const QPoint glyph(items[0][items[0].size() - 2], barHeight / 2);
        click(glyph);
        ASSERT_TRUE(waitPanel(main->id)) << app.output();
        pressOutside({screenWidth / 3, screenHeight * 2 / 3}, 1);
        EXPECT_TRUE(waitClosed(main->id)) << "a wheel turn outside leaves the panel open";
    }

    // One click always opens the panel: a Wayland window focused on another workspace, a click on
    // the glyph, a click on the desktop, 20 times. The Wayland window is a copy of the app of its
    // own, without a tray (so it keeps its window) and without the first copy's instance socket.
    {
        const auto other = std::filesystem::path(homePath.toStdString()) / "other-rt";
        std::filesystem::create_directories(other);
        std::filesystem::permissions(other, std::filesystem::perms::owner_all);
        handOver(other);
        ChildProgram native;
        auto nativeEnv = env;
        nativeEnv.insert("QT_QPA_PLATFORM", "wayland");
        nativeEnv.insert("WAYLAND_DISPLAY", env.value("XDG_RUNTIME_DIR") + "/" + env.value("WAYLAND_DISPLAY"));
        nativeEnv.insert("XDG_RUNTIME_DIR", QString::fromStdString(other.string()));
        nativeEnv.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + homePath + "/no-bus");
        ASSERT_TRUE(startInSession(native, QStringLiteral(OVRA_BINARY), {}, nativeEnv));
        std::optional<View> wayland;
        ASSERT_TRUE(waitFor(
            [&] {
                for (const auto& v : views())
                    if (v.app == "com.ovra.app") wayland = v;
                return wayland.has_value();
            },
            30000))
            << native.output();
        ASSERT_TRUE(sway(QStringLiteral("[con_id=%1] move to workspace 8").arg(wayland->id)));
        const QPoint glyph(items[0][items[0].size() - 2], barHeight / 2);
        int opened = 0;
        for (int round = 0; round < 20; ++round) {
            sway("workspace 9");
            sway("workspace 8");
            click(glyph);
            const bool came = waitPanel(main->id, 5000).has_value();
            const bool shown = came && stays(main->id, 600);
            opened += shown ? 1 : 0;
            if (!shown) std::printf("round %d: %s\n", round + 1, came ? "the panel closed at once" : "no panel came");
            if (shown)
                pressOutside({screenWidth / 2, screenHeight * 2 / 3});
            else
                click({screenWidth / 2, screenHeight * 2 / 3});
            waitClosed(main->id);
        }
        std::printf("the focus, glyph and desktop sequence opened the panel %d times of 20\n", opened);
        EXPECT_EQ(opened, 20);
        sway("workspace 1");
    }

    // The bar's menu of the app works while a panel is open: its last entry quits the app.
    {
        const QPoint glyph(items[0][items[0].size() - 2], barHeight / 2);
        click(glyph);
        ASSERT_TRUE(waitPanel(main->id)) << app.output();
        click(glyph, 273);
        // The tray's menu of the app's item opening closes the panel, as a popup does.
        EXPECT_TRUE(waitClosed(main->id)) << "the bar's menu opened over an open panel";
        // The menu: the bright box below the glyph; its entries: the runs of rows with text.
        QRect menu;
        std::vector<int> lines;
        waitFor(
            [&] {
                const QImage image = shot();
                const auto bright = [&](int x, int y) { return image.rect().contains(x, y) && qGray(image.pixel(x, y)) > 200; };
                // A row just below the bar: the menu's run of bright pixels nearest the glyph.
                const int row = barHeight + 12;
                int left = -1, right = -1;
                for (int x = glyph.x() - 250; x <= glyph.x() + 250; ++x)
                    if (bright(x, row)) {
                        if (left < 0 || x > right + 1) left = x;
                        right = x;
                        if (right >= glyph.x()) break;
                    }
                if (left < 0 || right - left < 40) return false;
                const int middle = (left + right) / 2;
                int top = row, bottom = row;
                while (bright(middle, top - 1)) --top;
                while (bright(middle, bottom + 1) || bright(middle + 4, bottom + 1)) ++bottom;
                menu = QRect(QPoint(left, top), QPoint(right, bottom));
                lines.clear();
                bool inText = false;
                int from = 0;
                for (int y = menu.top(); y <= menu.bottom() + 1; ++y) {
                    bool text = false;
                    for (int x = menu.left() + 4; x < menu.right() - 4 && !text && y <= menu.bottom(); ++x)
                        text = qGray(image.pixel(x, y)) < 120;
                    if (text && !inText) from = y;
                    if (!text && inText) lines.push_back((from + y) / 2);
                    inText = text;
                }
                return menu.height() > 30 && lines.size() >= 2;
            },
            8000);
        shot(QStringLiteral("sway-two-screens-bar-menu.png"));
        ASSERT_GE(lines.size(), 2u) << "no menu of the bar's found below the glyph";
        // The pointer moves onto the entry and clicks it once the entry shows under it, as a hand
        // on a mouse does: the bar's toolkit takes the entry under the pointer from its motion,
        // and a press that comes with the pointer's jump onto the menu only closes the menu.
        const QPoint entry(menu.center().x(), lines.back());
        const QPoint rowEdge(menu.right() - 6, entry.y()); // off the entry's text
        int step = 0;
        const bool marked = waitFor(
            [&] {
                click(entry - QPoint(0, ++step % 2), 0);
                const QImage now = shot();
                return now.rect().contains(rowEdge) && qGray(now.pixel(rowEdge)) < 200;
            },
            5000);
        std::printf("the bar's menu %s the entry under the pointer\n", marked ? "marks" : "does not mark");
        click(entry);
        // The bar's toolkit lets the first click on a menu that opened less than half a second
        // before pass (it would be the release of the press that opened it): the menu stays and
        // tells nothing to the app. The user clicks again; an entry that reached the app closed the menu.
        const auto ended = [&](int ms) {
            return app.process().state() == QProcess::NotRunning || app.process().waitForFinished(ms);
        };
        if (!ended(3000)) {
            const QImage now = shot();
            const QPoint margin(menu.right() - 6, menu.top() + 3); // the menu's own, off the entry under the pointer
            if (now.rect().contains(margin) && qGray(now.pixel(margin)) > 200) {
                std::printf("the bar's menu stayed after its entry's first click: clicked again\n");
                click(entry);
            }
        }
        EXPECT_TRUE(ended(10000)) << "the bar menu's entry left the app running\n" << app.output() << activations.output();
        std::printf("the bar's menu at %d,%d %dx%d, its last entry at y=%d\n", menu.x(), menu.y(), menu.width(), menu.height(),
                    lines.back());
        if (app.process().state() == QProcess::NotRunning) {
            EXPECT_TRUE(rootProperties().isEmpty()) << "left on the root window: " << rootProperties().join(' ').toStdString();
        }
    }

    // At the app's scale 2 the panel touches its bar and stays on the screen of its glyph.
    if (app.process().state() != QProcess::NotRunning) {
        app.process().terminate();
        app.process().waitForFinished(10000);
    }
    {
        ChildProgram scaled;
        auto scaledEnv = appEnv;
        scaledEnv.insert("QT_SCALE_FACTOR", "2");
        ASSERT_TRUE(startInSession(scaled, QStringLiteral(OVRA_BINARY), {}, scaledEnv));
        const auto scaledMain = hideMain(scaled);
        ASSERT_TRUE(scaledMain) << scaled.output();
        const auto again = glyphs();
        ASSERT_GE(again[0].size(), 3u);
        const QPoint glyph(again[0][again[0].size() - 2], barHeight / 2);
        click(glyph);
        const auto panel = waitPanel(scaledMain->id);
        shot(QStringLiteral("sway-two-screens-scale-2.png"));
        ASSERT_TRUE(panel) << scaled.output();
        std::printf("scale 2: the glyph at %d,%d, its panel at %d,%d %dx%d\n", glyph.x(), glyph.y(), panel->rect.x(),
                    panel->rect.y(), panel->rect.width(), panel->rect.height());
        EXPECT_EQ(panel->rect.top(), barHeight) << "the panel does not touch its bar";
        EXPECT_LE(panel->rect.right(), screenWidth - 1) << "the panel reaches into the next screen";
        EXPECT_LE(distance(glyph, panel->rect), 100);
    }
    std::fflush(stdout);
}

} // namespace ovra::test::sway
