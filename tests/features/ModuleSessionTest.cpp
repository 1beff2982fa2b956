/*
 * Checks how scan sessions are set up and how their results and failures come back. Most tests
 * call a session's scan provider directly, on scanners whose failures and timing the test
 * controls, and then ask for the warning that belongs to that scan. The warning text is collected
 * in a FailureBox, which is also tested alone, because scans may overlap and names from an older
 * one must not leak into a newer one. The last test runs the real scanners on files in a temporary
 * home and compares a whole smart scan with their separate results.
 */
#include "AppModelFixture.h"
#include "features/model/FailureBox.h"
#include "features/model/ModuleSessionViewModel.h"
#include "infrastructure/scanning/DeepScanner.h"
#include "model/SessionRig.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace ovra;
using namespace ovra::test;

namespace {

// Returns one group with one 4096-byte item, both named after its module id, so a result can be
// traced to its scanner. It can be told to fail, or to hold its first scan until the test lets go.
class FakeScanner : public ScannerModule {
public:
    FakeScanner(ModuleID id, std::string title) : meta_{std::move(id), std::move(title), "", "", ModuleCategory::cleanup} {}
    // Atomic because a smart scan calls its scanners from parallel threads, while the test sets
    // and reads these from its own.
    std::atomic<bool> fails{false};
    std::atomic<int> scans{0};
    // When set, the first scan waits for `release` and then fails.
    std::optional<std::shared_future<void>> release;
    // Fulfilled when the held first scan has begun, so a test can wait for that point instead of
    // sleeping.
    std::promise<void> firstStarted;

    ModuleMetadata metadata() const override { return meta_; }
    Expected<ScanResult> scan(const ProgressCallback& progress, std::stop_token) override {
        // The increment returns a different number to each call, so even with overlapping scans
        // exactly one is the first.
        const int n = ++scans;
        if (progress) progress({0.5, "scanning " + meta_.title, 0});
        if (release && n == 1) {
            // Signalled before the wait, or a test that releases only after the start would block
            // for ever. A promise can be fulfilled only once, which the n == 1 condition
            // guarantees.
            firstStarted.set_value();
            release->wait();
            return DomainError{"late"};
        }
        if (fails) return DomainError{"boom"};
        ScanResult r;
        r.moduleID = meta_.id;
        ScanResultGroup g;
        g.id = meta_.id.rawValue;
        g.title = meta_.title;
        g.items.emplace_back(Uuid::random(), "/home/u/.cache/" + meta_.id.rawValue, meta_.id.rawValue, "", 4096,
                             SafetyLevel::safe);
        r.groups.push_back(g);
        return r;
    }

private:
    ModuleMetadata meta_;
};

// Builds an environment that is handed just the given scanners, with the fixture's defaults and
// its temporary directory as home.
std::shared_ptr<OvraEnvironment> environmentWith(AppModelFixture& f,
                                                 std::unordered_map<ModuleID, std::shared_ptr<ScannerModule>> scanners) {
    OvraEnvironment::Components components;
    components.defaults = f.defaults;
    components.home = f.dir.path();
    components.scanners = std::move(scanners);
    return std::make_shared<OvraEnvironment>(std::move(components));
}

} // namespace

// The first call for a module fixes intent and title; later calls get the same session back and
// their arguments have no effect.
TEST(ModuleSessions, OneSetupPerModuleWhateverTheLaterIntentOrTitle) {
    AppModelFixture f;
    auto model = f.makeModel();
    auto first = model->moduleSession(ModuleID::largeFiles, DeleteIntent::trash, "大文件与旧文件");
    auto again = model->moduleSession(ModuleID::largeFiles, DeleteIntent::permanent, "other");
    EXPECT_EQ(first, again);
    EXPECT_EQ(again->intent(), DeleteIntent::trash);
    EXPECT_EQ(again->title(), "大文件与旧文件");
    EXPECT_NE(model->moduleSession(ModuleID::trash, DeleteIntent::trash, "废纸篓"), first);
    EXPECT_EQ(model->smartScanSession(), model->smartScanSession());
    EXPECT_EQ(model->smartScanSession()->title(), "智能扫描");
    EXPECT_EQ(model->smartScanSession()->intent(), DeleteIntent::trash);
}

// The session and its provider exist even without a scanner; the error appears only when the scan
// runs, and it is not marked as cancelled.
TEST(ModuleSessions, AModuleWithoutAScannerFailsWithAClearMessage) {
    AppModelFixture f;
    auto model = f.makeModel();
    auto session = model->moduleSession(ModuleID::spaceMap, DeleteIntent::trash, "空间地图");
    const auto outcome = session->scanProvider()({}, {});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().localizedDescription, noScannerMessage());
    EXPECT_FALSE(outcome.error().cancelled);
}

