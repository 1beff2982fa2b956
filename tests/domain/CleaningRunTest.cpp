/*
 * Checks how a cleaning session is carried out from request to history entry, and how it is
 * undone, with fakes in place of the executor, history, identifier and notifier. A test builds
 * items and groups, sets up the fakes, lets a CleaningRun act, then compares the returned outcome
 * with what the fakes recorded. For groups of copies the order matters: identities are read at
 * scan time, keptGroups is built from them, and clean looks at the kept copies once more before
 * anything goes.
 */
#include "DomainFakes.h"
#include "domain/ByteCount.h"
#include "domain/CleaningRun.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace ovra;
using namespace ovra::test;

namespace {

// The two flags come in the opposite order from the CleanableItem constructor: administrator first
// here, selected first there. So item(p, 5, false, false) is an ordinary, unticked item. Ids are
// random, so tests that key by id must reuse the same item or a copy of it.
CleanableItem item(const std::string& path, std::int64_t size, bool administrator = false, bool selected = true) {
    return CleanableItem(Uuid::random(), path, std::filesystem::path(path).filename().string(), "", size, SafetyLevel::safe,
                         selected, administrator);
}

ScanResultGroup group(const std::string& id, std::vector<CleanableItem> items) {
    ScanResultGroup g;
    g.id = id;
    g.items = std::move(items);
    return g;
}

std::vector<std::string> paths(const std::vector<CleanableItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.url.string());
    return out;
}

// A fresh set of fakes for each test or table row, so nothing recorded in one row shows up in the
// next. CleaningRun::Ports, used in the last test, is a different type.
struct Ports {
    std::shared_ptr<FakeExecutor> executor = std::make_shared<FakeExecutor>();
    std::shared_ptr<FakeHistory> history = std::make_shared<FakeHistory>();
    std::shared_ptr<FakeIdentifier> identifier = std::make_shared<FakeIdentifier>();
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();

    // The ports are filled by position: executor, history, identifier, notifier. A second call
    // makes a new run on the same fakes, so what both runs do adds up in them.
    CleaningRun run() const { return CleaningRun({executor, history, identifier, notifier}); }
};

} // namespace

