/*
 * Runs the cleaning engine against fake safety rules, a fake file system and a fake privileged
 * helper, and checks both the report and the progress calls. An item that exists must pass a
 * safety check and a second one right before removal; it is then trashed, deleted or handed to the
 * daemon. What succeeds adds to the count and bytes, what is refused or fails becomes a failure
 * with a reason, and trashed items leave records that undo uses to put them back.
 */
#include "DomainFakes.h"
#include "domain/CleaningEngine.h"

#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;

namespace {

// Keeps the fakes alive across runs, so a test can change their answers between two calls and
// inspect them afterwards. The progress reports also pile up over the runs of one rig.
struct Rig {
    std::shared_ptr<FakeSafety> safety = std::make_shared<FakeSafety>();
    std::shared_ptr<FakeFileSystem> fs = std::make_shared<FakeFileSystem>();
    std::shared_ptr<FakePrivileged> privileged = std::make_shared<FakePrivileged>();
    std::vector<ScanProgress> reports;

    // Without the helper the engine gets a null pointer, which stands for a machine with no
    // daemon.
    CleaningEngine engine(bool withHelper = true) const { return CleaningEngine(safety, fs, withHelper ? privileged : nullptr); }
    CleaningReport run(const CleaningPlan& plan, bool withHelper = true, std::stop_token stop = {}) {
        return engine(withHelper)
            .execute(
                plan, [this](const ScanProgress& p) { reports.push_back(p); }, stop);
    }
};

// Each call draws a new random identifier, so two items with the same path are still separate
// entries in a plan.
CleanableItem item(const std::string& path, std::int64_t size, bool helper = false) {
    CleanableItem i(Uuid::random(), path, std::filesystem::path(path).filename().string(), "", size, SafetyLevel::safe,
                    std::nullopt, helper);
    return i;
}

} // namespace

TEST(CleaningEngine, EmptyPlanTouchesNothing) {
    Rig rig;
    auto report = rig.run({{}, DeleteIntent::trash});
    EXPECT_EQ(report, CleaningReport{});
    EXPECT_TRUE(rig.reports.empty());
}

TEST(CleaningEngine, TrashKeepsRestoreRecordsAndSkipsWhatIsGone) {
    Rig rig;
    rig.fs->existing = {"/h/a", "/h/b"};
    // The first "/h/a" is moved away before its duplicate is reached, so the duplicate is skipped
    // without a failure. The fraction follows the position in the plan, not the number removed:
    // 1/3 after the first item, then 3/3 after the third, and the bytes add up to 10 + 5 = 15.
    auto report = rig.run({{item("/h/a", 10), item("/h/a", 10), item("/h/b", 5)}, DeleteIntent::trash});
    EXPECT_EQ(report.removedCount, 2);
    EXPECT_EQ(report.reclaimedBytes, 15);
    EXPECT_TRUE(report.failures.empty());
    ASSERT_EQ(report.restorable.size(), 2u);
    EXPECT_EQ(report.restorable[0], (RestorableItem{"/h/a", "/trash/a"}));
    EXPECT_EQ(report.restorable[1], (RestorableItem{"/h/b", "/trash/b"}));
    // The duplicate found nothing and reported nothing.
    ASSERT_EQ(rig.reports.size(), 2u);
    EXPECT_DOUBLE_EQ(*rig.reports[0].fraction, 1.0 / 3);
    EXPECT_EQ(rig.reports[0].bytesFound, 10);
    EXPECT_DOUBLE_EQ(*rig.reports[1].fraction, 1.0);
    EXPECT_EQ(rig.reports[1].message, "b");
}

TEST(CleaningEngine, ChecksRefuseAtFirstOrSecondLook) {
    Rig rig;
    rig.fs->existing = {"/h/a", "/h/b", "/h/c"};
    rig.safety->denyFromCall["/h/b"] = 1; // passes the first check, refused right before removal
    rig.safety->denied["/h/c"] = "位于受保护区域，禁止删除";
    // One item passes both looks, one fails the second and one the first. A refusal at the first
    // look carries the safety rule's own text into the report, while one at the second gets the
    // engine's fixed recheck reason.
    auto report = rig.run({{item("/h/a", 1), item("/h/b", 2), item("/h/c", 3)}, DeleteIntent::permanent});
    EXPECT_EQ(report.removedCount, 1);
    ASSERT_EQ(report.failures.size(), 2u);
    EXPECT_EQ(report.failures[0], (CleaningFailure{"/h/b", CleaningEngine::kReasonRecheckDenied}));
    EXPECT_EQ(report.failures[1], (CleaningFailure{"/h/c", "位于受保护区域，禁止删除"}));
    EXPECT_TRUE(report.restorable.empty());
    EXPECT_EQ(rig.fs->removed, std::vector<std::string>{"/h/a"});
    ASSERT_EQ(rig.reports.size(), 1u); // refused items report no progress
    EXPECT_DOUBLE_EQ(*rig.reports[0].fraction, 1.0 / 3);
    // The safety rules must be asked about the intent that will really be carried out, as their
    // answer can depend on it.
    for (const auto& [path, intent] : rig.safety->calls) EXPECT_EQ(intent, DeleteIntent::permanent) << path;
}