TEST(ModuleSessions, ModuleScanAsksForTheScannerOnEveryScanAndPassesErrorsOn) {
    AppModelFixture f;
    auto trash = std::make_shared<FakeScanner>(ModuleID::trash, "废纸篓");
    auto provider = makeModuleScanProvider(environmentWith(f, {{ModuleID::trash, trash}}), ModuleID::trash);
    std::string lastMessage;
    auto ok = provider([&](const ScanProgress& p) { lastMessage = p.message; }, {});
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok.value().size(), 1u);
    EXPECT_EQ(ok.value()[0].moduleID, ModuleID::trash);
    EXPECT_EQ(lastMessage, "scanning 废纸篓");
    // The flag is flipped between two calls of the same provider, so the second result shows that
    // each call runs the scanner anew.
    trash->fails = true;
    auto failed = provider({}, {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().localizedDescription, "boom");
}

// Two of three modules fail, yet the scan as a whole succeeds with what the third one found, and
// the failures surface only in the warning.
TEST(ModuleSessions, SmartScanWarnsOnlyAboutTheModulesThatFailedInTheLatestScan) {
    AppModelFixture f;
    auto junk = std::make_shared<FakeScanner>(ModuleID::systemJunk, "系统垃圾");
    auto trash = std::make_shared<FakeScanner>(ModuleID::trash, "废纸篓");
    auto privacy = std::make_shared<FakeScanner>(ModuleID::privacy, "隐私");
    trash->fails = true;
    privacy->fails = true;
    AppModel::Dependencies deps;
    deps.monitor = f.machine;
    // Drops the detail job without running it, since these tests look only at scans.
    deps.runDetail = [](std::function<void()>) {};
    deps.fullDiskAccess = [] { return true; };
    AppModel model(environmentWith(f, {{ModuleID::systemJunk, junk}, {ModuleID::trash, trash}, {ModuleID::privacy, privacy}}),
                   std::move(deps));
    auto session = model.smartScanSession();

    auto first = session->scanProvider()({}, {});
    ASSERT_TRUE(first);
    ASSERT_EQ(first.value().size(), 1u);
    EXPECT_EQ(first.value()[0].moduleID, ModuleID::systemJunk);
    const auto warning = session->postScanWarning()();
    ASSERT_TRUE(warning);
    // Failures arrive from parallel threads, so either order is possible.
    EXPECT_TRUE(*warning == "部分模块扫描失败：隐私、废纸篓。结果可能不完整。" ||
                *warning == "部分模块扫描失败：废纸篓、隐私。结果可能不完整。")
        << *warning;

    trash->fails = false;
    privacy->fails = false;
    ASSERT_TRUE(session->scanProvider()({}, {}));
    EXPECT_FALSE(session->postScanWarning()());
    // One scan of the module for each of the two smart scans; asking for the warning starts none.
    EXPECT_EQ(junk->scans, 2);
}

// Names added without a ticket keep the order in which they came, and an empty box gives no
// summary at all.
TEST(FailureBox, SummaryJoinsNamesInFailureOrder) {
    FailureBox box;
    EXPECT_FALSE(box.summary());
    box.add("系统垃圾");
    box.add("隐私");
    EXPECT_EQ(box.summary(), "部分模块扫描失败：系统垃圾、隐私。结果可能不完整。");
    box.clear();
    EXPECT_FALSE(box.summary());
}

// Two smart scans of one session overlap: the first is held inside the privacy module, the second
// runs to its end, and only then does the first one fail.
TEST(ModuleSessions, ALateFailureOfASupersededSmartScanNeverReachesTheNextScansWarning) {
    AppModelFixture f;
    auto junk = std::make_shared<FakeScanner>(ModuleID::systemJunk, "系统垃圾");
    auto privacy = std::make_shared<FakeScanner>(ModuleID::privacy, "隐私");
    auto trash = std::make_shared<FakeScanner>(ModuleID::trash, "废纸篓");
    std::promise<void> release;
    privacy->release = release.get_future().share();
    // Taken before the thread starts, so the future is in hand before the scanner can signal.
    auto started = privacy->firstStarted.get_future();
    AppModel::Dependencies deps;
    deps.monitor = f.machine;
    deps.runDetail = [](std::function<void()>) {};
    deps.fullDiskAccess = [] { return true; };
    AppModel model(environmentWith(f, {{ModuleID::systemJunk, junk}, {ModuleID::privacy, privacy}, {ModuleID::trash, trash}}),
                   std::move(deps));
    auto session = model.smartScanSession();

    std::thread superseded([&] { (void)session->scanProvider()({}, {}); });
    // Without this wait the second scan might reach the privacy module first, be held as number 1,
    // and never return, as the release comes after it.
    started.wait();
    ASSERT_TRUE(session->scanProvider()({}, {})); // the scan that replaced it; nothing fails
    release.set_value();
    // The join makes sure the late failure has been reported before the warning is read.
    superseded.join(); // its privacy module fails only now
    EXPECT_FALSE(session->postScanWarning()());
}

