// The real program on a virtual X display with a fixture home: the duplicates screen opened from
// the command line scans the Downloads folder when Return is pressed, the clean button moves the
// extra copies into the freedesktop Trash, and the desktop's undo keys put every file back.
#include "ProcessRun.h"
#include "TrashCheck.h"
#include "testkit/TempDir.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using ovra::test::waitFor;

ovra::test::ProcessRun tool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    return ovra::test::runProcess(program, arguments, env, 10000);
}

fs::path artifacts() {
    const char* dirEnv = std::getenv("OVRA_ARTIFACTS");
    const fs::path out = dirEnv && *dirEnv ? dirEnv : ".";
    fs::create_directories(out);
    return out;
}

// A private X server on the first free display number; stopped with the object.
class Display {
public:
    bool start() {
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({"-displayfd", "1", "-screen", "0", "1440x900x24", "-nolisten", "tcp"});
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
    ~Display() {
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

// The whole screen, taken by this test binary run as a child on the display.
QImage grab(const QString& display, const QString& file, const QProcessEnvironment& base) {
    auto env = base;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    env.insert("OVRA_GRAB_TO", file);
    QFile::remove(file);
    ovra::test::runProcess(QCoreApplication::applicationFilePath(),
                           {"--gtest_filter=ScreenGrab.DISABLED_Grab", "--gtest_also_run_disabled_tests"}, env, 30000);
    return QImage(file);
}

// The clean button sits at the right end of the action bar along the window's bottom edge: a
// fill there unlike the bar beside it means the results are on screen.
QPoint cleanButtonSpot(const Geometry& g) { return {g.x + g.w - 24 - 24, g.y + g.h - 31}; }

bool buttonAt(const QImage& screen, QPoint spot, const Geometry& g) {
    const QPoint beside(g.x + g.w - 6, spot.y());
    if (!screen.valid(spot) || !screen.valid(beside)) return false;
    const QColor a = screen.pixelColor(spot), b = screen.pixelColor(beside);
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 120;
}

class OvraCleaningDesktop : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(OvraCleaningDesktop, DuplicatesCleanIntoTheTrashAndUndoPutsEveryFileBack) {
    for (const char* t : {"Xvfb", "xdotool", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty()) GTEST_SKIP() << t << " is not installed";
    const std::string scheme = GetParam();
    Display display;
    ASSERT_TRUE(display.start()) << "Xvfb did not start";

    // A home with caches, abandoned downloads and three copies of one report among its downloads.
    ovra::test::TempDir home;
    home.write(".config/Ovra/Ovra.conf", "[General]\novra.onboarded=true\novra.fdaDismissed=true\n");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    std::map<fs::path, std::string> files;
    const std::string report = "quarterly report " + std::string(3 << 19, 'r');
    for (const char* rel : {"Downloads/report.pdf", "Downloads/report (1).pdf", "Downloads/mail/report.pdf"})
        files[home.write(rel, report)] = report;
    for (const auto& [rel, content] : std::vector<std::pair<const char*, std::string>>{
             {"Downloads/notes.pdf", "other notes " + std::string(3 << 19, 'n')},
             {"Downloads/movie.mkv.part", "partial " + std::string(200 << 10, 'p')},
             {"Downloads/setup.crdownload", "partial " + std::string(200 << 10, 'c')},
             {".cache/fixture-app/blob.bin", "cache " + std::string(300 << 10, 'b')},
             {".cache/other-tool/index.dat", "index " + std::string(300 << 10, 'i')},
         })
        files[home.write(rel, content)] = content;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 10);
    for (const char* rel : {"Downloads/movie.mkv.part", "Downloads/setup.crdownload"}) fs::last_write_time(home / rel, old);
    const QString homePath = QString::fromStdString(home.path().string());
    const fs::path trash = home / ".local/share/Trash";

    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display.name());
    env.insert("HOME", homePath);
    env.insert("XDG_CONFIG_HOME", homePath + "/.config");
    env.insert("XDG_DATA_HOME", homePath + "/.local/share");
    env.insert("XDG_STATE_HOME", homePath + "/.local/state");
    env.insert("XDG_CACHE_HOME", homePath + "/.cache");
    env.insert("XDG_RUNTIME_DIR", homePath + "/run");
    env.remove("XDG_DOWNLOAD_DIR");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("XAUTHORITY");

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(OVRA_BINARY),
              {QStringLiteral("--open=duplicates"), QStringLiteral("--appearance=") + QString::fromStdString(scheme)});
    ASSERT_TRUE(app.waitForStarted(10000));
    const auto output = [&] { return app.readAllStandardOutput().toStdString(); };
    const auto shot = [&](const std::string& name) {
        return grab(display.name(),
                    QString::fromStdString((artifacts() / ("desktop-duplicates-" + name + "-" + scheme + ".png")).string()), env);
    };

    QString window;
    ASSERT_TRUE(
        waitFor(
            [&] {
                window = tool("xdotool", {"search", "--onlyvisible", "--name", "^Ovra$"}, env).out.section('\n', 0, 0).trimmed();
                return !window.isEmpty() || app.state() != QProcess::Running;
            },
            30000) &&
        !window.isEmpty())
        << output();
    std::optional<Geometry> g;
    ASSERT_TRUE(waitFor([&] { return (g = geometryOf(window, env)).has_value(); }, 10000));
    const QPoint spot = cleanButtonSpot(*g);
    shot("idle");

    // Return starts the scan of Downloads; the clean button comes up with the results.
    tool("xdotool", {"windowfocus", "--sync", window}, env);
    tool("xdotool", {"key", "--clearmodifiers", "Return"}, env);
    QImage results;
    ASSERT_TRUE(waitFor(
                    [&] {
                        results = shot("results");
                        return buttonAt(results, spot, *g) || app.state() != QProcess::Running;
                    },
                    90000) &&
                app.state() == QProcess::Running)
        << output();

    // One click: two of the three copies go to the Trash, one stays; nothing else is touched.
    tool("xdotool", {"mousemove", "--sync", QString::number(spot.x()), QString::number(spot.y())}, env);
    tool("xdotool", {"click", "1"}, env);
    std::vector<ovra::test::TrashEntry> entries;
    ASSERT_TRUE(waitFor(
        [&] {
            entries = ovra::test::trashEntries(trash);
            return entries.size() >= 2;
        },
        60000))
        << "nothing reached the Trash\n"
        << output();
    ASSERT_TRUE(waitFor(
        [&] {
            int gone = 0;
            for (const auto& [path, content] : files) gone += fs::exists(path) ? 0 : 1;
            return gone == 2;
        },
        20000));
    entries = ovra::test::trashEntries(trash);
    EXPECT_EQ(entries.size(), 2u);
    int kept = 0;
    for (const auto& [path, content] : files) {
        if (fs::exists(path)) {
            ++kept;
            EXPECT_EQ(ovra::test::readFile(path), content) << path;
            continue;
        }
        EXPECT_EQ(content, report) << path << " was not a duplicate";
        const auto copy = ovra::test::trashedCopy(entries, path);
        ASSERT_FALSE(copy.empty()) << path << " is not in the Trash";
        EXPECT_EQ(ovra::test::readFile(copy), content) << copy;
    }
    EXPECT_EQ(kept, static_cast<int>(files.size()) - 2);
    for (const auto& e : entries) EXPECT_TRUE(e.problem.empty()) << e.original << ": " << e.problem;
    shot("done");

    // The desktop's undo keys on the completion screen: every file back, byte for byte.
    bool back = false;
    for (int press = 0; press < 5 && !back; ++press) {
        tool("xdotool", {"windowfocus", "--sync", window}, env);
        tool("xdotool", {"key", "--clearmodifiers", "ctrl+z"}, env);
        back = waitFor(
            [&] {
                for (const auto& [path, content] : files)
                    if (!fs::exists(path)) return false;
                return true;
            },
            10000);
    }
    ASSERT_TRUE(back) << output();
    for (const auto& [path, content] : files) EXPECT_EQ(ovra::test::readFile(path), content) << path;
    EXPECT_TRUE(ovra::test::trashEntries(trash).empty());
    shot("undone");

    bool ended = false;
    for (int press = 0; press < 5 && !ended; ++press) {
        tool("xdotool", {"windowfocus", "--sync", window}, env);
        tool("xdotool", {"key", "--clearmodifiers", "ctrl+q"}, env);
        ended = app.waitForFinished(4000);
    }
    if (!ended) {
        app.kill();
        app.waitForFinished();
    }
    const QByteArray log = app.readAllStandardOutput();
    EXPECT_TRUE(ended) << log.toStdString();
    // Nothing was drawn with a painter that could not start.
    EXPECT_FALSE(log.contains("QPainter") || log.contains("Painter not active")) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Schemes, OvraCleaningDesktop, ::testing::Values("light", "dark"),
                         [](const auto& info) { return std::string(info.param); });