// Unlike a refusal, a removal that was tried and failed still reports progress, but adds no bytes:
// the first report shows 0 and the total is only the 1 byte of "/h/b".
TEST(CleaningEngine, RemovalErrorsBecomeFailuresWithProgress) {
    Rig rig;
    rig.fs->existing = {"/h/a", "/h/b"};
    rig.fs->failTrash = {"/h/a"};
    auto report = rig.run({{item("/h/a", 7), item("/h/b", 1)}, DeleteIntent::trash});
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].reason, "无法移到废纸篓");
    EXPECT_EQ(report.reclaimedBytes, 1);
    ASSERT_EQ(rig.reports.size(), 2u);
    EXPECT_EQ(rig.reports[0].bytesFound, 0);
    EXPECT_TRUE(rig.fs->existing.count("/h/a"));
}

// An administrator item is never moved to the Trash: with trash intent it fails before the daemon
// is called and without a progress report. If the daemon is missing as well, that is the reason
// given.
TEST(CleaningEngine, AdministratorItemsNeedTheDaemonAndPermanentIntent) {
    Rig rig;
    rig.fs->existing = {"/var/log/a.gz"};
    const CleaningPlan trashPlan{{item("/var/log/a.gz", 100, true)}, DeleteIntent::trash};

    auto withDaemon = rig.run(trashPlan);
    ASSERT_EQ(withDaemon.failures.size(), 1u);
    EXPECT_EQ(withDaemon.failures[0].reason, CleaningEngine::kReasonHelperNeedsPermanent);
    auto withoutDaemon = rig.run(trashPlan, false);
    ASSERT_EQ(withoutDaemon.failures.size(), 1u);
    EXPECT_EQ(withoutDaemon.failures[0].reason, CleaningEngine::kReasonNoHelper);
    EXPECT_TRUE(rig.privileged->calls.empty());
    EXPECT_TRUE(rig.reports.empty());

    rig.privileged->answer = [](const auto&) { return PrivilegedRemovalReport{0, {}}; };
    auto removed = rig.run({{item("/var/log/a.gz", 100, true)}, DeleteIntent::permanent});
    EXPECT_EQ(removed.removedCount, 1);
    EXPECT_EQ(removed.reclaimedBytes, 100); // the daemon gave no figure: the item's own size counts
    ASSERT_EQ(rig.privileged->calls.size(), 1u);
    EXPECT_EQ(rig.privileged->calls[0], std::vector<std::filesystem::path>{"/var/log/a.gz"});

    // A figure from the daemon wins over the item's own size, so 4096 is counted and not 100.
    rig.privileged->answer = [](const auto&) { return PrivilegedRemovalReport{4096, {}}; };
    EXPECT_EQ(rig.run({{item("/var/log/a.gz", 100, true)}, DeleteIntent::permanent}).reclaimedBytes, 4096);
}

// The daemon may spell a failed path differently, with a dot, a trailing slash or a "..", and it
// must still match the item. Without that match the failed file would be counted as removed. The
// 50 bytes the daemon claims are not credited either, since the only item failed.
TEST(CleaningEngine, DaemonFailuresMatchOnStandardizedPaths) {
    for (const char* reported : {"/var/log/./x/a.gz", "/var/log/x/a.gz/", "/var/log/y/../x/a.gz"}) {
        Rig rig;
        rig.fs->existing = {"/var/log/x/a.gz"};
        rig.privileged->answer = [reported](const auto&) {
            return PrivilegedRemovalReport{50, {std::filesystem::path(reported)}};
        };
        auto report = rig.run({{item("/var/log/x/a.gz", 10, true)}, DeleteIntent::permanent});
        EXPECT_EQ(report.removedCount, 0) << reported;
        EXPECT_EQ(report.reclaimedBytes, 0) << reported;
        ASSERT_EQ(report.failures.size(), 1u) << reported;
        EXPECT_EQ(report.failures[0].reason, CleaningEngine::kReasonHelperFailed);
        EXPECT_EQ(rig.reports.size(), 1u);
    }
}