// Each begin() empties the box and returns a ticket; a name added with an older ticket is ignored.
// So the first name goes with the second begin(), the one added late under `first` is dropped, and
// only the last remains.
TEST(FailureBox, NamesOfAnEarlierScanAreDropped) {
    FailureBox box;
    const auto first = box.begin();
    box.add(first, "隐私");
    const auto second = box.begin();
    box.add(first, "废纸篓");
    EXPECT_FALSE(box.summary());
    box.add(second, "系统垃圾");
    EXPECT_EQ(box.summary(), "部分模块扫描失败：系统垃圾。结果可能不完整。");
}

namespace {

// Creates missing parent folders and fills the file with the given number of bytes.
void writeFile(const std::filesystem::path& p, std::size_t bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << std::string(bytes, 'x');
}

// Group id and item paths, in a fixed order: the coordinator merges in the order modules finish.
std::vector<std::pair<std::string, std::vector<std::string>>> shape(std::vector<ScanResultGroup> groups) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (auto& g : groups) {
        std::vector<std::string> paths;
        for (auto& i : g.items) paths.push_back(i.url.string());
        // Paths are sorted within each group and the groups afterwards, so two results compare
        // equal whatever order they were found in.
        std::sort(paths.begin(), paths.end());
        out.emplace_back(g.id, paths);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(ModuleSessions, ASmartScanOfAFixtureHomeFindsWhatTheScannersFindOnTheirOwn) {
    AppModelFixture f;
    f.fullDiskAccess = true;
    const auto home = f.dir.path();
    writeFile(home / ".cache/someapp/blob.bin", 40'000);
    writeFile(home / ".cache/other/index.db", 12'000);
    writeFile(home / ".local/share/Trash/files/old.txt", 3'000);
    {
        std::ofstream(home / ".local/share/Trash/info/old.txt.trashinfo")
            << "[Trash Info]\nPath=" << (home / "old.txt").string() << "\nDeletionDate=2024-01-01T00:00:00\n";
    }
    writeFile(home / "Downloads/installer.iso", 2'000);

    auto model = f.makeModel();
    const auto& env = model->env();
    std::vector<ScanResultGroup> alone;
    // The scanners whose combined groups the smart scan has to reproduce; the deep scanner is
    // built here from the same environment.
    std::vector<std::shared_ptr<ScannerModule>> scanners{env->scanner(ModuleID::systemJunk), env->scanner(ModuleID::privacy),
                                                         env->scanner(ModuleID::trash),
                                                         std::make_shared<DeepScanner>(env->fs(), env->safety(), env->home())};
    for (const auto& scanner : scanners) {
        ASSERT_TRUE(scanner);
        auto result = scanner->scan({}, {});
        ASSERT_TRUE(result) << result.error().localizedDescription;
        for (auto& g : result.value().groups) alone.push_back(g);
    }
    ASSERT_FALSE(alone.empty());

    auto session = model->smartScanSession();
    session->start();
    // The scan runs in the background, so the test waits until the phase leaves `scanning`,
    // whether it ends in results or in a failure.
    ASSERT_TRUE(waitUntil([&] { return session->phase().kind != ModuleSessionViewModel::PhaseKind::scanning; }));
    ASSERT_EQ(session->phase().kind, ModuleSessionViewModel::PhaseKind::results) << session->phase().message;
    // Compares group ids and item paths only; sizes and the order of groups are left out.
    EXPECT_EQ(shape(session->groups()), shape(alone));
    // Checks neighbouring pairs, so the groups must come largest first, with ties allowed.
    for (std::size_t i = 1; i < session->groups().size(); ++i)
        EXPECT_GE(session->groups()[i - 1].totalSize(), session->groups()[i].totalSize());
    EXPECT_FALSE(session->scanWarning());
}
