// The real program on a virtual X display with the keyboard alone: the welcome keeps every key
// to itself until Return closes it, and a duplicates clean takes exactly the one copy ticked
// with the keyboard inside a closed group, the focus ring drawn at each step.
#include "DesktopSession.h"
#include "TrashCheck.h"
#include "design/tokens/OColor.h"
#include "testkit/TempDir.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Geometry = ovra::test::WindowGeometry;
using ovra::test::runTool;
using ovra::test::waitFor;

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QImage windowShot(const QString& display, const QString& name, const QProcessEnvironment& env, const Geometry& g) {
    const QString file = ovra::test::artifactPath(name);
    ovra::test::grabScreen(display, file, env);
    QImage window = QImage(file).copy(g.x, g.y, g.w, g.h);
    window.save(file);
    return window;
}

// Pixels that differ clearly between two pictures of one size, as a share of them all.
double differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 1;
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += distance(a.pixelColor(x, y), b.pixelColor(x, y)) > 48;
    return static_cast<double>(n) / (static_cast<double>(a.width()) * a.height());
}

// A picture that holds still: two grabs in a row alike (the entrance and the fades are over).
QImage settledShot(const QString& display, const QString& name, const QProcessEnvironment& env, const Geometry& g) {
    QImage last, now;
    waitFor(
        [&] {
            last = std::exchange(now, windowShot(display, name, env, g));
            return !last.isNull() && differing(last, now) < 0.002;
        },
        15000);
    return now;
}

// The focus ring round a place of the result list (a header, a row or a gallery tile) within
// `area` of a window picture: an outline of the theme's colour, found by its shape rather than by
// a size, so that no font or screen changes what counts: a top line with a side going down from
// each end (past the rounded corners), and no fill of that colour inside. Text, ticked boxes and
// filled buttons have no such outline.
struct Ring {
    int y = 0, left = 0, right = 0;
};
std::optional<Ring> listRing(const QImage& shot, const QRect& area) {
    const QColor brand = ovra::OColor::brand().resolve(false);
    const auto isBrand = [&](int x, int y) { return shot.valid(x, y) && distance(shot.pixelColor(x, y), brand) < 60; };
    constexpr int kTop = 16;    // shortest top line: a line of a small control, longer than a glyph's stroke
    constexpr int kCorner = 12; // widest rounded corner between the top line and a side
    constexpr int kSide = 10;   // how far each side must run down
    // The column of a side next to the end of a top line, going down from row `y`: the x of a
    // brand pixel on every row of the side, or nothing.
    const auto side = [&](int y, int from, int to) -> std::optional<int> {
        for (int x = from; x != to; x += from < to ? 1 : -1) {
            bool down = true;
            for (int dy = kCorner; dy < kCorner + kSide && down; ++dy) down = isBrand(x, y + dy);
            if (down) return x;
        }
        return std::nullopt;
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int run = 0;
        for (int x = area.left(); x <= area.right() + 1; ++x) {
            if (x <= area.right() && isBrand(x, y)) {
                ++run;
                continue;
            }
            // A line the area cuts off goes on to its real ends (a header's ring reaches past it).
            int left = x - run, right = x - 1;
            run = 0;
            if (right < left) continue;
            while (isBrand(left - 1, y)) --left;
            while (isBrand(right + 1, y)) ++right;
            if (right - left + 1 < kTop || isBrand((left + right) / 2, y + kCorner)) continue;
            const auto l = side(y, left + kTop / 2, left - kCorner - 2);
            const auto r = side(y, right - kTop / 2, right + kCorner + 2);
            if (l && r) return Ring{y, *l, *r};
        }
    }
    return std::nullopt;
}

class OvraKeyboardDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = ovra::test::missingTool({"Xvfb", "xdotool", "xwininfo"}); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString() << " is not installed";
        ASSERT_TRUE(display.start()) << "Xvfb did not start";
    }

    void key(const QString& window, const QProcessEnvironment& env, const QString& keys) {
        runTool("xdotool", {"windowfocus", "--sync", window}, env);
        runTool("xdotool", {"key", "--clearmodifiers", keys}, env);
    }

    static void quit(QProcess& app, const QString& window, const QProcessEnvironment& env) {
        if (!ovra::test::quitWithShortcut(app, window, env)) {
            app.kill();
            app.waitForFinished();
        }
    }

    ovra::test::VirtualDisplay display;
};

} // namespace

