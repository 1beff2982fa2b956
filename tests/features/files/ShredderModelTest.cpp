/*
 * Drives ShredderModel through the fake services and checks its list, its outcome and what it
 * reports. Runs go on in the background, so tests wait for working() to turn false before reading
 * results. Where timing matters, a promise gates one item: the test waits until the run has
 * reached it, acts on the model, then releases it.
 */
#include "ShredderFakes.h"
#include "design/locale/Localization.h"

#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;
using Paths = std::vector<std::filesystem::path>;

namespace {

struct ShredderModelTest : ::testing::Test {
    std::shared_ptr<FakeShredder> fake = std::make_shared<FakeShredder>();
    // Declared after fake, whose services it is built from. The sizes set later in SetUp still
    // count, because the callbacks look them up at call time.
    ShredderModel model{fake->services()};

    void SetUp() override { fake->sizes = {{"/d/a.txt", 100}, {"/d/b.txt", 20}, {"/d/c.txt", 3}}; }
    void addAll() {
        for (const char* p : {"/d/a.txt", "/d/b.txt", "/d/c.txt"}) model.add(p);
    }
};

TEST_F(ShredderModelTest, ListsEachLocationOnceFromEveryWayIn) {
    EXPECT_TRUE(model.add("/d/a.txt"));
    EXPECT_FALSE(model.add("/d/a.txt"));
    EXPECT_TRUE(model.add("/d/folder//"));
    EXPECT_FALSE(model.add("/d/folder")); // a trailing slash names the same item
    EXPECT_FALSE(model.add("/d/a.txt/"));
    EXPECT_FALSE(model.add("relative.txt"));
    EXPECT_FALSE(model.add(""));
    // The panel returns one path already listed and one path twice, so only a single new row may
    // come of it.
    fake->panel = {"/d/a.txt", "/d/b.txt", "/d/b.txt"};
    model.pickFiles();
    // The slash stays: it claims a folder, which the shred holds the item to.
    EXPECT_EQ(model.files(), (Paths{"/d/a.txt", "/d/folder/", "/d/b.txt"}));
    EXPECT_EQ(model.totalSize(), 120); // the folder counts 0
    // Removal has to match as adding does: the path without the slash takes off the row listed
    // with it.
    model.remove("/d/folder");
    EXPECT_EQ(model.files(), (Paths{"/d/a.txt", "/d/b.txt"}));
}

TEST_F(ShredderModelTest, NothingListedOrAlreadyRunningDoesNothing) {
    model.shred();
    EXPECT_FALSE(model.working());
    std::promise<void> release;
    // Holding the first item keeps the run open, so the second shred() surely arrives while it is
    // working. A second run would show as another record and another didClean.
    fake->gates["/d/a.txt"] = release.get_future().share();
    addAll();
    model.shred();
    model.shred(); // ignored
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }));
    EXPECT_EQ(fake->records.size(), 1u);
    EXPECT_EQ(fake->didClean.load(), 1);
}

