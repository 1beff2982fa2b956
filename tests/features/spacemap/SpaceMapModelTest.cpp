/*
 * Checks the space map's model without a window: how it picks the scan root, keeps the drill
 * stack, and ignores reports and trees from scans that are over. Where a scan runs, its function
 * blocks inside GatedScanner, so it has to run off the test thread; were it run inside scan(), the
 * release() that follows would never be reached. Tests start a scan, wait for a run or release it
 * by number, then let waitUntil() or settle() pass before reading the model.
 */
#include "SpaceMapTree.h"
#include "features/spacemap/SpaceMapModel.h"
#include "testkit/Wait.h"

#include <QCoreApplication>

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace ovra;
using namespace ovra::test;

namespace {

// A scanner the test drives: each run waits until released, and keeps its progress callback.
struct GatedScanner {
    // The test thread and the scan runs both reach this state, so the functions below take m
    // first. A run's number is its index in progress and in urls.
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        // A count, not a flag: run n goes on once released > n. release(1) frees run 0 alone,
        // release(2) frees runs 0 and 1.
        int released = 0;
        int started = 0;
        std::vector<ProgressCallback> progress;
        std::vector<std::filesystem::path> urls;
        std::shared_ptr<DiskNode> result;
    };
    // Copied into the scan function, so a run still waiting when the scanner goes out of scope
    // keeps its mutex and lists alive.
    std::shared_ptr<Shared> s = std::make_shared<Shared>();

    SpaceMapModel::ScanFunction function() {
        return [s = s](const std::filesystem::path& url, const ProgressCallback& progress, std::stop_token stop) {
            std::unique_lock lock(s->m);
            const int me = s->started++;
            s->progress.push_back(progress);
            s->urls.push_back(url);
            // Wakes waitStarted(), which gets the lock once the wait below lets go of it; by then
            // this run's callback and path are stored.
            s->cv.notify_all();
            // A stop request does not notify cv by itself; a stopped run leaves at the next
            // notify, from release() or from another run starting.
            s->cv.wait(lock, [&] { return s->released > me || stop.stop_requested(); });
            // The run number goes into the root's name, so a test can tell whose tree was
            // published: run 1 over /data/home yields home#1.
            return buildTree(folder(url.filename().string() + "#" + std::to_string(me), 10, {file("f", 10)}), url.parent_path());
        };
    }
    // Blocks without running the event loop. Call it before progress(n - 1), whose at() throws
    // while that run has not stored its callback.
    void waitStarted(int n) {
        std::unique_lock lock(s->m);
        s->cv.wait(lock, [&] { return s->started >= n; });
    }
    void release(int n) {
        std::lock_guard lock(s->m);
        s->released = n;
        s->cv.notify_all();
    }
    // Hands back a copy, so the caller invokes the callback after m is released.
    ProgressCallback progress(int run) {
        std::lock_guard lock(s->m);
        return s->progress.at(static_cast<std::size_t>(run));
    }
};

using ovra::test::waitUntil;

// Handles what is pending in five passes, so an event that posts another is followed too. Used
// before checking that nothing has changed, where there is no condition to wait for.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

} // namespace