// A new user's welcome: Tab, the arrows, Escape and the settings shortcut act on nothing behind
// it, Return on its start button closes it, and the window then shows what a user past the
// welcome sees on starting.
TEST_F(OvraKeyboardDesktop, TheWelcomeKeepsTheKeysUntilReturnClosesIt) {
    ovra::test::TempDir newcomer, regular;
    regular.write(".config/Ovra/Ovra.conf", "[General]\novra.onboarded=true\n");
    for (auto* home : {&newcomer, &regular}) home->write("Downloads/notes.txt", "notes");
    const auto envOf = [&](const ovra::test::TempDir& home) {
        return ovra::test::fixtureEnvironment(display.name(), QString::fromStdString(home.path().string()));
    };
    const auto stored = [&] {
        QFile file(QString::fromStdString((newcomer.path() / ".config/Ovra/Ovra.conf").string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    const auto env = envOf(newcomer);
    QProcess app;
    ASSERT_TRUE(ovra::test::startProgram(app, env, {QStringLiteral("--appearance=light")}));
    const QString window = ovra::test::waitForMainWindow(app, env);
    ASSERT_FALSE(window.isEmpty()) << app.readAllStandardOutput().toStdString();
    std::optional<Geometry> g;
    ASSERT_TRUE(waitFor([&] { return (g = ovra::test::windowGeometry(window, env)).has_value(); }, 10000));
    const QImage welcome = settledShot(display.name(), "desktop-welcome-0-start.png", env, *g);

    // Keys that used to reach the columns under the welcome; it stays, each picture of it is
    // the welcome still (its focus ring aside), and nothing is stored.
    int step = 1;
    for (const char* keys : {"Tab", "Tab", "Tab", "Tab", "Down", "Right", "Escape", "ctrl+comma", "shift+Tab", "Up"}) {
        SCOPED_TRACE(keys);
        key(window, env, QString::fromLatin1(keys));
        const QImage shot = settledShot(
            display.name(), QStringLiteral("desktop-welcome-%1-%2.png").arg(step++).arg(QString::fromLatin1(keys)), env, *g);
        EXPECT_LT(differing(welcome, shot), 0.02);
        EXPECT_FALSE(stored().contains("ovra.onboarded=true"));
        ASSERT_EQ(app.state(), QProcess::Running);
    }
    // Return presses the start button, which has the focus whichever way Tab went round.
    key(window, env, QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return stored().contains("ovra.onboarded=true"); }, 10000)) << stored().toStdString();
    // The focus lands on the sidebar's row of the page shown, with its ring.
    const QImage after = settledShot(display.name(), QStringLiteral("desktop-welcome-closed.png"), env, *g);
    quit(app, window, env);

    // A user past the welcome starting the program, a key pressed for the ring: the same window.
    const auto regularEnv = envOf(regular);
    QProcess plain;
    ASSERT_TRUE(ovra::test::startProgram(plain, regularEnv, {QStringLiteral("--appearance=light")}));
    const QString plainWindow = ovra::test::waitForMainWindow(plain, regularEnv);
    ASSERT_FALSE(plainWindow.isEmpty());
    std::optional<Geometry> pg;
    ASSERT_TRUE(waitFor([&] { return (pg = ovra::test::windowGeometry(plainWindow, regularEnv)).has_value(); }, 10000));
    ASSERT_EQ(pg->w, g->w);
    ASSERT_EQ(pg->h, g->h);
    key(plainWindow, regularEnv, QStringLiteral("shift"));
    const QImage expected = settledShot(display.name(), QStringLiteral("desktop-welcome-reference.png"), regularEnv, *pg);
    quit(plain, plainWindow, regularEnv);
    // Live figures (memory, load) differ a little between the two.
    EXPECT_LT(differing(after, expected), 0.03);
}

// Duplicates with the keyboard alone: both groups unticked from their headers, the first opened,
// its second copy ticked, the group closed again, and the clean button pressed with Space. The
// ring stands on each place in turn; exactly that one copy goes to the Trash.
TEST_F(OvraKeyboardDesktop, ACleanTakesTheOneItemTickedWithTheKeyboardInAClosedGroup) {
    ovra::test::TempDir home;
    home.write(".config/Ovra/Ovra.conf", "[General]\novra.onboarded=true\novra.fdaDismissed=true\n");
    std::map<fs::path, std::string> files;
    const std::string report = "quarterly report " + std::string(3 << 19, 'r');
    const std::string notes = "meeting notes " + std::string(1 << 21, 'n');
    for (const char* rel : {"Downloads/report.pdf", "Downloads/report (1).pdf", "Downloads/mail/report.pdf"})
        files[home.write(rel, report)] = report;
    for (const char* rel : {"Downloads/notes.txt", "Downloads/old/notes.txt"}) files[home.write(rel, notes)] = notes;
    const auto env = ovra::test::fixtureEnvironment(display.name(), QString::fromStdString(home.path().string()));
    const fs::path trash = home / ".local/share/Trash";

    QProcess app;
    ASSERT_TRUE(ovra::test::startProgram(app, env, {QStringLiteral("--open=duplicates"), QStringLiteral("--appearance=light")}));
    const auto output = [&] { return app.readAllStandardOutput().toStdString(); };
    const QString window = ovra::test::waitForMainWindow(app, env);
    ASSERT_FALSE(window.isEmpty()) << output();
    std::optional<Geometry> g;
    ASSERT_TRUE(waitFor([&] { return (g = ovra::test::windowGeometry(window, env)).has_value(); }, 10000));
    // The list lies right of the sidebar, between the summary and the action bar.
    const QRect listArea(300, 100, g->w - 300 - 8, g->h - 100 - 80);

    // Return scans. The list takes the focus with the results when the page had it; otherwise
    // Shift+Tab goes back from the sidebar's first row to the list.
    key(window, env, QStringLiteral("Return"));
    std::optional<Ring> ring;
    int step = 0;
    const auto shot = [&](const QString& what) {
        return settledShot(display.name(), QStringLiteral("desktop-keyboard-clean-%1-%2.png").arg(step++).arg(what), env, *g);
    };
    const QPoint cleanSpot(g->w - 48, g->h - 31);
    ASSERT_TRUE(waitFor(
        [&] {
            const QImage results = windowShot(display.name(), QStringLiteral("desktop-keyboard-clean-results.png"), env, *g);
            const QColor beside = results.pixelColor(g->w - 6, cleanSpot.y());
            return distance(results.pixelColor(cleanSpot), beside) > 120 || app.state() != QProcess::Running;
        },
        90000))
        << output();
    ASSERT_EQ(app.state(), QProcess::Running) << output();
    for (int i = 0; i < 12; ++i) {
        if ((ring = listRing(shot(QStringLiteral("reach")), listArea))) break;
        key(window, env, QStringLiteral("shift+Tab"));
    }
    ASSERT_TRUE(ring) << "the list never showed a ring";
    const int firstHeader = ring->y;

    // Each key, and where the ring is then: on a header (the first group's, or below it), or on
    // an item of the opened group (below its header).
    enum class At { firstHeader, below };
    const std::pair<const char*, At> steps[] = {
        {"space", At::firstHeader}, // the report's extra copies unticked
        {"Down", At::below},        // the notes' header
        {"space", At::below},       // its extra copy unticked
        {"Up", At::firstHeader},    //
        {"Right", At::firstHeader}, // the report's group opens
        {"Right", At::below},       // its first copy
        {"Down", At::below},        // its second copy
        {"space", At::below},       // ticked
        {"Left", At::firstHeader},  // back on the header
        {"Left", At::firstHeader},  // the group closes
    };
    Ring last = *ring;
    for (const auto& [keys, at] : steps) {
        SCOPED_TRACE(keys);
        key(window, env, QString::fromLatin1(keys));
        ring = listRing(shot(QString::fromLatin1(keys)), listArea);
        ASSERT_TRUE(ring) << "no ring after " << keys;
        if (at == At::firstHeader)
            EXPECT_EQ(ring->y, firstHeader);
        else
            EXPECT_GT(ring->y, firstHeader);
        // Down moves the ring on: further down, or along a row of gallery tiles.
        if (std::string(keys) == "Down") {
            EXPECT_TRUE(ring->y > last.y || (ring->y == last.y && ring->left > last.left)) << ring->y << " " << ring->left;
        }
        last = *ring;
    }

    // Tab goes on to the clean button; Space presses it.
    key(window, env, QStringLiteral("Tab"));
    shot(QStringLiteral("clean-button"));
    key(window, env, QStringLiteral("space"));
    std::vector<ovra::test::TrashEntry> entries;
    ASSERT_TRUE(waitFor(
        [&] {
            entries = ovra::test::trashEntries(trash);
            return !entries.empty();
        },
        60000))
        << "nothing reached the Trash\n"
        << output();
    shot(QStringLiteral("done"));
    entries = ovra::test::trashEntries(trash);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].problem.empty()) << entries[0].problem;
    int gone = 0;
    for (const auto& [path, content] : files) {
        if (fs::exists(path)) {
            EXPECT_EQ(ovra::test::readFile(path), content) << path;
            continue;
        }
        ++gone;
        EXPECT_EQ(content, report) << path << " is not a copy of the report";
        EXPECT_EQ(entries[0].original, path);
    }
    EXPECT_EQ(gone, 1);
    quit(app, window, env);
}