TEST(CleaningEngine, StopsBeforeTheNextItem) {
    Rig rig;
    rig.fs->existing = {"/h/a", "/h/b", "/h/c"};
    const CleaningPlan plan{{item("/h/a", 1), item("/h/b", 2), item("/h/c", 3)}, DeleteIntent::trash};

    // A stop requested beforehand gives the same empty report as an empty plan.
    std::stop_source early;
    early.request_stop();
    EXPECT_EQ(rig.run(plan, true, early.get_token()), CleaningReport{});
    EXPECT_TRUE(rig.fs->trashed.empty());

    std::stop_source source;
    auto report = rig.engine().execute(
        plan,
        [&](const ScanProgress& p) {
            // The stop comes from within the progress call for "b", which is already removed by
            // then. So "b" still counts and keeps its restore record, and only "c" is left alone.
            if (p.message == "b") source.request_stop();
        },
        source.get_token());
    EXPECT_EQ(report.removedCount, 2);
    EXPECT_EQ(report.restorable.size(), 2u);
    EXPECT_TRUE(rig.fs->existing.count("/h/c"));
}

TEST(CleaningEngine, ItemsAlreadyInATrashAreDeletedNotTrashedAgain) {
    Rig rig;
    rig.fs->existing = {"/h/.local/share/Trash/files/old", "/h/Documents/x"};
    rig.fs->inTrash = {"/h/.local/share/Trash/files/old"};
    // Would refuse this file if the switch to permanent deletion, made for the item already in the
    // Trash, spread to the rest of the plan.
    rig.safety->deniedPermanent["/h/Documents/x"] = "内容目录中的文件仅支持移入废纸篓（可恢复），不支持彻底删除";
    auto report = rig.run({{item("/h/.local/share/Trash/files/old", 8), item("/h/Documents/x", 2)}, DeleteIntent::trash});
    EXPECT_EQ(report.removedCount, 2);
    EXPECT_EQ(rig.fs->removed, std::vector<std::string>{"/h/.local/share/Trash/files/old"});
    EXPECT_EQ(rig.fs->trashed, std::vector<std::string>{"/h/Documents/x"});
    ASSERT_EQ(report.restorable.size(), 1u); // nothing to put back for the deleted one
    EXPECT_EQ(report.restorable[0].originalURL, "/h/Documents/x");
    // The item in the Trash is checked as a permanent deletion although the plan says trash,
    // because that is what will happen to it.
    EXPECT_EQ(rig.safety->calls[0].second, DeleteIntent::permanent);
}

TEST(CleaningEngine, UndoRestoresWhatItCanAndListsTheRest) {
    Rig rig;
    // With nothing to restore, undo counts as a success.
    EXPECT_TRUE(rig.engine().undo(CleaningReport{}).allSucceeded());

    rig.fs->failRestore = {"/trash/b"};
    // d was put back by another Trash client; e left the Trash with nothing at its place.
    rig.fs->existing = {"/trash/a", "/trash/b", "/trash/c", "/h/d"};
    CleaningReport report;
    report.restorable = {
        {"/h/a", "/trash/a"}, {"/h/b", "/trash/b"}, {"/h/c", "/trash/c"}, {"/h/d", "/trash/d"}, {"/h/e", "/trash/e"}};
    // Each record ends in one of four groups. "a" and "c" are restored; "b" is still in the Trash
    // but its restore fails; "d" is missing from the Trash but present at its old place; "e" is in
    // neither. Those back in place are the 2 restored plus the 1 already there, so 3.
    auto undo = rig.engine().undo(report);
    EXPECT_EQ(undo.restored, 2);
    EXPECT_EQ(undo.failed, (std::vector<RestorableItem>{{"/h/b", "/trash/b"}}));
    EXPECT_EQ(undo.alreadyBack, (std::vector<RestorableItem>{{"/h/d", "/trash/d"}}));
    EXPECT_EQ(undo.gone, (std::vector<RestorableItem>{{"/h/e", "/trash/e"}}));
    EXPECT_EQ(undo.backCount(), 3);
    EXPECT_FALSE(undo.allSucceeded());
    EXPECT_EQ(rig.fs->restored, (std::vector<std::string>{"/h/a", "/h/c"}));
}