// Runs the same three files with none, one and all of them failing. Failed items stay listed and
// bring a result text; a completion appears only when nothing failed. With b failing, 100 + 3 =
// 103 bytes and 2 items are recorded.
TEST_F(ShredderModelTest, OutcomesOfARun) {
    const struct {
        const char* name;
        std::set<std::string> failing;
        Paths left;
        std::optional<ShredderModel::Completion> completion;
        std::optional<std::string> text;
        std::int64_t recordedBytes, recordedCount;
    } cases[] = {
        {"all go", {}, {}, ShredderModel::Completion{123, 3}, std::nullopt, 123, 3},
        {"some fail",
         {"/d/b.txt"},
         {"/d/b.txt"},
         std::nullopt,
         oLocF("已粉碎 %d 项；%d 项失败（可能受保护或无权限）。", 2, 1),
         103,
         2},
        {"all fail",
         {"/d/a.txt", "/d/b.txt", "/d/c.txt"},
         {"/d/a.txt", "/d/b.txt", "/d/c.txt"},
         std::nullopt,
         oLocF("已粉碎 %d 项；%d 项失败（可能受保护或无权限）。", 0, 3),
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture serves all cases, so the failures, records and counter are set afresh, and
        // clear() drops the rows and outcome left by the case before.
        fake->failing = c.failing;
        fake->records.clear();
        fake->didClean = 0;
        model.clear();
        addAll();
        model.shred();
        // The fake may finish at once, yet the model is expected to report working until the test
        // starts waiting.
        EXPECT_TRUE(model.working());
        ASSERT_TRUE(waitUntil([&] { return !model.working(); }));
        EXPECT_EQ(model.files(), c.left);
        EXPECT_EQ(model.completion(), c.completion);
        EXPECT_EQ(model.resultText(), c.text);
        // Always recorded (the store keeps nothing for an empty run) and announced; no undo.
        ASSERT_EQ(fake->records.size(), 1u);
        EXPECT_EQ(fake->records[0].module, "文件粉碎");
        EXPECT_EQ(fake->records[0].bytes, c.recordedBytes);
        EXPECT_EQ(fake->records[0].count, c.recordedCount);
        EXPECT_TRUE(fake->records[0].restorable.empty());
        EXPECT_EQ(fake->didClean.load(), 1);
    }
    // The last case ends with a result text and failed rows, so this shows that clear() drops the
    // outcome too.
    model.clear();
    EXPECT_FALSE(model.completion());
    EXPECT_FALSE(model.resultText());
}

TEST_F(ShredderModelTest, StoppingKeepsWhatWasNotReachedAndRecordsWhatWent) {
    std::promise<void> release;
    fake->gates["/d/b.txt"] = release.get_future().share();
    addAll();
    model.shred();
    // Two counters are awaited because the fake's can move before the model's. At this point a is
    // shredded and b is held at its gate.
    ASSERT_TRUE(waitUntil([&] { return fake->reached.load() == 2 && model.itemsStarted() == 2; }));
    EXPECT_EQ(model.currentItem(), "b.txt");
    EXPECT_EQ(model.runSize(), 3);
    // The cancel must come before the release: the fake looks at the stop once the gate opens, so
    // b is kept and c is never reached. Only the 100 bytes of a are recorded.
    model.cancel();
    EXPECT_TRUE(model.cancelling());
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }));
    EXPECT_EQ(fake->shredded, (std::vector<std::string>{"/d/a.txt"}));
    EXPECT_EQ(model.files(), (Paths{"/d/b.txt", "/d/c.txt"}));
    EXPECT_FALSE(model.completion());
    EXPECT_FALSE(model.resultText());
    ASSERT_EQ(fake->records.size(), 1u);
    EXPECT_EQ(fake->records[0].bytes, 100);
    EXPECT_EQ(fake->didClean.load(), 1);
}

// The fake shreds whatever it is handed and knows nothing of the rows, so sparing c depends on the
// model not passing it on once it is removed. What remains of the run is a and b: 120 bytes, 2
// items.
TEST_F(ShredderModelTest, RowsChangedDuringARunAreRespected) {
    std::promise<void> release;
    fake->gates["/d/a.txt"] = release.get_future().share();
    addAll();
    model.shred();
    ASSERT_TRUE(waitUntil([&] { return fake->reached.load() == 1; }));
    model.remove("/d/c.txt"); // not reached yet: left alone
    model.add("/d/late.txt"); // added meanwhile: stays listed, not shredded
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }));
    EXPECT_EQ(fake->shredded, (std::vector<std::string>{"/d/a.txt", "/d/b.txt"}));
    EXPECT_EQ(model.files(), (Paths{"/d/late.txt"}));
    EXPECT_EQ(model.completion(), (ShredderModel::Completion{120, 2}));
}

// A row taken off during a run and listed again before the run reaches it is shredded, by
// either way of listing it; one taken off and left off stays alone.
TEST_F(ShredderModelTest, ARowRemovedAndAddedAgainDuringARunIsShredded) {
    for (const bool byPanel : {false, true}) {
        SCOPED_TRACE(byPanel ? "open panel" : "drop");
        // Each pass gets its own fake, model and promise, since a promise can be fulfilled only
        // once and the shredded list would otherwise carry over.
        auto localFake = std::make_shared<FakeShredder>();
        localFake->sizes = fake->sizes;
        ShredderModel m{localFake->services()};
        std::promise<void> release;
        localFake->gates["/d/a.txt"] = release.get_future().share();
        for (const char* p : {"/d/a.txt", "/d/b.txt", "/d/c.txt"}) m.add(p);
        m.shred();
        ASSERT_TRUE(waitUntil([&] { return localFake->reached.load() == 1; }));
        m.remove("/d/b.txt");
        m.remove("/d/c.txt");
        if (byPanel) {
            localFake->panel = {"/d/c.txt"};
            m.pickFiles();
        } else {
            m.add("/d/c.txt");
        }
        release.set_value();
        ASSERT_TRUE(waitUntil([&] { return !m.working(); }));
        // b was left off and c was listed again, so the run takes a and c: 100 + 3 = 103 bytes.
        EXPECT_EQ(localFake->shredded, (std::vector<std::string>{"/d/a.txt", "/d/c.txt"}));
        EXPECT_EQ(m.files(), Paths{});
        EXPECT_EQ(m.completion(), (ShredderModel::Completion{103, 2}));
    }
}

} // namespace
