/*
 * Drives a module session through scan, selection, clean and undo, and checks both what it
 * publishes and what it asks of its services. A Rig supplies those services: a test sets its
 * fields (access, ignored paths, clock, items that fail) before the step they affect, then reads
 * back plans, records, notes and announcements. Work finishes asynchronously, so the tests wait
 * for a state, or hold a provider at a promise, before they look. The rig is made before the
 * session and so is destroyed after it. Data flows one way: a provider's groups become the
 * session's groups, their ticks become the plans of a clean, and the clean's report is what an
 * undo works from.
 */
#include "SessionRig.h"
#include "design/locale/Localization.h"
#include "features/model/AppEvents.h"
#include "testkit/TempDir.h"

#include <QSignalSpy>

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;
using Kind = ModuleSessionViewModel::PhaseKind;

namespace {

// As shown: the source language's table words it for this platform.
std::string fda() { return oLoc("部分位置无法读取，无法扫描。检查这些文件夹的权限后可发现更多可清理项。"); }

// Keeps the order of the groups, so one comparison checks sorting and dropped groups together.
std::vector<std::string> ids(const std::vector<ScanResultGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.id);
    return out;
}

// The error is captured by value because the provider runs later, when the argument of this
// function is gone.
ScanProvider failing(DomainError error) {
    return [error](const ProgressCallback&, std::stop_token) -> Expected<std::vector<ScanResult>> { return error; };
}

} // namespace

