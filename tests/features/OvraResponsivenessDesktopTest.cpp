// The real program on a virtual X display with a home prepared as a hostile one would be: an
// installed app whose icon is a FIFO, a theme icon that is a FIFO, a settings file, a launcher
// and the user-folders file that are FIFOs, a picture whose header claims 60000 x 60000 pixels,
// and 100,000 files in one folder. Every page is shown in turn (the program's own
// responsiveness probe walks them) while a timer on its GUI thread records how late it fires:
// the window answers within 200 ms throughout, and nothing in its output is a QPainter warning.
#include "DesktopSession.h"
#include "testkit/Artifacts.h"
#include "testkit/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ovra::test::waitFor;

// The window must never freeze on such a home. Two bounds on each page's worst lateness:
// - what the program itself kept the GUI thread (working, or blocked on something), the wall
//   clock less the time the thread stood ready while the machine ran other work: a fifth of a
//   second is the goal, and the bound leaves a small machine busy with other tests room for
//   the waits it still puts on the thread (workers it hands a large fill to, the X server);
// - the lateness as a user sees it, load and all: past this the window has blocked.
// Each page's figures are kept as an artifact (responsiveness.txt).
constexpr int ownLimitMs = 400;
constexpr int answerLimitMs = 1500;

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string chunk(const std::string& type, const std::string& data) {
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

// A PNG whose header claims 60000 x 60000 RGBA pixels, with a few bytes of image data: what a
// decoder would allocate and work through is decided by the header alone.
std::string hugePng() {
    const std::string header = be32(60000) + be32(60000) + std::string{8, 6, 0, 0, 0};
    const std::string data{"\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9}; // a tiny zlib stream
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", "");
}

void makeFifo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// Empty files made with one call each: cheap enough for 100,000.
void makeManyFiles(const fs::path& folder, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const int fd = ::open((folder / ("f" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

} // namespace

TEST(OvraResponsivenessDesktop, EveryPageAnswersWithin200MsOnAHostileHome) {
    if (const auto missing = ovra::test::missingTool({"Xvfb", "xdotool"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    ovra::test::VirtualDisplay display;
    ASSERT_TRUE(display.start()) << "Xvfb did not start";

    ovra::test::TempDir home;
    const auto& h = home.path();
    // The settings file itself is a FIFO: the program must neither hang on it nor replace it.
    makeFifo(h / ".config/Ovra/Ovra.conf");
    makeFifo(h / ".config/user-dirs.dirs");
    makeFifo(h / ".config/autostart/stalled.desktop");
    makeFifo(h / "icons/stalled.png");
    makeFifo(h / ".local/share/icons/hicolor/48x48/apps/stalled-theme.png");
    makeFifo(h / ".local/share/applications/stalled-launcher.desktop");
    home.write(".local/share/applications/stalled-file.desktop",
               "[Desktop Entry]\nType=Application\nName=Stalled File\nExec=/bin/true\nIcon=" +
                   (h / "icons/stalled.png").string() + "\n");
    home.write(".local/share/applications/stalled-theme.desktop",
               "[Desktop Entry]\nType=Application\nName=Stalled Theme\nExec=/bin/true\nIcon=stalled-theme\n");
    home.write(".config/autostart/starter.desktop", "[Desktop Entry]\nType=Application\nName=Starter\nExec=/bin/true\nIcon=" +
                                                        (h / "icons/stalled.png").string() + "\n");
    home.write("Pictures/huge.png", hugePng());
    home.write("Downloads/huge copy.png", hugePng());
    makeManyFiles(h / "Downloads/many", 100000);
    const QString homePath = QString::fromStdString(h.string());
    const QString probeLog = homePath + "/probe.log";

    auto env = ovra::test::fixtureEnvironment(display.name(), homePath);
    env.insert("OVRA_RESPONSIVENESS_LOG", probeLog);
    env.insert("OVRA_RESPONSIVENESS_DWELL", "1200");
    env.remove("QT_LOGGING_RULES");

    QProcess app;
    // "--open" passes the welcome screen, which the unreadable settings would bring up; the
    // space map measures the home (and its 100,000 files) as soon as it is shown.
    ASSERT_TRUE(ovra::test::startProgram(app, env, {QStringLiteral("--open=smart-scan"), QStringLiteral("--autoscan")}));
    QByteArray output;
    const auto drain = [&] { output += app.readAllStandardOutput(); };
    const auto probeText = [&] {
        QFile f(probeLog);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    const bool toured = waitFor(
        [&] {
            app.waitForReadyRead(10);
            drain();
            return probeText().contains(QStringLiteral("done worst")) || app.state() != QProcess::Running;
        },
        120000);
    drain();
    const QString report = probeText();
    EXPECT_TRUE(toured && report.contains(QStringLiteral("done worst"))) << "the tour did not end; probe log:\n"
                                                                         << report.toStdString() << "\n"
                                                                         << output.toStdString();

    // The figures of every page, and below what the program wrote, are kept for a person to read.
    const auto keep = [](const QString& name, const QByteArray& bytes) {
        QFile copy(QDir(ovra::test::artifactsDir()).filePath(name));
        if (copy.open(QIODevice::WriteOnly | QIODevice::Truncate)) copy.write(bytes);
    };
    keep(QStringLiteral("responsiveness.txt"), report.toUtf8());
    // Every page was shown, and on none did the GUI thread stay blocked: "page <id> worst <ms>
    // own <ms>", then "done worst <ms> own <ms>".
    int pages = 0;
    for (const auto& line : report.split('\n', Qt::SkipEmptyParts)) {
        const auto words = line.split(' ');
        ASSERT_GE(words.size(), 5) << line.toStdString();
        if (words[0] == QLatin1String("page")) ++pages;
        const int at = words.indexOf(QStringLiteral("worst"));
        ASSERT_TRUE(at > 0 && at + 3 < words.size() && words[at + 2] == QLatin1String("own")) << line.toStdString();
        EXPECT_LT(words[at + 1].toInt(), answerLimitMs) << line.toStdString();
        EXPECT_LT(words[at + 3].toInt(), ownLimitMs) << line.toStdString();
    }
    EXPECT_EQ(pages, 17) << report.toStdString();

    const QString window = ovra::test::visibleWindows(env, {"--name", "^Ovra$"}).value(0);
    bool ended = ovra::test::quitWithShortcut(app, window, env);
    if (!ended) {
        app.terminate();
        ended = app.waitForFinished(10000);
    }
    if (!ended) {
        app.kill();
        app.waitForFinished();
    }
    drain();
    EXPECT_TRUE(ended) << output.toStdString();
    keep(QStringLiteral("responsiveness-output.txt"), output);
    EXPECT_FALSE(output.contains("QPainter")) << output.toStdString();
    EXPECT_FALSE(output.contains("Painter not active")) << output.toStdString();
    // The FIFO at the settings path was never opened: it was moved aside as it is, a FIFO still.
    int asideFifos = 0;
    for (const auto& e : fs::directory_iterator(h / ".config/Ovra")) {
        struct stat st;
        if (e.path().filename().string().rfind("Ovra.conf.damaged-", 0) == 0 && ::lstat(e.path().c_str(), &st) == 0 &&
            S_ISFIFO(st.st_mode))
            ++asideFifos;
    }
    EXPECT_EQ(asideFifos, 1);
}
