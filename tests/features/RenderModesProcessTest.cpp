// The render modes run as a user would start them: the files each one writes, read back for
// their pixel sizes, the private folder, the closing line, and the settings left as they were.
#include "ProcessRun.h"
#include "platform/settings/Defaults.h"
#include "testkit/TempDir.h"

#include <QDir>
#include <QImageReader>
#include <QProcess>

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

struct RenderHome {
    ovra::test::TempDir home;
    fs::path data() const { return home / ".local/share/Ovra"; }
    fs::path settingsFile() const { return home / ".config/Ovra/Ovra.conf"; }

    QProcessEnvironment env() const {
        auto env = QProcessEnvironment::systemEnvironment();
        const auto h = QString::fromStdString(home.path().string());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", h);
        env.insert("XDG_DATA_HOME", h + "/.local/share");
        env.insert("XDG_CONFIG_HOME", h + "/.config");
        env.insert("XDG_CACHE_HOME", h + "/.cache");
        env.insert("XDG_STATE_HOME", h + "/.local/state");
        return env;
    }
    // Settings a user might have, so a mode that changes one and forgets it shows.
    void seedSettings() const {
        ovra::Defaults d(QString::fromStdString(settingsFile().string()));
        d.setValue("ovra.themeID", "sunset");
        d.setValue("ovra.monitor.coreViz", "rings");
        d.setValue("ovra.mb.interval", 3.0);
        d.setValue("ovra.onboarded", true);
        d.sync();
    }
    std::map<QString, QString> settings() const {
        ovra::Defaults d(QString::fromStdString(settingsFile().string()));
        std::map<QString, QString> out;
        for (const auto& key : d.allKeys()) out[key] = d.value(key).toString();
        return out;
    }
    ovra::test::ProcessRun run(const QStringList& arguments, int timeoutMs = 120000) const {
        return ovra::test::runProcess(QStringLiteral(OVRA_BINARY), arguments, env(), timeoutMs);
    }
};

// Every PNG of a folder with its pixel size.
std::map<std::string, QSize> imagesIn(const fs::path& folder) {
    std::map<std::string, QSize> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        QImageReader reader(QString::fromStdString(entry.path().string()));
        out[entry.path().filename().string()] = reader.canRead() ? reader.size() : QSize();
    }
    return out;
}

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

QString lastLine(const QString& text) {
    auto lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines.isEmpty() ? QString() : lines.last();
}

