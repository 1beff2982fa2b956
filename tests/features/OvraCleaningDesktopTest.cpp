// The real program on a virtual X display with a fixture home: the duplicates screen opened from
// the command line scans the Downloads folder when Return is pressed, the clean button moves the
// extra copies into the freedesktop Trash, and the desktop's undo keys put every file back.
#include "DesktopSession.h"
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

using ovra::test::runTool;
using Geometry = ovra::test::WindowGeometry;

QImage grab(const QString& display, const QString& file, const QProcessEnvironment& env) {
    ovra::test::grabScreen(display, file, env);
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
    if (const auto missing = ovra::test::missingTool({"Xvfb", "xdotool", "xwininfo"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    const std::string scheme = GetParam();
    ovra::test::VirtualDisplay display;
    ASSERT_TRUE(display.start()) << "Xvfb did not start";

    // A home with caches, abandoned downloads and three copies of one report among its downloads.
    ovra::test::TempDir home;
    home.write(".config/Ovra/Ovra.conf", "[General]\novra.onboarded=true\novra.fdaDismissed=true\n");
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

    const auto env = ovra::test::fixtureEnvironment(display.name(), homePath);

    QProcess app;
    ASSERT_TRUE(ovra::test::startProgram(
        app, env, {QStringLiteral("--open=duplicates"), QStringLiteral("--appearance=") + QString::fromStdString(scheme)}));
    const auto output = [&] { return app.readAllStandardOutput().toStdString(); };
    const auto shot = [&](const std::string& name) {
        return grab(display.name(),
                    ovra::test::artifactPath(QString::fromStdString("desktop-duplicates-" + name + "-" + scheme + ".png")), env);
    };

    const QString window = ovra::test::waitForMainWindow(app, env);
    ASSERT_FALSE(window.isEmpty()) << output();
    std::optional<Geometry> g;
    ASSERT_TRUE(waitFor([&] { return (g = ovra::test::windowGeometry(window, env)).has_value(); }, 10000));
    const QPoint spot = cleanButtonSpot(*g);
    shot("idle");

    // Return starts the scan of Downloads; the clean button comes up with the results.
    runTool("xdotool", {"windowfocus", "--sync", window}, env);
    runTool("xdotool", {"key", "--clearmodifiers", "Return"}, env);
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
    runTool("xdotool", {"mousemove", "--sync", QString::number(spot.x()), QString::number(spot.y())}, env);
    runTool("xdotool", {"click", "1"}, env);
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
        runTool("xdotool", {"windowfocus", "--sync", window}, env);
        runTool("xdotool", {"key", "--clearmodifiers", "ctrl+z"}, env);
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

    const bool ended = ovra::test::quitWithShortcut(app, window, env);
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