// No scan is started, so an empty scan function will do. The first --scanpath= wins, and the flag
// without a value falls back to the home folder.
TEST(SpaceMapModel, ScanPathArgument) {
    struct Case {
        QStringList args;
        std::filesystem::path want;
    };
    const Case cases[] = {
        {{"ovra"}, "/home/me"},
        {{"ovra", "--scanpath=/srv/data"}, "/srv/data"},
        {{"ovra", "--scanpath=/first", "--scanpath=/second"}, "/first"},
        {{"ovra", "--scanpath=/with space/x"}, "/with space/x"},
        {{"ovra", "--scanpath"}, "/home/me"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        SpaceMapModel m({}, {.arguments = c.args, .home = "/home/me"});
        EXPECT_EQ(m.scanRoot(), c.want);
    }
}

TEST(SpaceMapModel, DrillStackAndPop) {
    GatedScanner scanner;
    SpaceMapModel m(scanner.function(), {.home = "/data/home"});
    m.scan();
    // May come before the run has started: run 0 then finds released at 1 and does not wait.
    scanner.release(1);
    ASSERT_TRUE(waitUntil([&] { return !m.isScanning(); }));
    ASSERT_TRUE(m.root());
    // Replace the scanned tree by a deeper one through a second scan is not needed: drill uses
    // the nodes of the root's tree, so graft a known tree in its place.
    const auto tree = buildTree(folder("home", 100,
                                       {folder("a", 60, {folder("b", 40, {folder("c", 30, {file("x", 30)})}), file("y", 20)}),
                                        folder("empty", 0), file("z", 40)}));
    // The root node stays and takes shared ownership of the grafted children, so the raw pointers
    // below hold as long as the model keeps this root.
    m.root()->children = tree->children;
    const auto* a = m.root()->children[0].get();
    const auto* b = a->children[0].get();
    const auto* c = b->children[0].get();

    EXPECT_FALSE(m.drill(m.root()->children[2].get())) << "a file";
    EXPECT_FALSE(m.drill(m.root()->children[1].get())) << "a folder without children";
    EXPECT_TRUE(m.stack().empty());
    EXPECT_EQ(m.current(), m.root());

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<const DiskNode*> want;
    };
    // Each step starts from the stack the one before it left. pop(i) keeps entries 0 to i: with
    // {a, c}, pop(0) leaves {a} and pop(5) changes nothing, while pop(-1) empties the stack.
    // Drilling from a to c adds c alone, without b between them.
    const Step steps[] = {
        {"drill a", [&] { m.drill(a); }, {a}},
        {"drill c (a deeper segment)", [&] { m.drill(c); }, {a, c}},
        {"pop beyond the end", [&] { m.pop(5); }, {a, c}},
        {"pop to the last", [&] { m.pop(1); }, {a, c}},
        {"pop to 0", [&] { m.pop(0); }, {a}},
        {"drill b", [&] { m.drill(b); }, {a, b}},
        {"drill c", [&] { m.drill(c); }, {a, b, c}},
        {"up from three", [&] { m.up(); }, {a, b}},
        {"up", [&] { m.up(); }, {a}},
        {"up from one returns to the root", [&] { m.up(); }, {}},
        {"drill a again", [&] { m.drill(a); }, {a}},
        {"pop -1", [&] { m.pop(-1); }, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        std::vector<const DiskNode*> got;
        for (const auto& n : m.stack()) got.push_back(n.get());
        EXPECT_EQ(got, s.want);
        EXPECT_EQ(m.current().get(), s.want.empty() ? m.root().get() : s.want.back());
    }
}

TEST(SpaceMapModel, ProgressOfAnEarlierOrEndedScanIsDropped) {
    GatedScanner scanner;
    SpaceMapModel m(scanner.function(), {.home = "/data/home"});
    m.scan();
    scanner.waitStarted(1);
    scanner.progress(0)(ScanProgress{std::nullopt, "Documents", 100});
    ASSERT_TRUE(waitUntil([&] { return m.scannedBytes() == 100; }));
    EXPECT_EQ(m.scanMessage(), "Documents");

    scanner.progress(0)(ScanProgress{std::nullopt, "", 150}); // an empty message keeps the last one
    ASSERT_TRUE(waitUntil([&] { return m.scannedBytes() == 150; }));
    EXPECT_EQ(m.scanMessage(), "Documents");

    // A second scan restarts the counters; late reports of the first run must not show.
    m.scan();
    EXPECT_EQ(m.scannedBytes(), 0);
    EXPECT_TRUE(m.scanMessage().isEmpty());
    scanner.waitStarted(2);
    scanner.progress(0)(ScanProgress{std::nullopt, "Old", 999});
    scanner.progress(1)(ScanProgress{std::nullopt, "New", 7});
    ASSERT_TRUE(waitUntil([&] { return m.scannedBytes() == 7; }));
    settle();
    EXPECT_EQ(m.scannedBytes(), 7);
    EXPECT_EQ(m.scanMessage(), "New");

    // Only the second tree is ever published, whichever run returns first.
    scanner.release(2);
    ASSERT_TRUE(waitUntil([&] { return !m.isScanning(); }));
    settle();
    ASSERT_TRUE(m.root());
    // Both runs were let go; #1 marks the second.
    EXPECT_EQ(m.root()->name, "home#1");

    // After the end, a straggling report changes nothing.
    scanner.progress(1)(ScanProgress{std::nullopt, "Late", 12345});
    settle();
    EXPECT_EQ(m.scannedBytes(), 7);
    EXPECT_EQ(m.scanMessage(), "New");
    EXPECT_FALSE(m.isScanning());

    // The rule itself: only the current scan's number while scanning.
    m.applyProgress(m.generation(), ScanProgress{std::nullopt, "x", 1});
    // The number passed is the current one, so here it is the ended scan alone that makes
    // applyProgress() drop the report.
    EXPECT_EQ(m.scannedBytes(), 7) << "not scanning";
}

TEST(SpaceMapModel, CancelReturnsToIdleAndDropsTheTree) {
    GatedScanner scanner;
    SpaceMapModel m(scanner.function(), {.home = "/data/home"});
    m.scan();
    scanner.release(1);
    ASSERT_TRUE(waitUntil([&] { return m.root() != nullptr; }));

    m.scan();
    EXPECT_TRUE(m.isScanning());
    EXPECT_FALSE(m.root()) << "a scan clears the tree shown before";
    // Run 1 must have stored its callback before it is cancelled, or progress(1) below would
    // throw.
    scanner.waitStarted(2);
    m.cancel();
    EXPECT_FALSE(m.isScanning());
    scanner.progress(1)(ScanProgress{std::nullopt, "after cancel", 5});
    // Lets the cancelled run return its tree if the stop has not already done so; either way
    // root() must stay empty.
    scanner.release(2);
    settle();
    settle();
    EXPECT_FALSE(m.root());
    EXPECT_TRUE(m.stack().empty());
    EXPECT_FALSE(m.current());
    EXPECT_EQ(m.scannedBytes(), 0);
}

TEST(SpaceMapModel, ChooseFolderScansOnlyWhenOneIsChosen) {
    GatedScanner scanner;
    // Captured by reference and declared before the model, so it outlives the callback. Empty
    // stands for a picker closed without a choice.
    std::optional<std::filesystem::path> answer;
    SpaceMapModel m(scanner.function(), {.home = "/data/home", .pickFolder = [&] { return answer; }});
    m.chooseFolder();
    EXPECT_FALSE(m.isScanning());
    EXPECT_EQ(m.scanRoot(), "/data/home");
    answer = "/data/other";
    m.chooseFolder();
    EXPECT_TRUE(m.isScanning());
    EXPECT_EQ(m.scanRoot(), "/data/other");
    scanner.release(1);
    ASSERT_TRUE(waitUntil([&] { return !m.isScanning(); }));
    // Also shows that the first call started no scan, which would have recorded /data/home at
    // index 0.
    EXPECT_EQ(scanner.s->urls.at(0), "/data/other");
}