// Missing access decides between failure and success only when nothing was found. With results it
// adds a warning and leaves the phase alone, and the owner's text then comes first, joined to the
// access text by a line break.
TEST(ModuleSessionScan, OutcomesByWhatWasFoundAccessAndTheOwnersWarning) {
    struct Case {
        const char* name;
        ScanProvider provider;
        bool access;
        // Without a value no warning hook is installed at all, which is a different path from a
        // hook that returns nothing.
        std::optional<std::string> ownerWarning;
        ModuleSessionViewModel::Phase phase;
        std::optional<std::string> warning;
        bool permissionIssue;
    };
    const auto found = providerOf({group("g", {item("/fixture/home/u/a", 10)})});
    const auto none = providerOf({});
    const std::vector<Case> cases{
        {"nothing, access", none, true, std::nullopt, {Kind::empty, ""}, std::nullopt, false},
        {"nothing, access, owner text", none, true, "部分模块失败", {Kind::empty, ""}, "部分模块失败", false},
        {"nothing, no access", none, false, "部分模块失败", {Kind::failed, fda()}, std::nullopt, true},
        {"results, access", found, true, std::nullopt, {Kind::results, ""}, std::nullopt, false},
        {"results, no access, owner text", found, false, "部分模块失败", {Kind::results, ""}, "部分模块失败\n" + fda(), true},
        {"results, no access", found, false, std::nullopt, {Kind::results, ""}, fda(), true},
        {"provider fails", failing({"boom"}), true, "x", {Kind::failed, "扫描时出错：boom"}, std::nullopt, false},
        // A cancellation nobody asked for must not leave the screen scanning for ever.
        {"unasked cancellation",
         failing(DomainError::cancellation()),
         true,
         std::nullopt,
         {Kind::failed, "扫描时出错：扫描被意外中断"},
         std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rigHolder = Rig::make();
        Rig& rig = *rigHolder;
        rig.fullDiskAccess = c.access;
        auto s = rig.session(c.provider);
        // The lambda holds its own copy of the text, so the session does not depend on the table
        // entry.
        if (c.ownerWarning) s->setPostScanWarning([w = c.ownerWarning] { return w; });
        ASSERT_TRUE(scanned(*s));
        EXPECT_EQ(s->phase(), c.phase);
        EXPECT_EQ(s->scanWarning(), c.warning);
        EXPECT_EQ(s->permissionIssue(), c.permissionIssue);
    }
}

TEST(ModuleSessionScan, GroupsAreSortedByWhatWasFoundThenIgnoredPathsAndEmptiedGroupsDrop) {
    auto rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    // An ignored path covers what lies below it: the entry for big/ignored takes out
    // big/ignored/deep, and the one for gone takes out gone/x.
    rig.ignored = {"/fixture/home/u/big/ignored", "/fixture/home/u/gone"};
    auto s = rig.session(providerOf({
        group("small-first", {item("/fixture/home/u/s1", 50'000'000)}),
        group("big", {item("/fixture/home/u/big/kept", 10'000'000), item("/fixture/home/u/big/ignored/deep", 90'000'000)}),
        group("small-second", {item("/fixture/home/u/s2", 50'000'000)}),
        group("all-ignored", {item("/fixture/home/u/gone/x", 500'000'000)}),
    }));
    ASSERT_TRUE(scanned(*s));
    // 100 MB of which 90 MB ignored still goes first; equal totals keep the provider's order.
    EXPECT_EQ(ids(s->groups()), (std::vector<std::string>{"big", "small-first", "small-second"}));
    // The figures count only what is left: 10, 50 and 50 million bytes make 110 million in three
    // items. The group all-ignored found the most, 500 million, but has no item left and so does
    // not appear.
    EXPECT_EQ(s->groups()[0].items.size(), 1u);
    EXPECT_EQ(s->totalReclaimable(), 110'000'000);
    EXPECT_EQ(s->totalItemCount(), 3);
}

TEST(ProgressThrottle, LetsAReportThroughOnlyStrictlyMoreThan80msAfterTheLastOne) {
    std::int64_t nowUs = 0;
    // The clock reads nowUs by reference, so the loop below moves time by assigning to it.
    // Creation happens at 0, and the first interval is measured from there.
    ProgressThrottle throttle([&] { return SessionServices::Clock::time_point(std::chrono::microseconds(nowUs)); });
    // A refused report must not restart the interval. After the pass at 80,001, 160,001 is exactly
    // 80 ms later and is refused, while 160,002 passes. The refusal at 200,000 leaves the mark at
    // 160,002, so 240,002 is again exactly 80 ms and 240,003 gets through.
    const std::vector<std::pair<std::int64_t, bool>> reports{
        {80'000, false}, // exactly 80 ms after creation
        {80'001, true},  {160'001, false}, {160'002, true}, {200'000, false}, {240'002, false}, {240'003, true},
    };
    for (const auto& [at, passes] : reports) {
        nowUs = at;
        EXPECT_EQ(throttle.pass(), passes) << at;
    }
}

TEST(ModuleSessionScan, ProgressIsCoalescedAndAPartialReportKeepsTheOtherFields) {
    auto rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    // The gate keeps the provider inside its scan while the test reports through the callback it
    // was handed. Without it the scan would end at once and the reports would arrive too late to
    // count.
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    std::promise<ProgressCallback> handed;
    auto s = rig.session([&](const ProgressCallback& progress, std::stop_token) -> Expected<std::vector<ScanResult>> {
        handed.set_value(progress);
        gate.wait();
        return std::vector<ScanResult>{};
    });
    QSignalSpy changes(s.get(), &ModuleSessionViewModel::progressChanged);
    s->start();
    const auto report = handed.get_future().get();
    // Waiting for the callback proves the provider is running. Clearing here keeps anything
    // announced by the start out of the count below.
    changes.clear();

    // 81 ms is just over the throttle's 80, so this report passes. The next comes 10 ms later and
    // is dropped, with figures of its own that would show if it leaked through.
    rig.nowMs += 81;
    report({0.4, "cache", 100});
    rig.nowMs += 10;
    report({0.9, "dropped", 900}); // within 80 ms of the last one let through
    ASSERT_TRUE(waitUntil([&] { return s->progressBytes() == 100; }));
    EXPECT_EQ(changes.count(), 1); // three fields, one announcement
    EXPECT_DOUBLE_EQ(s->progress(), 0.4);
    EXPECT_EQ(s->statusMessage(), "cache");

    // The last report let through is now 10 + 81 = 91 ms old. An absent fraction and an empty text
    // mean no news, so only the byte count moves to 300 while 0.4 and the old text stay.
    rig.nowMs += 81;
    report({std::nullopt, "", 300});
    ASSERT_TRUE(waitUntil([&] { return s->progressBytes() == 300; }));
    EXPECT_DOUBLE_EQ(s->progress(), 0.4);
    EXPECT_EQ(s->statusMessage(), "cache");
    // The provider uses the gate and the promises by reference, so it is released and its outcome
    // awaited before those locals go out of scope.
    go.set_value();
    ASSERT_TRUE(waitUntil([&] { return s->phase().kind == Kind::empty; }));
}

// Two scans overlap: the first is held at the gate while a second start replaces it and finishes.
// The first then reports from inside its provider and through the callback the test kept, and
// returns a group, none of which may show.
TEST(ModuleSessionScan, ASupersededScanPublishesNeitherLateProgressNorItsOutcome) {
    auto rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    std::promise<void> releaseFirst;
    std::shared_future<void> gate = releaseFirst.get_future().share();
    std::promise<ProgressCallback> firstHandler;
    // Atomic because the provider writes these while the test reads them, and two calls of the
    // provider can be under way together.
    std::atomic<bool> firstStopped{false};
    std::atomic<int> calls{0};
    auto s = rig.session([&](const ProgressCallback& progress, std::stop_token stop) -> Expected<std::vector<ScanResult>> {
        // The call number picks the role: the first call is the slow, superseded scan, the second
        // returns at once.
        if (++calls == 1) {
            firstHandler.set_value(progress);
            gate.wait();
            // Recorded after the gate opens, so it tells whether the second start asked the first
            // scan to stop.
            firstStopped = stop.stop_requested();
            progress({1.0, "late", 999});
            ScanResult r;
            r.groups.push_back(group("old", {item("/fixture/home/u/old", 1)}));
            return std::vector<ScanResult>{r};
        }
        ScanResult r;
        r.groups.push_back(group("new", {item("/fixture/home/u/new", 2)}));
        return std::vector<ScanResult>{r};
    });
    s->start();
    auto first = firstHandler.get_future().get();
    s->start();
    ASSERT_TRUE(waitUntil([&] { return s->phase().kind == Kind::results; }));
    // Half a second clears the throttle's interval, so the late reports cannot be dropped merely
    // for coming too soon. Only their belonging to an old scan can keep them out.
    rig.nowMs += 500;
    releaseFirst.set_value();
    first({1.0, "late too", 777});
    // Let whatever the first scan sends arrive.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    // The events are drained once more after the first provider is known to have passed the gate,
    // since what it sent may have been queued after the first drain.
    ASSERT_TRUE(waitUntil([&] { return calls == 2 && firstStopped.load(); }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(ids(s->groups()), std::vector<std::string>{"new"});
    // Neither 999 nor 777 arrived, and the status text is still the one a scan starts with.
    EXPECT_EQ(s->progressBytes(), 0);
    EXPECT_EQ(s->statusMessage(), "正在扫描…");
}

TEST(ModuleSessionScan, CancelKeepsTheFiguresAndDroppingTheLastHolderStopsTheScan) {
    auto rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    std::promise<void> entered;
    std::atomic<bool> stopped{false};
    std::promise<void> finished;
    // Runs until it is told to stop and then returns a result anyway, as a provider that notices a
    // cancellation late would. The session has to discard that result.
    auto provider = [&](const ProgressCallback&, std::stop_token stop) -> Expected<std::vector<ScanResult>> {
        entered.set_value();
        while (!stop.stop_requested()) std::this_thread::yield();
        stopped = true;
        finished.set_value();
        return std::vector<ScanResult>{ScanResult{{}, {group("g", {item("/x", 1)})}}};
    };
    {
        // The inner scope ends the first session before the promises it uses are replaced below.
        auto s = rig.session(provider);
        s->start();
        entered.get_future().wait();
        s->cancel();
        EXPECT_EQ(s->phase().kind, Kind::idle);
        EXPECT_EQ(s->statusMessage(), "正在扫描…");
        // Idle is checked again once the provider has stopped and the events are drained, because
        // a late result would turn the phase to results only then.
        finished.get_future().wait();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(s->phase().kind, Kind::idle);
        EXPECT_TRUE(s->groups().empty());
    }
    // A promise can be fulfilled, and its future taken, only once. The second scan runs the same
    // lambda and needs fresh ones, or set_value would throw.
    entered = {};
    finished = {};
    stopped = false;
    auto s = rig.session(provider);
    s->start();
    entered.get_future().wait();
    s.reset(); // nothing holds the session any more
    // Returns only if dropping the session requested the stop, since the provider has no other way
    // out of its loop.
    finished.get_future().wait();
    EXPECT_TRUE(stopped);
}

TEST(ModuleSessionScan, ResetKeepsWarningsAndStartClearsThem) {
    auto rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    // Found items without full access give results with both a warning and the permission flag,
    // which are the two things the reset has to leave in place.
    rig.fullDiskAccess = false;
    auto s = rig.session(providerOf({group("g", {item("/fixture/home/u/a", 10)})}));
    ASSERT_TRUE(scanned(*s));
    ASSERT_TRUE(s->permissionIssue());
    s->reset();
    EXPECT_EQ(s->phase().kind, Kind::idle);
    EXPECT_TRUE(s->groups().empty());
    EXPECT_TRUE(s->permissionIssue());
    EXPECT_TRUE(s->scanWarning());
    // With access restored the next scan has nothing to warn of, so a flag still set afterwards
    // could only be a stale one.
    rig.fullDiskAccess = true;
    ASSERT_TRUE(scanned(*s));
    EXPECT_FALSE(s->permissionIssue());
    EXPECT_FALSE(s->scanWarning());
}

TEST(ModuleSessionSelection, ToggleGroupIgnoreAndTheFiguresTheyMove) {
    auto rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    auto admin = item("/sys-ish/admin", 7, SafetyLevel::safe, true);
    auto risky = item("/fixture/home/u/r", 5, SafetyLevel::risky);
    // The copy keeps the id and changes only the path, which gives two items that a lookup by id
    // cannot tell apart.
    auto twin = item("/fixture/home/u/twin-a", 3);
    auto twinB = twin;
    twinB.url = "/fixture/home/u/twin-b";
    auto s = rig.session(providerOf({
        group("a", {item("/fixture/home/u/a1", 100), item("/fixture/home/u/a2", 50)}),
        group("b", {admin, risky}),
        group("c", {twin, twinB}),
    }));
    ASSERT_TRUE(scanned(*s));
    // Safe items without administrator rights start selected.
    EXPECT_EQ(s->selectedCount(), 4);
    EXPECT_EQ(s->selectedSize(), 156);
    EXPECT_FALSE(s->selectedRequiresHelper());
    EXPECT_EQ(s->totalReclaimable(), 168);

    QSignalSpy selection(s.get(), &ModuleSessionViewModel::selectionChanged);
    // An unknown group, or an item that exists but belongs to another group (admin is in b, not
    // a), must be ignored silently. A signal here would make views refresh for nothing.
    s->toggleItem("nope", admin.id);
    s->toggleItem("a", admin.id);
    s->setGroup("nope", true);
    s->ignore("a", admin.id);
    EXPECT_EQ(selection.count(), 0);

    // The groups are sorted by size, a with 150, b with 12, c with 6, so index 1 is b and index 2
    // is c. Selecting a whole group takes in risky and administrator items too.
    s->setGroup("b", true);
    EXPECT_TRUE(s->selectedRequiresHelper());
    EXPECT_TRUE(ModuleSessionViewModel::groupSelectionState(s->groups()[1]));
    s->toggleItem("b", risky.id);
    EXPECT_FALSE(ModuleSessionViewModel::groupSelectionState(s->groups()[1]));
    // The total does not depend on ticks. The selection is now 156 plus the administrator item's
    // 7, which is 163.
    EXPECT_EQ(s->totalReclaimable(), 168);
    EXPECT_EQ(s->selectedSize(), 163);

    // Two items sharing an id: toggling flips the first only, ignoring removes both.
    s->toggleItem("c", twin.id);
    EXPECT_FALSE(s->groups()[2].items[0].isSelected);
    EXPECT_TRUE(s->groups()[2].items[1].isSelected);
    s->ignore("c", twin.id);
    // Only the first twin's path is recorded although both items leave the list. Group c is then
    // empty and drops out.
    EXPECT_EQ(rig.ignored.count("/fixture/home/u/twin-a"), 1u);
    EXPECT_EQ(ids(s->groups()), (std::vector<std::string>{"a", "b"}));

    // The same expression names a different item each time: removing the first moves the second to
    // the front, and removing that one empties the group.
    s->ignore("a", s->groups()[0].items[0].id);
    s->ignore("a", s->groups()[0].items[0].id);
    s->ignore("b", admin.id);
    s->ignore("b", risky.id);
    EXPECT_TRUE(s->groups().empty());
    // Emptying the list by ignoring is not the same as finding nothing, so the phase stays at
    // results and does not become empty.
    EXPECT_EQ(s->phase().kind, Kind::results);
    EXPECT_EQ(s->selectedCount(), 0);
    EXPECT_EQ(s->totalReclaimable(), 0);
    EXPECT_FALSE(s->selectedRequiresHelper());

    // The ignored paths stay out of the next scan; the twin removed with them was not ignored.
    ASSERT_TRUE(scanned(*s));
    ASSERT_EQ(ids(s->groups()), std::vector<std::string>{"c"});
    ASSERT_EQ(s->groups()[0].items.size(), 1u);
    EXPECT_EQ(s->groups()[0].items[0].url, "/fixture/home/u/twin-b");
}

namespace {

// A duplicates-style group: the scanner leaves its first copy unselected.
ScanResultGroup copies(const std::string& id, const std::vector<std::string>& paths, bool scannerKeepsFirst = true) {
    std::vector<CleanableItem> items;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto it = item(paths[i], 10, SafetyLevel::caution);
        // With scannerKeepsFirst false every copy starts ticked, which is the state a session that
        // keeps one copy has to correct. With true, three copies give false, true, true.
        it.isSelected = !scannerKeepsFirst || i > 0;
        items.push_back(it);
    }
    return group(id, items);
}

std::vector<bool> ticks(const ScanResultGroup& g) {
    std::vector<bool> out;
    for (const auto& i : g.items) out.push_back(i.isSelected);
    return out;
}

} // namespace

// Walks one group through every action that could tick its last free copy: the scan itself, the
// group box, a direct request, a single toggle and an ignore.
TEST(ModuleSessionKeepOne, NoActionSelectsEveryCopyOfAGroup) {
    using Check = ModuleSessionViewModel::GroupCheck;
    auto rigHolder = Rig::make();
    auto s = rigHolder->session(providerOf(
        {copies("d", {"/fixture/u/a", "/fixture/u/b", "/fixture/u/c"}), copies("all", {"/fixture/u/x", "/fixture/u/y"}, false)}));
    // Set before the scan, because the scan's own ticks are already corrected when the results
    // arrive.
    s->setKeepsOneCopy(true);
    ASSERT_TRUE(scanned(*s));
    // Both helpers look the group up anew at each use, so no reference is held across a scan or an
    // ignore. Group d comes first with 30 bytes against 20.
    const auto& d = [&]() -> const ScanResultGroup& { return s->groups()[0]; };
    const auto& all = [&]() -> const ScanResultGroup& { return s->groups()[1]; };
    // The scanner's kept copy is the group's; a group the scanner selected whole keeps its first.
    EXPECT_EQ(s->keptItem("d"), d().items[0].id);
    EXPECT_EQ(ticks(all()), (std::vector<bool>{false, true}));
    EXPECT_EQ(s->keptItem("all"), all().items[0].id);

    // The box: mixed while copies are selected; a click clears, the next selects all but the kept one.
    EXPECT_EQ(s->groupCheck(d()), Check::mixed);
    EXPECT_FALSE(s->groupToggleValue(d()));
    s->setGroup("d", s->groupToggleValue(d()));
    EXPECT_EQ(ticks(d()), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(s->groupCheck(d()), Check::none);
    s->setGroup("d", s->groupToggleValue(d()));
    EXPECT_EQ(ticks(d()), (std::vector<bool>{false, true, true}));
    s->setGroup("d", true); // asked outright for the whole group: still one copy stays
    EXPECT_EQ(ticks(d()), (std::vector<bool>{false, true, true}));

    // The last unselected copy cannot be ticked; another can, once one is unticked.
    QSignalSpy selection(s.get(), &ModuleSessionViewModel::selectionChanged);
    s->toggleItem("d", d().items[0].id);
    EXPECT_EQ(ticks(d()), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(selection.count(), 0);
    // Order matters: b is unticked first, which leaves a and b free, and only then may a be
    // ticked. From there b is the last free copy and the toggle further down is refused.
    s->toggleItem("d", d().items[1].id);
    s->toggleItem("d", d().items[0].id);
    EXPECT_EQ(ticks(d()), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(s->groupToggleValue(d()) == false); // every copy but one: the box clears
    s->toggleItem("d", d().items[1].id);
    EXPECT_EQ(ticks(d()), (std::vector<bool>{true, false, true}));
    // The group box goes back to the kept copy.
    s->setGroup("d", false);
    s->setGroup("d", true);
    EXPECT_EQ(ticks(d()), (std::vector<bool>{false, true, true}));

    // Ignoring the kept copy makes another copy the kept one, unselected.
    s->ignore("d", d().items[0].id);
    ASSERT_EQ(d().items.size(), 2u);
    EXPECT_EQ(ticks(d()), (std::vector<bool>{false, true}));
    EXPECT_EQ(s->keptItem("d"), d().items[0].id);
    for (const auto& g : s->groups()) EXPECT_NE(s->groupCheck(g), Check::all);

    // A session that keeps nothing still selects whole groups.
    auto plain = rigHolder->session(providerOf({copies("p", {"/fixture/u/p1", "/fixture/u/p2"})}));
    ASSERT_TRUE(scanned(*plain));
    ASSERT_EQ(plain->groups()[0].items.size(), 2u);
    EXPECT_NE(plain->groupCheck(plain->groups()[0]), Check::all);
    plain->setGroup("p", true);
    EXPECT_EQ(ticks(plain->groups()[0]), (std::vector<bool>{true, true}));
    EXPECT_EQ(plain->groupCheck(plain->groups()[0]), Check::all);
}

TEST(ModuleSessionKeepOne, ACleanSkipsAGroupWhoseKeptCopyChangedSinceTheScan) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        // Runs between the scan and the clean, the gap in which a file can change without the
        // session being told.
        std::function<void(const fs::path& kept, const TempDir& dir)> change;
        bool cleans;
    };
    const std::vector<Case> cases{
        {"untouched", [](const fs::path&, const TempDir&) {}, true},
        {"removed", [](const fs::path& kept, const TempDir&) { fs::remove(kept); }, false},
        {"another file renamed over it, same content",
         [](const fs::path& kept, const TempDir& dir) { fs::rename(dir.write("twin", "same-content"), kept); }, false},
        {"a link to a copy in its place",
         [](const fs::path& kept, const TempDir& dir) {
             // The old file has to go first, since a link cannot be created over an existing name.
             // Reading through the link would find the right content, but it leads to g/b, which
             // this clean is about to delete.
             fs::remove(kept);
             fs::create_symlink(dir / "g/b", kept);
         },
         false},
        {"a folder in its place",
         [](const fs::path& kept, const TempDir&) {
             fs::remove(kept);
             fs::create_directory(kept);
         },
         false},
        {"grown in place", [](const fs::path& kept, const TempDir&) { std::ofstream(kept, std::ios::app) << "more"; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // All files hold the same bytes, so a check by content alone would accept the renamed
        // file. The group may be cleaned only if the kept path is still the very file that was
        // scanned.
        for (const char* rel : {"g/a", "g/b", "g/c", "h/a", "h/b"}) dir.write(rel, "same-content");
        auto rigHolder = Rig::make();
        Rig& rig = *rigHolder;
        auto s = rig.session(providerOf({copies("g", {(dir / "g/a").string(), (dir / "g/b").string(), (dir / "g/c").string()}),
                                         copies("h", {(dir / "h/a").string(), (dir / "h/b").string()})}));
        s->setKeepsOneCopy(true);
        ASSERT_TRUE(scanned(*s));
        c.change(dir / "g/a", dir);
        ASSERT_TRUE(cleaned(*s));

        // The other group always goes; this one only while its kept copy is the file scanned.
        std::set<std::string> planned;
        for (const auto& plan : rig.plans)
            for (const auto& i : plan.items) planned.insert(i.url.string());
        std::set<std::string> expected{(dir / "h/b").string()};
        if (c.cleans) expected.insert({(dir / "g/b").string(), (dir / "g/c").string()});
        EXPECT_EQ(planned, expected);
        const auto& report = *s->lastReport();
        // A skipped group reports a failure for each selected copy, here b and c. The kept copy
        // was never due to be deleted and has no entry.
        EXPECT_EQ(report.failures.size(), c.cleans ? 0u : 2u);
        for (const auto& f : report.failures) EXPECT_EQ(f.reason, oLoc("保留的副本已不在原处或已被改动，本组未删除"));
        // What was skipped stays on the list, still selected.
        const auto left = std::find_if(s->groups().begin(), s->groups().end(), [](const auto& g) { return g.id == "g"; });
        // After a clean only the kept copy is left, unticked. After a skip all three stay with
        // their ticks.
        if (c.cleans) {
            ASSERT_NE(left, s->groups().end());
            EXPECT_EQ(ticks(*left), (std::vector<bool>{false}));
        } else {
            ASSERT_NE(left, s->groups().end());
            EXPECT_EQ(ticks(*left), (std::vector<bool>{false, true, true}));
        }
    }
}

TEST(ModuleSessionKeepOne, ACopyTheUserKeptInsteadCountsAndOneSoundCopyIsEnough) {
    namespace fs = std::filesystem;
    TempDir dir;
    for (const char* rel : {"g/a", "g/b", "g/c", "g/d"}) dir.write(rel, "same-content");
    auto rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    auto s = rig.session(providerOf(
        {copies("g", {(dir / "g/a").string(), (dir / "g/b").string(), (dir / "g/c").string(), (dir / "g/d").string()})}));
    s->setKeepsOneCopy(true);
    ASSERT_TRUE(scanned(*s));
    // The reference is used across the toggles, which change ticks in place. It is not used again
    // after the clean, which replaces what the list holds.
    const auto& g = s->groups()[0];
    // The user keeps b and c instead of a; a then goes, c is removed from disk meanwhile.
    s->toggleItem("g", g.items[1].id);
    // The ticks go from false, true, true, true to true, false, false, true. The first item can be
    // ticked only last, because at the start it is the one free copy.
    s->toggleItem("g", g.items[2].id);
    s->toggleItem("g", g.items[0].id);
    fs::remove(dir / "g/c");
    ASSERT_TRUE(cleaned(*s));
    ASSERT_EQ(rig.plans.size(), 1u);
    std::set<std::string> planned;
    for (const auto& i : rig.plans[0].items) planned.insert(i.url.string());
    // Of the two copies kept, c is gone but b is still sound, and that is enough for a and d to be
    // deleted without a failure.
    EXPECT_EQ(planned, (std::set<std::string>{(dir / "g/a").string(), (dir / "g/d").string()}));
    EXPECT_TRUE(s->lastReport()->failures.empty());
}

// An item is lost for good when the session deletes permanently, when it needs administrator
// rights, or when it already lies in a Trash folder. One such item among the selected is enough to
// ask first.
TEST(ModuleSessionSelection, WhatACleanRemovesForGoodDecidesTheConfirmation) {
    struct Case {
        const char* name;
        DeleteIntent intent;
        bool admin, inTrash;
        std::size_t permanent;
        bool confirm;
    };
    const std::vector<Case> cases{
        {"trash, ordinary items", DeleteIntent::trash, false, false, 0, false},
        {"trash, an administrator item", DeleteIntent::trash, true, false, 1, true},
        {"trash, an item already in a Trash folder", DeleteIntent::trash, false, true, 1, true},
        {"permanent", DeleteIntent::permanent, false, false, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rigHolder = Rig::make();
        Rig& rig = *rigHolder;
        auto special = item("/fixture/home/u/.local/share/Trash/files/x", 1, SafetyLevel::safe, c.admin);
        // Ticked by hand because administrator items do not start selected, and only selected
        // items count here.
        special.isSelected = true;
        // The rig's set decides what counts as being in the Trash, not the look of the path: the
        // first case uses the same path and expects no permanent item.
        if (c.inTrash) rig.inTrash.insert(special.url.string());
        auto s = rig.session(providerOf({group("g", {item("/fixture/home/u/a", 2), special})}), c.intent);
        ASSERT_TRUE(scanned(*s));
        EXPECT_EQ(s->selectedPermanentItems().size(), c.permanent);
        EXPECT_EQ(s->cleanNeedsConfirmation(), c.confirm);
    }
}

TEST(ModuleSessionClean, RunsRecordsAndAnnouncesByIntentAndOutcome) {
    struct Case {
        const char* name;
        DeleteIntent intent;
        bool ordinary, admin;
        bool allFail;
        // The intents of the plans in the order they ran. A session that uses the Trash still
        // deletes administrator items permanently, in a second run of their own.
        std::vector<DeleteIntent> runs;
        std::size_t restorableRecorded;
        bool recorded, notified;
    };
    const std::vector<Case> cases{
        {"ordinary items to the Trash", DeleteIntent::trash, true, false, false, {DeleteIntent::trash}, 2, true, true},
        {"only administrator items", DeleteIntent::trash, false, true, false, {DeleteIntent::permanent}, 0, true, true},
        {"both, ordinary first",
         DeleteIntent::trash,
         true,
         true,
         false,
         {DeleteIntent::trash, DeleteIntent::permanent},
         2,
         true,
         true},
        {"permanent session", DeleteIntent::permanent, true, false, false, {DeleteIntent::permanent}, 0, true, true},
        {"everything fails",
         DeleteIntent::trash,
         true,
         true,
         true,
         {DeleteIntent::trash, DeleteIntent::permanent},
         0,
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rigHolder = Rig::make();
        Rig& rig = *rigHolder;
        std::vector<CleanableItem> items;
        if (c.ordinary) items = {item("/fixture/home/u/o1", 100), item("/fixture/home/u/o2", 20)};
        if (c.admin) {
            auto a = item("/opt/admin", 1000, SafetyLevel::safe, true);
            a.isSelected = true;
            items.push_back(a);
        }
        // Every deletion fails, so nothing was removed: no history record is written and no
        // notification is sent, but the clean is still announced and ends in the finished phase.
        if (c.allFail)
            for (const auto& i : items) rig.failing.insert(i.url.string());
        auto s = rig.session(providerOf({group("g", items)}), c.intent);
        ASSERT_TRUE(scanned(*s));
        ASSERT_TRUE(cleaned(*s));
        std::vector<DeleteIntent> runs;
        for (const auto& p : rig.plans) runs.push_back(p.intent);
        EXPECT_EQ(runs, c.runs);
        if (c.ordinary && c.admin) {
            EXPECT_FALSE(rig.plans[0].items[0].requiresHelper);
        }

        ASSERT_TRUE(s->lastReport());
        const auto records = rig.records();
        EXPECT_EQ(records.size(), c.recorded ? 1u : 0u);
        if (c.recorded) {
            EXPECT_EQ(records[0].module, "模块");
            EXPECT_EQ(records[0].restorable.size(), c.restorableRecorded);
            // The record takes its bytes from the merged report, so with both kinds of item it
            // covers the two runs: 100 + 20 + 1000.
            EXPECT_EQ(records[0].bytes, s->lastReport()->reclaimedBytes);
        }
        EXPECT_EQ(rig.notes.size(), c.notified ? 1u : 0u);
        EXPECT_TRUE(waitUntil([&] { return rig.announced == 1; }));
        EXPECT_EQ(s->phase().kind, Kind::finished);
        EXPECT_FALSE(s->isCleaning());
        if (c.allFail) {
            // Failed items stay, still selected.
            EXPECT_EQ(s->totalItemCount(), static_cast<std::int64_t>(items.size()));
            EXPECT_EQ(s->selectedCount(), static_cast<std::int64_t>(items.size()));
            EXPECT_EQ(s->lastReport()->failures.size(), items.size());
        } else {
            EXPECT_TRUE(s->groups().empty());
        }
        // A permanent clean leaves nothing that can be restored, so the undo returns without
        // starting.
        if (c.intent == DeleteIntent::permanent) {
            s->undo();
            EXPECT_FALSE(s->isUndoing());
        }
    }
}

TEST(ModuleSessionClean, MergedReportAndWhatStaysInTheResults) {
    auto rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    auto admin = item("/opt/admin", 1000, SafetyLevel::safe, true);
    admin.isSelected = true;
    auto kept = item("/fixture/home/u/unticked", 5, SafetyLevel::caution); // not selected
    auto fails = item("/fixture/home/u/fails", 7);
    // One failure in each run, so the merged report has to combine entries from both.
    rig.failing = {fails.url.string(), admin.url.string()};
    auto s = rig.session(providerOf({group("gone", {item("/fixture/home/u/a", 100), item("/fixture/home/u/b", 20)}),
                                     group("mixed", {kept, fails, item("/fixture/home/u/c", 3)}), group("admin", {admin})}));
    ASSERT_TRUE(scanned(*s));
    QSignalSpy selection(s.get(), &ModuleSessionViewModel::selectionChanged);
    // The session counts as cleaning as soon as this returns. The next two calls rely on that, as
    // no event is processed between them.
    s->clean();
    s->clean();                      // a second press while cleaning changes nothing
    s->toggleItem("mixed", kept.id); // the list is frozen while cleaning
    EXPECT_EQ(selection.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return s->phase().kind == Kind::finished; }));
    // One plan for the Trash and one for the administrator item. A second clean getting through
    // would have added more.
    EXPECT_EQ(rig.plans.size(), 2u);
    const auto& r = *s->lastReport();
    // Removed are a, b and c: 100 + 20 + 3 = 123. Group gone is emptied and drops out, while mixed
    // keeps the unticked item and the failed one in their old order.
    EXPECT_EQ(r.removedCount, 3);
    EXPECT_EQ(r.reclaimedBytes, 123);
    ASSERT_EQ(r.failures.size(), 2u);
    EXPECT_EQ(r.failures[0].url, fails.url); // the ordinary run's entries first
    EXPECT_EQ(r.failures[1].url, admin.url);
    EXPECT_EQ(ids(s->groups()), (std::vector<std::string>{"admin", "mixed"}));
    const auto& mixed = s->groups()[1].items;
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].id, kept.id);
    EXPECT_FALSE(mixed[0].isSelected);
    EXPECT_EQ(mixed[1].id, fails.id);
    EXPECT_TRUE(mixed[1].isSelected);
}

TEST(ModuleSessionClean, EmptySelectionChangesNothing) {
    auto rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    // A risky item does not start selected, so there are results but nothing to clean.
    auto s = rig.session(providerOf({group("g", {item("/fixture/home/u/r", 1, SafetyLevel::risky)})}));
    ASSERT_TRUE(scanned(*s));
    s->clean();
    EXPECT_EQ(s->phase().kind, Kind::results);
    EXPECT_TRUE(rig.plans.empty());
}

TEST(ModuleSessionUndo, CompleteUndoRemovesTheRecordAndScansAgain) {
    auto rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    std::atomic<int> scans{0};
    auto base = providerOf({group("g", {item("/fixture/home/u/a", 10), item("/fixture/home/u/b", 20)})});
    // Wraps the fixed provider to count its calls, which is how the test sees that a complete undo
    // starts a scan by itself.
    auto s = rig.session([&](const ProgressCallback& p, std::stop_token t) {
        ++scans;
        return base(p, t);
    });
    ASSERT_TRUE(scanned(*s));
    ASSERT_TRUE(cleaned(*s));
    ASSERT_EQ(rig.records().size(), 1u);
    s->undo();
    ASSERT_TRUE(waitUntil([&] { return scans == 2 && s->phase().kind == Kind::results; }));
    EXPECT_TRUE(rig.records().empty());
    EXPECT_EQ(rig.removedRecords.size(), 1u);
    EXPECT_FALSE(s->lastReport());
    EXPECT_TRUE(s->undoFailedItems().empty());
    // One announcement for the clean and one for the undo.
    EXPECT_TRUE(waitUntil([&] { return rig.announced == 2; }));
}

TEST(ModuleSessionUndo, PartialUndoKeepsOnlyWhatDidNotComeBack) {
    auto rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    auto s = rig.session(
        providerOf({group("g", {item("/fixture/home/u/a", 10), item("/fixture/home/u/b", 20), item("/fixture/home/u/c", 30)})}));
    // Makes b fail to come back while a and c are restored, the mixed outcome this test is about.
    rig.notRestorable = {"/fixture/home/u/b"};
    ASSERT_TRUE(scanned(*s));
    ASSERT_TRUE(cleaned(*s));
    QSignalSpy alert(s.get(), &ModuleSessionViewModel::undoFailedItemsChanged);
    s->undo();
    ASSERT_TRUE(waitUntil([&] { return alert.count() == 1; }));
    const RestorableItem b{"/fixture/home/u/b", rig.trashed("/fixture/home/u/b")};
    EXPECT_EQ(s->undoFailedItems(), std::vector<RestorableItem>{b});
    EXPECT_TRUE(s->undoFailedAlert());
    EXPECT_EQ(s->lastReport()->restorable, std::vector<RestorableItem>{b});
    // The undo narrows what can still be restored but does not rewrite history: the report and the
    // record both go on saying that three items were removed.
    EXPECT_EQ(s->lastReport()->removedCount, 3);
    EXPECT_EQ(s->phase().kind, Kind::finished);
    // The record stays and keeps only the entry still in the Trash.
    const auto records = rig.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].restorable, std::vector<RestorableItem>{b});
    EXPECT_EQ(records[0].count, 3);

    s->revealUndoFailuresInTrash();
    EXPECT_EQ(rig.revealed, std::vector<std::string>{rig.trashed("/fixture/home/u/b").string()});
    // Setting the alert to true changes nothing while it is already shown. Setting it to false
    // dismisses it and clears the failed items, but not the entry that can still be restored, so
    // the next undo has b to work on.
    s->setUndoFailedAlert(true);
    EXPECT_TRUE(s->undoFailedAlert());
    s->setUndoFailedAlert(false);
    EXPECT_TRUE(s->undoFailedItems().empty());

    // A further undo tries only what failed.
    rig.notRestorable.clear();
    s->undo();
    ASSERT_TRUE(waitUntil([&] { return s->phase().kind == Kind::results; }));
    EXPECT_TRUE(rig.records().empty());
}

// Items another Trash client put back count as back: the record goes, and the undo still tells
// what became of each item; an item gone from the Trash keeps the record, with nothing to undo.
TEST(ModuleSessionUndo, ItemsBackElsewhereCountAsBackAndAreTold) {
    struct Case {
        const char* name;
        std::set<std::string> backElsewhere, goneFromTrash;
        std::size_t recordsLeft;
    };
    const Case cases[] = {
        {"two back elsewhere", {"/fixture/home/u/a", "/fixture/home/u/c"}, {}, 0},
        {"one gone with the Trash", {"/fixture/home/u/a"}, {"/fixture/home/u/b"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rigHolder = Rig::make();
        Rig& rig = *rigHolder;
        auto s = rig.session(providerOf(
            {group("g", {item("/fixture/home/u/a", 10), item("/fixture/home/u/b", 20), item("/fixture/home/u/c", 30)})}));
        ASSERT_TRUE(scanned(*s));
        ASSERT_TRUE(cleaned(*s));
        // Set after the clean, since both describe what happened to the items while they lay in
        // the Trash.
        rig.alreadyBack = c.backElsewhere;
        rig.gone = c.goneFromTrash;
        QSignalSpy told(s.get(), &ModuleSessionViewModel::undoFailedItemsChanged);
        s->undo();
        ASSERT_TRUE(waitUntil([&] { return told.count() == 1; }));
        ASSERT_TRUE(s->undoOutcome());
        EXPECT_EQ(s->undoOutcome()->alreadyBack.size(), c.backElsewhere.size());
        EXPECT_EQ(s->undoOutcome()->gone.size(), c.goneFromTrash.size());
        // Three items less those already back and those gone: 3 - 2 - 0 and 3 - 1 - 1 both leave
        // one that this undo restored itself.
        EXPECT_EQ(s->undoOutcome()->restored, static_cast<std::int64_t>(3 - c.backElsewhere.size() - c.goneFromTrash.size()));
        EXPECT_TRUE(s->undoFailedItems().empty()); // nothing left in the Trash to show
        EXPECT_FALSE(s->lastReport());             // nothing left to undo
        const auto records = rig.records();
        ASSERT_EQ(records.size(), c.recordsLeft);
        if (!records.empty()) {
            // The record stays because b really is lost, but it offers nothing to restore.
            EXPECT_TRUE(records[0].restorable.empty());
        }
        s->setUndoFailedAlert(false);
        EXPECT_FALSE(s->undoOutcome());
    }
}

TEST(ModuleSessionUndo, NothingToUndoChangesNothing) {
    auto rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    auto s = rig.session(providerOf({group("g", {item("/fixture/home/u/a", 10)})}));
    // Tried before any scan and again after a scan without a clean. Neither leaves a report to
    // undo, so nothing starts and nothing is announced.
    s->undo();
    EXPECT_FALSE(s->isUndoing());
    ASSERT_TRUE(scanned(*s));
    s->undo();
    EXPECT_FALSE(s->isUndoing());
    EXPECT_EQ(rig.announced, 0);
}

TEST(ModuleSessionUndo, AnUndoElsewhereDropsStaleUndoState) {
    auto rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    // Stands for the files on disk. It is declared before the session because the replaced exists
    // function reads it by reference.
    std::set<std::string> present;
    auto services = rig.services();
    services.exists = [&](const std::filesystem::path& p) { return present.count(p.string()) > 0; };
    // Built directly, not through the rig, so that it takes the altered services.
    auto s = std::make_shared<ModuleSessionViewModel>(
        "模块", DeleteIntent::trash, providerOf({group("g", {item("/fixture/home/u/a", 10), item("/fixture/home/u/b", 1)})}),
        services);
    ASSERT_TRUE(scanned(*s));
    // Filled before the clean, so that both items count as being in the Trash from the moment the
    // report exists.
    present = {rig.trashed("/fixture/home/u/a").string(), rig.trashed("/fixture/home/u/b").string()};
    ASSERT_TRUE(cleaned(*s));
    ASSERT_EQ(s->lastReport()->restorable.size(), 2u);
    // Acts as an undo made elsewhere: a's file leaves the Trash, then the shared event tells the
    // sessions. The result is checked without waiting, so the session has to look again while the
    // event is being posted.
    present.erase(rig.trashed("/fixture/home/u/a").string());
    AppEvents::shared().postDidClean();
    ASSERT_EQ(s->lastReport()->restorable.size(), 1u);
    EXPECT_EQ(s->lastReport()->restorable[0].originalURL, "/fixture/home/u/b");
}

TEST(ModuleSessionClean, ACleanOutlivesItsSessionAndStillWritesItsHistory) {
    auto rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    std::promise<void> release;
    // Holds the engine in the middle of the clean, so the session can be dropped while files are
    // still being deleted.
    rig.engineGate = release.get_future().share();
    auto s = rig.session(providerOf({group("g", {item("/fixture/home/u/a", 10)})}));
    ASSERT_TRUE(scanned(*s));
    s->clean();
    // Without this wait the session could be gone before the engine had begun, which would test a
    // different case.
    rig.engineEntered.get_future().wait();
    s.reset(); // the page and every other holder are gone
    release.set_value();
    // The record is written by the running clean itself. If that work depended on the session,
    // this wait would never end.
    rig.recorded.get_future().wait();
    ASSERT_TRUE(waitUntil([&] { return rig.announced == 1; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const auto records = rig.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].bytes, 10);
    EXPECT_EQ(rig.notes.size(), 1u);
}