TEST(CleaningRunClean, SplitsByAdministratorRightsRecordsAndAnnouncesByIntentAndOutcome) {
    struct Case {
        const char* name;
        DeleteIntent intent;
        bool ordinary, administrator, allFail;
        // Intent of each expected executor call, in call order.
        std::vector<DeleteIntent> plans;
        std::size_t restorableRecorded;
        bool recorded, notified;
    };
    using I = DeleteIntent;
    // Administrator items form a second, permanent plan even when the Trash was asked for. In the
    // third row, items of 100 and 20 bytes go to the Trash and then the one of 1000 goes for good:
    // 3 removed, 1120 bytes, but just 2 entries that can be put back.
    const std::vector<Case> cases{
        {"ordinary items to the Trash", I::trash, true, false, false, {I::trash}, 2, true, true},
        {"only administrator items", I::trash, false, true, false, {I::permanent}, 0, true, true},
        {"both, ordinary first", I::trash, true, true, false, {I::trash, I::permanent}, 2, true, true},
        {"permanent session", I::permanent, true, false, false, {I::permanent}, 0, true, true},
        {"everything fails", I::trash, true, true, true, {I::trash, I::permanent}, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ports ports;
        std::vector<CleanableItem> items;
        if (c.administrator) items.push_back(item("/fixture/system/admin", 1000, true)); // listed first, cleaned last
        if (c.ordinary) items.insert(items.end(), {item("/fixture/home/o1", 100), item("/fixture/home/o2", 20)});
        // The fake fails by path, so with each path listed both plans still run but remove
        // nothing.
        if (c.allFail)
            for (const auto& i : items) ports.executor->failing.insert(i.url.string());
        int progressReports = 0;
        const auto outcome = ports.run().clean({.module = "模块", .intent = c.intent, .items = items},
                                               [&](const ScanProgress&) { ++progressReports; });

        std::vector<DeleteIntent> intents;
        // An item that needs the helper belongs in the permanent plan split off from a Trash
        // session. The formula fits this table because its permanent session has no administrator
        // item; a row with one would need another check.
        for (const auto& plan : ports.executor->plans) {
            intents.push_back(plan.intent);
            // Each plan holds one kind of item.
            for (const auto& i : plan.items) EXPECT_EQ(i.requiresHelper, plan.intent == I::permanent && c.intent == I::trash);
        }
        EXPECT_EQ(intents, c.plans);
        // Planned means attempted, so items that fail in the executor are counted too, while
        // progress is reported once per item actually removed.
        EXPECT_EQ(outcome.planned.size(), items.size());
        EXPECT_EQ(progressReports, c.allFail ? 0 : static_cast<int>(items.size()));

        const auto& r = outcome.report;
        EXPECT_EQ(r.failures.size(), c.allFail ? items.size() : 0u);
        // The entry is indexed below, so a wrong count has to stop the test here. A run that
        // removed nothing leaves no entry.
        ASSERT_EQ(ports.history->entries.size(), c.recorded ? 1u : 0u);
        EXPECT_EQ(outcome.historyID.has_value(), c.recorded);
        if (c.recorded) {
            const auto& entry = ports.history->entries[0];
            EXPECT_EQ(entry.id, *outcome.historyID);
            EXPECT_EQ(entry.module, "模块");
            EXPECT_EQ(entry.bytes, r.reclaimedBytes);
            EXPECT_EQ(entry.count, r.removedCount);
            EXPECT_EQ(entry.restorable.size(), c.restorableRecorded);
        }
        ASSERT_EQ(ports.notifier->done.size(), c.notified ? 1u : 0u);
        if (c.notified) {
            // For the two ordinary items this is the formatted text of 120 bytes together with the
            // count 2.
            EXPECT_EQ(ports.notifier->done[0], std::make_pair(formattedBytes(r.reclaimedBytes), r.removedCount));
        }
        EXPECT_EQ(ports.notifier->announced, 1); // announced whatever came of it
    }
}

TEST(CleaningRunClean, MergedReportSumsAndKeepsTheOrdinaryRunsEntriesFirst) {
    Ports ports;
    const auto admin = item("/fixture/system/admin", 1000, true);
    const auto fails = item("/fixture/home/fails", 7);
    // One failure in each plan: the administrator item comes first in the request, yet its failure
    // must come second in the merged report.
    ports.executor->failing = {admin.url.string(), fails.url.string()};
    // No intent is given; the two restorable entries expected below rely on the default being the
    // Trash.
    const auto outcome = ports.run().clean(
        {.module = "m",
         .items = {admin, item("/fixture/home/a", 100), fails, item("/fixture/system/b", 5, true), item("/fixture/home/c", 3)}},
        {});
    const auto& r = outcome.report;
    EXPECT_EQ(r.removedCount, 3);
    // 100 and 3 from the ordinary plan plus 5 from the administrator plan; the failed 7 and 1000
    // do not count.
    EXPECT_EQ(r.reclaimedBytes, 108);
    ASSERT_EQ(r.failures.size(), 2u);
    EXPECT_EQ(r.failures[0].url, fails.url);
    EXPECT_EQ(r.failures[1].url, admin.url);
    // Administrator items go for good: only the ordinary run leaves anything to put back.
    ASSERT_EQ(r.restorable.size(), 2u);
    EXPECT_EQ(r.restorable[0].originalURL, "/fixture/home/a");
    EXPECT_EQ(r.restorable[1].originalURL, "/fixture/home/c");

    const CleaningReport one{.removedCount = 1, .reclaimedBytes = 10, .failures = {{"/x", "a"}}, .restorable = {{"/p", "/t/p"}}};
    const CleaningReport two{.removedCount = 2, .reclaimedBytes = 5, .failures = {{"/y", "b"}}, .restorable = {{"/q", "/t/q"}}};
    // Counts and bytes are summed and lists joined in argument order. Merging nothing gives a
    // default report, so a run without plans needs no special case.
    const auto merged = CleaningRun::merge({one, two});
    EXPECT_EQ(merged.removedCount, 3);
    EXPECT_EQ(merged.reclaimedBytes, 15);
    EXPECT_EQ(merged.failures, (std::vector<CleaningFailure>{{"/x", "a"}, {"/y", "b"}}));
    EXPECT_EQ(merged.restorable, (std::vector<RestorableItem>{{"/p", "/t/p"}, {"/q", "/t/q"}}));
    EXPECT_EQ(CleaningRun::merge({}), CleaningReport{});
}

// A group keeps its unselected copies; the others go only while one copy kept is still, as a
// plain file, the very file the scan compared.
TEST(CleaningRunKeepOne, AGroupGoesOnlyWhileACopyItKeepsIsTheFileScanned) {
    // The unnamed forms below use the same order: device, inode, size, plain file. Four rows
    // change one of these each, so dropping any of them from the comparison makes a row fail.
    const ItemIdentity scanned{.device = 1, .inode = 10, .size = 5, .regular = true};
    struct Case {
        const char* name;
        // Without a value, atScan means the scan recorded no identity, and now means nothing is
        // found at the kept path.
        std::optional<ItemIdentity> atScan, now;
        bool identifier;
        bool cleans;
    };
    // Equal identities are not enough: something that was no plain file at both times still holds
    // its group back. Where the comparison cannot be made, the selected copies stay.
    const std::vector<Case> cases{
        {"untouched", scanned, scanned, true, true},
        {"gone", scanned, std::nullopt, true, false},
        {"another file in its place", scanned, ItemIdentity{1, 11, 5, true}, true, false},
        {"on another device", scanned, ItemIdentity{2, 10, 5, true}, true, false},
        {"grown in place", scanned, ItemIdentity{1, 10, 9, true}, true, false},
        {"no longer a plain file", scanned, ItemIdentity{1, 10, 5, false}, true, false},
        {"not a plain file at scan time", ItemIdentity{1, 10, 5, false}, ItemIdentity{1, 10, 5, false}, true, false},
        {"unread at scan time", std::nullopt, scanned, true, false},
        {"nothing to look with", scanned, scanned, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ports ports;
        const auto a = item("/g/a", 5, false, false), b = item("/g/b", 5), cc = item("/g/c", 5);
        // A second group whose kept copy is the same in each row. It shows that holding back one
        // group does not stop another.
        const auto ha = item("/h/a", 3, false, false), hb = item("/h/b", 3);
        const ItemIdentity other{.device = 1, .inode = 20, .size = 3, .regular = true};
        ports.identifier->at[ha.url.string()] = other;
        if (c.now) ports.identifier->at[a.url.string()] = *c.now;
        std::unordered_map<Uuid, ItemIdentity> identities{{ha.id, other}};
        // Left without an entry when the scan read nothing; keptGroups then has no identity to
        // give this copy.
        if (c.atScan) identities[a.id] = *c.atScan;
        const std::vector<ScanResultGroup> groups{group("g", {a, b, cc}), group("h", {ha, hb})};

        std::vector<std::string> before;
        auto run = c.identifier ? ports.run() : CleaningRun({ports.executor, ports.history, nullptr, ports.notifier});
        const auto outcome = run.clean({.module = "m",
                                        .items = {b, cc, hb},
                                        .keptGroups = CleaningRun::keptGroups(groups, identities),
                                        .keptCopyChangedReason = "kept copy changed",
                                        .beforeClean =
                                            [&](const auto& locations) {
                                                // Appended rather than assigned, so a second call of
                                                // the step would show up as extra paths.
                                                for (const auto& l : locations) before.push_back(l.string());
                                            }},
                                       {});

        std::vector<std::string> expected;
        // With g intact, /g/b, /g/c and /h/b go in one plan; with g changed, only /h/b goes.
        // Without an identifier nothing goes, and the executor is not called at all rather than
        // handed an empty plan.
        if (c.cleans) expected = {"/g/b", "/g/c"};
        if (c.identifier) expected.push_back("/h/b");
        ASSERT_EQ(ports.executor->plans.size(), expected.empty() ? 0u : 1u);
        if (!expected.empty()) {
            EXPECT_EQ(paths(ports.executor->plans[0].items), expected);
        }
        EXPECT_EQ(before, expected); // the step before sees only what goes
        EXPECT_EQ(outcome.planned.size(), expected.size());
        std::vector<std::string> skipped;
        // Items held back are missing from planned, unlike those that fail in the executor, but
        // are reported as failures with the reason from the request.
        for (const auto& f : outcome.report.failures) {
            EXPECT_EQ(f.reason, "kept copy changed");
            skipped.push_back(f.url.string());
        }
        std::vector<std::string> held;
        if (!c.cleans) held = {"/g/b", "/g/c"};
        if (!c.identifier) held.push_back("/h/b");
        EXPECT_EQ(skipped, held);
    }
}

TEST(CleaningRunKeepOne, OneSoundCopyIsEnoughAndNothingOutsideTheGroupsGoes) {
    Ports ports;
    const ItemIdentity sound{.device = 1, .inode = 1, .size = 5, .regular = true};
    // The user keeps b and c instead of a; c changed since the scan, b did not.
    const auto a = item("/g/a", 5), b = item("/g/b", 5, false, false), c = item("/g/c", 5, false, false), d = item("/g/d", 5);
    // c grew from 5 to 6 bytes while b still matches, and that one match releases both a and d.
    ports.identifier->at = {{"/g/b", sound}, {"/g/c", ItemIdentity{1, 3, 6, true}}};
    const std::unordered_map<Uuid, ItemIdentity> identities{{b.id, sound}, {c.id, ItemIdentity{1, 3, 5, true}}};
    const auto stray = item("/elsewhere", 1); // selected, but in no group the request keeps
    const auto outcome = ports.run().clean({.module = "m",
                                            .items = {a, d, stray},
                                            .keptGroups = CleaningRun::keptGroups({group("g", {a, b, c, d})}, identities),
                                            .keptCopyChangedReason = "held"},
                                           {});
    ASSERT_EQ(ports.executor->plans.size(), 1u);
    EXPECT_EQ(paths(ports.executor->plans[0].items), (std::vector<std::string>{"/g/a", "/g/d"}));
    EXPECT_EQ(outcome.report.failures, (std::vector<CleaningFailure>{{"/elsewhere", "held"}}));
}

TEST(CleaningRunKeepOne, KeptGroupsAndIdentitiesComeFromTheGroupsAsListed) {
    Ports ports;
    const auto a = item("/g/a", 1, false, false), b = item("/g/b", 1), x = item("/k/x", 1), y = item("/k/y", 1, false, false);
    const auto unticked = item("/h/u", 1, false, false);
    const ItemIdentity idA{.device = 1, .inode = 2, .size = 1, .regular = true};
    ports.identifier->at = {{"/g/a", idA}, {"/k/x", ItemIdentity{1, 3, 1, true}}};
    const std::vector<ScanResultGroup> groups{group("g", {a, b}), group("h", {unticked}), group("k", {x, y})};

    // Selected items such as x are read as well as kept ones, so the identities still serve if the
    // ticks change before cleaning.
    const auto identities = ports.run().identities(groups);
    EXPECT_EQ(identities.size(), 2u); // nothing at /g/b, /h/u or /k/y
    EXPECT_EQ(identities.at(a.id), idA);
    EXPECT_EQ(identities.at(x.id), (ItemIdentity{1, 3, 1, true}));

    const auto kept = CleaningRun::keptGroups(groups, identities);
    ASSERT_EQ(kept.size(), 2u); // a group with nothing selected has nothing to hold back
    EXPECT_EQ(kept[0].selected, std::vector<Uuid>{b.id});
    ASSERT_EQ(kept[0].kept.size(), 1u);
    EXPECT_EQ(kept[0].kept[0].url, a.url);
    EXPECT_EQ(kept[0].kept[0].identity, idA);
    EXPECT_EQ(kept[1].selected, std::vector<Uuid>{x.id});
    ASSERT_EQ(kept[1].kept.size(), 1u);
    EXPECT_EQ(kept[1].kept[0].url, y.url);
    // A kept copy with no identity stays in the list rather than being dropped, but it cannot
    // release its group.
    EXPECT_FALSE(kept[1].kept[0].identity);
}

TEST(CleaningRunUndo, TheRecordGoesOnlyWhenEverythingIsBackElseKeepsWhatIsLeft) {
    struct Case {
        const char* name;
        std::set<std::string> notRestorable, alreadyBack, gone;
        bool withRecord;
        // At most one of the two is true: the record is removed when nothing is left to put back,
        // narrowed when something is, and neither happens without a record id.
        bool removed, narrowed;
    };
    // An item that is already back counts as put back, while one gone from the Trash counts as
    // missing and keeps the record.
    const std::vector<Case> cases{
        {"everything put back", {}, {}, {}, true, true, false},
        {"some back before the undo", {}, {"/a"}, {}, true, true, false},
        {"one could not be put back", {"/b"}, {}, {}, true, false, true},
        {"one gone from the Trash", {}, {}, {"/b"}, true, false, true},
        {"no record to keep", {"/b"}, {}, {}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ports ports;
        ports.executor->notRestorable = c.notRestorable;
        ports.executor->alreadyBack = c.alreadyBack;
        ports.executor->gone = c.gone;
        const CleaningReport report{
            .removedCount = 2, .reclaimedBytes = 3, .failures = {}, .restorable = {{"/a", "/t/a"}, {"/b", "/t/b"}}};
        const Uuid id = Uuid::random();
        const auto result = ports.run().undo(report, c.withRecord ? std::optional(id) : std::nullopt);

        // The executor gets the whole report, entries already back included; telling them apart is
        // its part of the work.
        EXPECT_EQ(ports.executor->undone, std::vector<CleaningReport>{report});
        EXPECT_EQ(result.failed.size(), c.notRestorable.size());
        EXPECT_EQ(result.gone.size(), c.gone.size());
        EXPECT_EQ(result.alreadyBack.size(), c.alreadyBack.size());
        EXPECT_EQ(ports.history->removed, c.removed ? std::vector<Uuid>{id} : std::vector<Uuid>{});
        ASSERT_EQ(ports.history->narrowed.size(), c.narrowed ? 1u : 0u);
        if (c.narrowed) {
            EXPECT_EQ(ports.history->narrowed[0], std::make_pair(id, result));
        }
        EXPECT_EQ(ports.notifier->announced, 1);
    }
}

TEST(CleaningRun, MissingPortsLeaveTheirStepsOut) {
    // With no ports at all, clean still plans the item but removes and records nothing. The
    // request has no kept groups, which is why the missing identifier holds nothing back here,
    // unlike in the "nothing to look with" row.
    const CleaningRun run(CleaningRun::Ports{});
    const auto outcome = run.clean({.module = "m", .items = {item("/a", 1)}}, {});
    EXPECT_EQ(outcome.report, CleaningReport{});
    EXPECT_FALSE(outcome.historyID);
    EXPECT_EQ(outcome.planned.size(), 1u);
    EXPECT_EQ(run.undo({.removedCount = 1, .reclaimedBytes = 1, .failures = {}, .restorable = {{"/a", "/t/a"}}}, Uuid::random()),
              UndoResult{});
    EXPECT_TRUE(run.identities({group("g", {item("/a", 1)})}).empty());
}
