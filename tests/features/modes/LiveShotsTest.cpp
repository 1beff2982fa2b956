// The live-shot mode driven through its pump: the event loop is stepped instead of waited on,
// so the run takes no wall-clock time of its own.
#include "app/modes/LiveShotRenderer.h"
#include "design/tokens/OTheme.h"
#include "platform/settings/Defaults.h"
#include "testkit/TempDir.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ovra::LiveShotRenderer;
using namespace std::chrono_literals;

// Member order matters: home is built first because both guards take their values from it, and it
// is destroyed after them.
struct LiveShotsTest : ::testing::Test {
    ovra::test::TempDir home;
    ovra::test::EnvGuard data{"XDG_DATA_HOME", (home / "data").string()};
    ovra::test::EnvGuard config{"XDG_CONFIG_HOME", (home / "config").string()};
    std::vector<std::chrono::milliseconds> waits;

    fs::path shots() const { return home / "data/Ovra/ovra-shots"; }
    std::shared_ptr<ovra::Defaults> settings() const { return ovra::Defaults::openUserDefaults(); }

    LiveShotRenderer::Options options(std::vector<std::string> only) {
        return {.selection = {.only = std::move(only)}, .pump = [this](std::chrono::milliseconds t) {
                    waits.push_back(t);
                    // The requested time is noted but not spent. Three rounds let events posted by
                    // earlier events run as well.
                    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
                }};
    }
};

TEST_F(LiveShotsTest, CapturesTheChosenPagesInTheirSchemesAndPutsTheSettingsAndThemeBack) {
    // Both are set to known values before the run, so the checks at the end can tell a restored
    // setting from one that was changed or dropped.
    settings()->setValue("ovra.monitor.coreViz", "rings");
    ovra::OThemeStore::setCurrent(ovra::OTheme::graphite());
    std::ostringstream err;
    const int status = LiveShotRenderer::renderLiveShots(err, options({"19-network", "12-menu-cpu", "21-monitor-cpu-heat"}));
    ASSERT_EQ(status, 0) << err.str();
    EXPECT_EQ(err.str(), "rendered live shots to " + shots().string() + "\n");

    // The pages are captured at the screen's pixel ratio.
    const double ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    // Expected sizes are in device pixels: at a ratio of 1.5, 1120 by 900 becomes 1680 by 1350.
    const auto px = [ratio](int w, int h) { return QSize(qRound(w * ratio), qRound(h * ratio)); };
    std::map<std::string, QSize> images;
    for (const auto& entry : fs::directory_iterator(shots()))
        images[entry.path().filename().string()] = QImageReader(QString::fromStdString(entry.path().string())).size();
    // Two pages in two schemes each, plus the heat page in dark alone: 2 * 2 + 1 = 5.
    ASSERT_EQ(images.size(), 5u);
    EXPECT_EQ(images["19-network-dark.png"], px(1120, 900));
    EXPECT_EQ(images["19-network-light.png"], px(1120, 900));
    EXPECT_EQ(images["21-monitor-cpu-heat-dark.png"], px(1120, 1100));
    // A panel page shows the 320-point panel with its 16-point margin, at least 560 high.
    for (const char* name : {"12-menu-cpu-dark.png", "12-menu-cpu-light.png"}) {
        EXPECT_EQ(images[name].width(), qRound(352 * ratio)) << name;
        EXPECT_GE(images[name].height(), qRound(560 * ratio)) << name;
    }
    // The network page is warmed once; every capture then settles before it is drawn.
    const std::vector<std::chrono::milliseconds> expected{3500ms, 3000ms, 3000ms, 3000ms, 3000ms, 3000ms};
    // The whole sequence is compared, so an extra pump or a warm-up in another place fails too.
    EXPECT_EQ(waits, expected);

    EXPECT_EQ(settings()->stringValue("ovra.monitor.coreViz"), QStringLiteral("rings"));
    EXPECT_EQ(ovra::OThemeStore::current().id, ovra::OTheme::graphite().id);
    // The theme store is shared by the whole process, so graphite would otherwise carry over into
    // later tests.
    ovra::OThemeStore::setCurrent(ovra::OTheme::aurora());
}

TEST_F(LiveShotsTest, NothingWrittenFailsAndStillPutsTheSettingsBack) {
    fs::create_directories(home / "data/Ovra");
    const auto elsewhere = home.mkdir("elsewhere");
    // The output path is a link to an empty directory. The run has to fail and leave the link's
    // target empty, not write through it.
    fs::create_directory_symlink(elsewhere, shots());
    std::ostringstream err;
    EXPECT_EQ(LiveShotRenderer::renderLiveShots(err, options({"21-monitor-cpu-heat"})), 1);
    // Searching backwards from position 0 can match there alone, which makes this a prefix test.
    EXPECT_EQ(err.str().rfind("nothing was written to ", 0), 0u) << err.str();
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // The key was absent before the run, so putting it back means removing it, not storing a
    // default.
    EXPECT_FALSE(settings()->contains("ovra.monitor.coreViz"));
}

} // namespace