TEST(RenderModes, ArtworkModesWriteTheirFilesAtTheirSizesAndLeaveTheSettingsAlone) {
    struct Case {
        const char* mode;
        const char* closing;                // the closing line, after the folder path
        std::map<std::string, QSize> files; // an empty size: only the width is fixed (height follows the content)
    };
    // Strips: glyphs 18 points high plus 4 or 6 points above and below, three pixels a point.
    const Case cases[] = {
        {"--icon", "icon rendered to %1/icon-master.png", {{"icon-master.png", {1024, 1024}}}},
        {"--glyphs",
         "glyphs rendered to %1",
         {{"glyphs-dark.png", {0, 78}},
          {"glyphs-light.png", {0, 78}},
          {"glyphs-valueonly.png", {0, 78}},
          {"glyphs-graph.png", {0, 78}},
          {"glyphs-ring.png", {0, 78}},
          {"glyphs-colored-dark.png", {0, 90}},
          {"glyphs-colored-light.png", {0, 90}},
          {"glyphs-rich-dark.png", {0, 90}}}},
        {"--menubar",
         "menubar panels rendered to %1",
         {{"menubar-dark.png", {632, 0}}, {"mb-cpu.png", {672, 0}}, {"mb-memory.png", {672, 0}}, {"mb-network.png", {672, 0}}}},
    };
    RenderHome home;
    home.seedSettings();
    const auto before = home.settings();
    const auto folder = home.data() / "ovra-icon";
    std::set<std::string> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const auto r = home.run({c.mode});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(lastLine(r.err), QString::fromUtf8(c.closing).arg(QString::fromStdString(folder.string())));
        const auto images = imagesIn(folder);
        for (const auto& [name, size] : c.files) {
            SCOPED_TRACE(name);
            seen.insert(name);
            ASSERT_TRUE(images.count(name));
            const QSize got = images.at(name);
            ASSERT_TRUE(got.isValid());
            if (size.width()) {
                EXPECT_EQ(got.width(), size.width());
            }
            if (size.height()) {
                EXPECT_EQ(got.height(), size.height());
            }
            // Strips are wider than high; panels are taller than wide.
            if (!size.width()) {
                EXPECT_GT(got.width(), 3 * got.height());
            }
            if (!size.height()) {
                EXPECT_GT(got.height(), got.width());
            }
        }
        // The folder holds this mode's files and the earlier modes', nothing else.
        EXPECT_EQ(images.size(), seen.size());
        EXPECT_EQ(home.settings(), before);
    }
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(RenderModes, ShotsComeFirstAmongTheSwitchesAndDrawFourteenPagesInTheChosenLanguage) {
    RenderHome home;
    home.seedSettings();
    auto expected = home.settings();
    const auto r = home.run({"--icon", "--lang=en", "--shots"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const auto folder = home.data() / "ovra-shots";
    EXPECT_EQ(lastLine(r.err), "rendered shots to " + QString::fromStdString(folder.string()));
    EXPECT_FALSE(fs::exists(home.data() / "ovra-icon")); // "--shots" is tested before "--icon"
    const auto images = imagesIn(folder);
    std::set<std::string> names;
    for (const auto& [name, size] : images) {
        names.insert(name);
        EXPECT_EQ(size, QSize(2160, 1440)) << name;
    }
    std::set<std::string> wanted;
    for (const char* page : {"01-systemjunk-idle", "02-duplicates-idle", "03-uninstaller", "04-optimization", "05-maintenance",
                             "06-privacy-idle", "07-spacemap"})
        for (const char* scheme : {"-dark.png", "-light.png"}) wanted.insert(std::string(page) + scheme);
    EXPECT_EQ(names, wanted);
    // The language switch is stored (it applies to the app too); nothing else changed.
    expected["ovra.lang"] = "en";
    EXPECT_EQ(home.settings(), expected);
}

TEST(RenderModes, LayoutWritesEightSheetsWithTheSidebarAtItsWidth) {
    RenderHome home;
    home.seedSettings();
    const auto before = home.settings();
    const auto r = home.run({"--layout"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const auto folder = home.data() / "ovra-shots";
    EXPECT_EQ(lastLine(r.err), "layout rendered to " + QString::fromStdString(folder.string()));
    const auto images = imagesIn(folder);
    ASSERT_EQ(images.size(), 8u);
    for (const char* scheme : {"dark", "light"}) {
        SCOPED_TRACE(scheme);
        const auto at = [&](const std::string& stem) {
            const auto found = images.find(stem + "-" + scheme + ".png");
            return found == images.end() ? QSize() : found->second;
        };
        EXPECT_EQ(at("layout-home"), QSize(1800, 1520));
        EXPECT_EQ(at("layout-components"), QSize(1040, 600));
        // The window's sheet fits the window (its sidebar scrolls); the sidebar's own sheet
        // grows to show the whole list, and a taller one is reported with the reason.
        EXPECT_EQ(at("layout-full"), QSize(2360, 1520));
        EXPECT_EQ(at("layout-sidebar").width(), 496);
        EXPECT_GE(at("layout-sidebar").height(), 1520);
        if (at("layout-sidebar").height() > 1520) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("layout-sidebar is %1 pt tall, the window 760: the sheet shows the "
                                                      "whole list, which the window scrolls")
                                           .arg(at("layout-sidebar").height() / 2)))
                << r.err.toStdString();
        }
    }
    EXPECT_EQ(home.settings(), before);
}

TEST(RenderModes, ALinkInPlaceOfTheOutputFolderIsRefusedAndTheModeFails) {
    RenderHome home;
    const auto elsewhere = home.home.mkdir("elsewhere");
    fs::create_directories(home.data());
    fs::create_directory_symlink(elsewhere, home.data() / "ovra-icon");
    for (const char* mode : {"--icon", "--glyphs"}) {
        SCOPED_TRACE(mode);
        const auto r = home.run({mode});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(lastLine(r.err).startsWith("nothing was written to ")) << r.err.toStdString();
        EXPECT_TRUE(fs::is_empty(elsewhere));
    }
}

} // namespace
