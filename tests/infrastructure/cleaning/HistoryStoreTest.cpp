/*
 * Exercises the store that keeps cleaning runs in history.json: their order and limit, the
 * bookkeeping of undos, and the handling of files it cannot fully read. Tests change a store in a
 * temp folder, then parse the file or open a second store on the same folder to see what was
 * really written. A damaged file stays in place while it is only read; the first write moves it to
 * a name starting with history.json.damaged-. Several tests delete history.json on purpose, so
 * that its return shows a write took place.
 */
#include "common/AtomicFile.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "testkit/TempDir.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TempDir;

// Builds the original path and the Trash path from one name. Neither file is created; where
// presence in the Trash matters, the tests pass in a function that answers for it.
RestorableItem item(const std::string& name) {
    return {fs::path("/home/u") / name, fs::path("/home/u/.local/share/Trash/files") / name};
}

// Reads the disk and not the store's memory. The file must exist, and malformed JSON throws, which
// fails the test.
json fileJson(const TempDir& t) { return json::parse(*readFile(t / "history.json")); }

// Matches by the start of the name, as the part after the prefix varies.
std::vector<fs::path> asideFiles(const TempDir& t) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(t.path()))
        if (e.path().filename().native().rfind("history.json.damaged-", 0) == 0) out.push_back(e.path());
    return out;
}

TEST(HistoryStore, RecordsNewestFirstAndOnlyRunsThatDidSomething) {
    TempDir t;
    HistoryStore store(t.path());
    // A run that freed nothing and removed nothing gets no id and creates no file. The next call
    // also frees 0 bytes but removed one item, and that is enough to be recorded.
    EXPECT_FALSE(store.record("系统垃圾", 0, 0, {}));
    EXPECT_FALSE(fs::exists(t / "history.json"));
    const auto a = store.record("系统垃圾", 0, 1, {}, WallClock::now());
    // Dated 48 hours earlier than the first run but recorded after it, so that sorting by date and
    // by insertion would give different orders.
    const auto b = store.record("大文件", 100, 2, {item("a")}, WallClock::now() - std::chrono::hours(48));
    ASSERT_TRUE(a && b);
    const auto recent = store.recent(10);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].id, *b); // insertion order, not date order
    EXPECT_TRUE(recent[0].canUndo());
    EXPECT_FALSE(recent[1].canUndo());
    EXPECT_EQ(store.recent(1).size(), 1u);
    EXPECT_EQ(store.totalReclaimedAllTime(), 100);
    EXPECT_EQ(store.totalCleanups(), 2u);

    const json doc = fileJson(t);
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc[0]["id"], b->text());
    // A run with nothing to restore still writes the key, as an empty list.
    EXPECT_EQ(doc[1]["restorable"], json::array());
    for (const char* key : {"id", "date", "module", "reclaimedBytes", "removedCount", "restorable"})
        EXPECT_TRUE(doc[0].contains(key)) << key;
    EXPECT_EQ(doc[0]["restorable"][0]["originalURL"], "file:///home/u/a");
}

TEST(HistoryStore, KeepsAtMost500AndReloadsExactly) {
    TempDir t;
    std::optional<Uuid> first, last;
    {
        HistoryStore store(t.path());
        // One run more than the limit: m0 to m500 are recorded and m0, the oldest, has to go.
        for (int i = 0; i < 501; ++i) {
            // The byte 0xff is not valid UTF-8, so it cannot stand in a JSON string as it is. The
            // name must still come back byte for byte after a reload.
            auto id = store.record("m" + std::to_string(i), i + 1, 1, {item("f \xff" + std::to_string(i))});
            if (i == 0) first = id;
            last = id;
        }
        EXPECT_EQ(store.totalCleanups(), 500u);
    }
    EXPECT_EQ(fileJson(t).size(), 500u);
    HistoryStore reloaded(t.path());
    const auto records = reloaded.recent(1000);
    ASSERT_EQ(records.size(), 500u);
    EXPECT_EQ(records.front().id, *last);
    // The literal is split because a hex escape takes all the hex digits that follow it: unsplit,
    // the digits of 500 would become part of the escape.
    EXPECT_EQ(records.front().restorable, std::vector<RestorableItem>{item("f \xff"
                                                                           "500")});
    for (const auto& r : records) EXPECT_NE(r.id, *first);
}

TEST(HistoryStore, RemoveAlwaysWritesUpdateOnlyWhenMatched) {
    TempDir t;
    HistoryStore store(t.path());
    const auto id = *store.record("m", 1, 1, {item("a"), item("b")});
    // With the file gone, its presence later tells whether a call wrote. An update for an unknown
    // id must leave it absent.
    fs::remove(t / "history.json");
    store.updateRestorable(Uuid::random(), {});
    EXPECT_FALSE(fs::exists(t / "history.json"));
    store.updateRestorable(id, {item("b")});
    EXPECT_EQ(store.recent(1)[0].restorable, std::vector<RestorableItem>{item("b")});
    fs::remove(t / "history.json");
    // Unlike an update, a removal writes even when the id matches nothing: the file returns, still
    // holding the one record.
    store.remove(Uuid::random());
    EXPECT_EQ(fileJson(t).size(), 1u);
    store.clearRestorable(id);
    EXPECT_FALSE(store.recent(1)[0].canUndo());
    store.remove(id);
    store.clear();
    // Clearing leaves a file with an empty list; it does not delete the file.
    EXPECT_EQ(*readFile(t / "history.json"), "[]");
}

// Newest first, the records hold gone1 and gone2, then nothing, then a and b, then c. Only b and c
// count as still in the Trash, so the search has to pass two records before it finds one to undo.
TEST(HistoryStore, FirstUndoablePrunesWhatLeftTheTrash) {
    TempDir t;
    HistoryStore store(t.path());
    const auto oldest = *store.record("m", 1, 1, {item("c")});
    const auto second = *store.record("m", 1, 1, {item("a"), item("b")});
    store.record("m", 1, 1, {});
    const auto newest = *store.record("m", 1, 1, {item("gone1"), item("gone2")});
    std::set<fs::path> inTrash{item("b").trashedURL, item("c").trashedURL};
    auto exists = [&](const fs::path& p) { return inTrash.count(p) > 0; };

    fs::remove(t / "history.json");
    // A window of 0 looks at no record, so nothing is pruned and nothing is written.
    EXPECT_FALSE(store.firstUndoable(0, exists));
    EXPECT_FALSE(fs::exists(t / "history.json"));

    // The window of 3 reaches the record of a and b. On the way the newest record loses both its
    // items, and the one found keeps b alone.
    const auto found = store.firstUndoable(3, exists);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, second);
    EXPECT_EQ(found->restorable, std::vector<RestorableItem>{item("b")});
    const json doc = fileJson(t);
    EXPECT_EQ(doc[0]["id"], newest.text());
    // The pruning is stored too, and the emptied record itself stays: the file still has all four.
    EXPECT_EQ(doc[0]["restorable"], json::array());
    EXPECT_EQ(doc.size(), 4u);
    // Beyond the window nothing is looked at.
    inTrash.clear();
    // A window of 2 covers just the two records without items. The oldest one keeps its item,
    // although the function would now say that it has left the Trash.
    EXPECT_FALSE(store.firstUndoable(2, exists));
    EXPECT_TRUE(store.recent(4)[3].canUndo());
    EXPECT_EQ(store.recent(4)[3].id, oldest);
}

TEST(HistoryStore, BadRecordsAreSkippedAndTheFileKeptAside) {
    TempDir t;
    const Uuid good = Uuid::random();
    // Of these five records two are readable: the first, whose unknown key is ignored, and the one
    // whose list is null, read as an empty list. A missing module, a malformed id or an item
    // without its Trash path rejects the whole record.
    const json doc = json::array({
        {{"id", good.text()}, {"date", 1.5}, {"module", "ok"}, {"reclaimedBytes", 5}, {"removedCount", 1}, {"extra", true}},
        {{"id", Uuid::random().text()}, {"date", 2}, {"reclaimedBytes", 5}, {"removedCount", 1}}, // no module
        {{"id", "not-a-uuid"}, {"date", 2}, {"module", "x"}, {"reclaimedBytes", 5}, {"removedCount", 1}},
        {{"id", Uuid::random().text()},
         {"date", 3},
         {"module", "null list"},
         {"reclaimedBytes", 1},
         {"removedCount", 1},
         {"restorable", nullptr}},
        {{"id", Uuid::random().text()},
         {"date", 3},
         {"module", "bad url"},
         {"reclaimedBytes", 1},
         {"removedCount", 1},
         {"restorable", {{{"originalURL", "file:///a"}}}}},
    });
    // Numbers that no date or count can be made of: each makes its record unreadable.
    std::string original = doc.dump();
    // Drops the closing bracket so that more records can be appended as text. This keeps the
    // numbers exactly as spelled here.
    original.pop_back();
    // For example, 18446744073709551615 is one below 2 to the 64th and too large for a signed
    // 64-bit count, -1e19 lies below the smallest one, and 0.5 is not a whole number.
    for (const char* bad :
         {R"("date":1e300,"reclaimedBytes":1,"removedCount":1)", R"("date":-1e300,"reclaimedBytes":1,"removedCount":1)",
          R"("date":8.1e9,"reclaimedBytes":1,"removedCount":1)", R"("date":2,"reclaimedBytes":1e300,"removedCount":1)",
          R"("date":2,"reclaimedBytes":18446744073709551615,"removedCount":1)",
          R"("date":2,"reclaimedBytes":1,"removedCount":-1e19)", R"("date":2,"reclaimedBytes":1,"removedCount":0.5)",
          R"("date":2,"reclaimedBytes":1,"removedCount":1,"permanentCount":1e300)"})
        original += R"(,{"id":")" + Uuid::random().text() + R"(","module":"bad number",)" + bad + "}";
    original += "]";
    ASSERT_TRUE(writeFileAtomically(t / "history.json", original));

    HistoryStore store(t.path());
    const auto records = store.recent(10);
    // Two of thirteen records are left: five from the array and eight with bad numbers went in.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, good);
    EXPECT_EQ(records[0].module, "ok");
    EXPECT_EQ(toReferenceSeconds(records[0].date), 1.5);
    EXPECT_EQ(records[1].module, "null list");
    EXPECT_TRUE(records[1].restorable.empty());
    EXPECT_TRUE(asideFiles(t).empty()); // nothing is moved until the first write

    store.record("new", 1, 1, {});
    const auto aside = asideFiles(t);
    ASSERT_EQ(aside.size(), 1u);
    // The copy kept aside is the user's file as it was, including the records that could not be
    // read.
    EXPECT_EQ(*readFile(aside[0]), original);
    // The two readable records and the new one.
    EXPECT_EQ(fileJson(t).size(), 3u);
    store.record("again", 1, 1, {});
    // The second write finds a file the store wrote itself, so no further copy is set aside.
    EXPECT_EQ(asideFiles(t).size(), 1u);
}

TEST(HistoryStore, UnparsableFileStartsEmptyAndSurvivesAside) {
    // The first text is not JSON at all; the second is valid JSON, but an object where a list is
    // needed. Both must be treated the same way.
    for (std::string content : {"{not json", "{\"an\":\"object\"}"}) {
        TempDir t;
        ASSERT_TRUE(writeFileAtomically(t / "history.json", content));
        HistoryStore store(t.path());
        EXPECT_EQ(store.totalCleanups(), 0u);
        store.record("m", 1, 1, {});
        const auto aside = asideFiles(t);
        ASSERT_EQ(aside.size(), 1u) << content;
        EXPECT_EQ(*readFile(aside[0]), content);
        EXPECT_EQ(fileJson(t).size(), 1u);
    }
}

// Making the store never reads the file: the read runs on the store's loader (here held back
// until the test lets it run), and the other calls wait for it.
TEST(HistoryStore, TheFileIsReadOffTheCallersThread) {
    TempDir t;
    {
        HistoryStore first(t.path());
        first.record("m", 7, 1, {});
    }
    // Declared before the store, because the function given to the store assigns to it.
    std::function<void()> pending;
    HistoryStore store(t.path(), [&](std::function<void()> job) { pending = std::move(job); });
    EXPECT_FALSE(store.isLoaded());
    ASSERT_TRUE(pending);
    // The load has to run before the total is asked for. That call waits for it, and this same
    // thread would be the one to run it.
    pending();
    EXPECT_TRUE(store.isLoaded());
    EXPECT_EQ(store.totalReclaimedAllTime(), 7);
}

// A file beyond the store's bounds, or a record nested or sized beyond them, is not parsed: the
// records within the bounds are read, the rest is logged and the user's file is kept aside
// byte for byte before the first write.
TEST(HistoryStore, FilesAndRecordsBeyondTheBoundsAreKeptAsideUnread) {
    const Uuid good = Uuid::random();
    const std::string goodRecord =
        json{{"id", good.text()}, {"date", 1.5}, {"module", "ok"}, {"reclaimedBytes", 5}, {"removedCount", 1}}.dump();
    // 200,000 levels deep in 400,000 bytes: a parser that calls itself once per level would run
    // out of stack.
    const std::string nested = std::string(200000, '[') + std::string(200000, ']');
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
        std::size_t records;
    };
    const std::vector<Case> cases = {
        {"nested record", [&](const fs::path& f) { ASSERT_TRUE(writeFileAtomically(f, "[" + goodRecord + "," + nested + "]")); },
         1},
        {"deep object",
         [&](const fs::path& f) {
             std::string deep;
             // Twenty nested objects are also beyond the bounds. This record comes before the good
             // one, so reading has to continue past it.
             for (int i = 0; i < 20; ++i) deep += R"({"a":)";
             deep += "1" + std::string(20, '}');
             ASSERT_TRUE(writeFileAtomically(f, "[" + deep + "," + goodRecord + "]"));
         },
         1},
        {"oversized file",
         [&](const fs::path& f) {
             ASSERT_TRUE(writeFileAtomically(f, "[" + goodRecord + "]"));
             // One byte over the limit. The good record still stands at the front, but the size
             // alone decides and no record is read.
             fs::resize_file(f, HistoryStore::bounds.fileBytes + 1); // sparse: costs no disk
         },
         0},
    };
    for (const auto& c : cases) {
        TempDir t;
        c.write(t / "history.json");
        const auto originalSize = fs::file_size(t / "history.json");
        HistoryStore store(t.path());
        const auto records = store.recent(10);
        ASSERT_EQ(records.size(), c.records) << c.name;
        // The oversized case has no record to look at.
        if (c.records) {
            EXPECT_EQ(records[0].id, good) << c.name;
        }
        EXPECT_TRUE(asideFiles(t).empty()) << c.name;
        store.record("new", 1, 1, {});
        const auto aside = asideFiles(t);
        ASSERT_EQ(aside.size(), 1u) << c.name;
        // Sizes are compared so that the oversized file need not be read into memory.
        EXPECT_EQ(fs::file_size(aside[0]), originalSize) << c.name;
        EXPECT_EQ(fileJson(t).size(), c.records + 1) << c.name;
    }
}

TEST(HistoryStore, DefaultFolderIsTheAppDataFolder) {
    HistoryStore store;
    // The test environment must set XDG_DATA_HOME, since a path cannot be built from the null that
    // getenv would return.
    EXPECT_EQ(store.url(), fs::path(std::getenv("XDG_DATA_HOME")) / "Ovra/history.json");
}

} // namespace
} // namespace ovra

namespace ovra {
namespace {

// A run that deleted something for good (the Trash's contents, administrator items) keeps its
// record after the rest is undone, marked partly undone: 3 of its 11 items did not come back.
TEST(HistoryStore, UndoKeepsRecordsOfPermanentDeletions) {
    TempDir t;
    Uuid mixed, trashedOnly;
    {
        HistoryStore store(t.path());
        std::vector<RestorableItem> trashed;
        for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"}) trashed.push_back(item(name));
        mixed = *store.record("智能扫描", 1100, 11, trashed); // three of eleven went for good
        trashedOnly = *store.record("系统垃圾", 100, 1, {item("b")});
        // Its one item went to the Trash, so nothing was deleted for good and the record
        // disappears entirely.
        store.remove(trashedOnly);
        // All eight trashed items are back, yet 11 removed less 8 restorable leaves 3 that cannot
        // return. The record stays, with nothing left to undo.
        store.recordUndo(mixed, UndoResult{.restored = 8});
        const auto records = store.recent(10);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].id, mixed);
        EXPECT_FALSE(records[0].undone);
        EXPECT_TRUE(records[0].partlyUndone);
        EXPECT_EQ(records[0].permanentCount, 3);
        EXPECT_FALSE(records[0].canUndo());
        const json doc = fileJson(t);
        // A flag that is false is left out of the file.
        EXPECT_FALSE(doc[0].contains("undone"));
        EXPECT_EQ(doc[0]["partlyUndone"], true);
        EXPECT_EQ(doc[0]["permanentCount"], 3);
    }
    // Read back as written; a file of the six original keys still reads, the count then taken
    // from what could not go to the Trash.
    HistoryStore again(t.path());
    ASSERT_EQ(again.recent(10).size(), 1u);
    EXPECT_TRUE(again.recent(10)[0].partlyUndone);
    // The run once counted 1100 bytes; a partly undone run adds nothing to the total.
    EXPECT_EQ(again.totalReclaimedAllTime(), 0);
    json old =
        json::array({{{"id", Uuid::random().text()},
                      {"date", 1.0},
                      {"module", "m"},
                      {"reclaimedBytes", 5},
                      {"removedCount", 4},
                      {"restorable", json::array({{{"originalURL", "file:///home/u/a"}, {"trashedURL", "file:///t/a"}}})}}});
    ASSERT_TRUE(writeFileAtomically(t / "history.json", old.dump(), 0600));
    HistoryStore legacy(t.path());
    ASSERT_EQ(legacy.recent(1).size(), 1u);
    // The file has no permanentCount, so it is worked out: 4 removed less 1 restorable gives 3.
    EXPECT_EQ(legacy.recent(1)[0].permanentCount, 3);
    EXPECT_FALSE(legacy.recent(1)[0].undone);
    // Removing a run with permanent deletions does not drop it: the record stays and is marked
    // partly undone.
    legacy.remove(legacy.recent(1)[0].id);
    EXPECT_EQ(legacy.totalCleanups(), 1u);
    EXPECT_TRUE(legacy.recent(1)[0].partlyUndone);

    // Earlier files marked such a run undone as a whole: it reads as undone in part; a run
    // without permanent deletions that a file marks undone stays undone.
    const auto stored = [&](bool permanent) {
        return json{{"id", Uuid::random().text()},
                    {"date", 1.0},
                    {"module", "m"},
                    {"reclaimedBytes", 5},
                    {"removedCount", 11},
                    {"restorable", json::array()},
                    {"permanentCount", permanent ? 3 : 0},
                    {"undone", true}};
    };
    ASSERT_TRUE(writeFileAtomically(t / "history.json", json::array({stored(true), stored(false)}).dump(), 0600));
    HistoryStore earlier(t.path());
    const auto read = earlier.recent(2);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0].partlyUndone);
    EXPECT_FALSE(read[0].undone);
    EXPECT_TRUE(read[1].undone);
    EXPECT_FALSE(read[1].partlyUndone);
}

// The freed total counts what runs still freed: an undone or partly undone run is left out; a
// run whose items merely left the Trash (emptied there) still counts.
TEST(HistoryStore, FreedTotalFollowsWhatTheUndosLeft) {
    // Describes what is done to the 1000-byte run and what must remain: the freed total, the
    // number of records, and whether the run is marked partly undone.
    struct Case {
        const char* name;
        std::function<void(HistoryStore&, const Uuid&)> after;
        std::int64_t total; // of 1000 freed by the run, beside a plain run of 7
        std::size_t cleanups;
        bool partly;
        std::vector<RestorableItem> kept = {}; // left to undo in a partly undone record
    };
    // With both runs counted the total is 7 + 1000 = 1007; once the larger run is undone, even in
    // part, it is 7. An undo result without failed or gone items drops the record, leaving 1
    // cleanup; a failed or gone item keeps it as partly undone. Failed items can be tried again,
    // gone ones cannot.
    const std::vector<Case> cases{
        {"nothing undone", [](HistoryStore&, const Uuid&) {}, 1007, 2, false},
        {"undone whole", [](HistoryStore& s, const Uuid& id) { s.recordUndo(id, {}); }, 7, 1, false},
        {"partly undone",
         [](HistoryStore& s, const Uuid& id) { s.recordUndo(id, UndoResult{.failed = {item("b")}}); },
         7,
         2,
         true,
         {item("b")}},
        {"back elsewhere and now",
         [](HistoryStore& s, const Uuid& id) { s.recordUndo(id, UndoResult{.restored = 1, .alreadyBack = {item("b")}}); }, 7, 1,
         false},
        {"one gone with the Trash",
         [](HistoryStore& s, const Uuid& id) { s.recordUndo(id, UndoResult{.restored = 1, .gone = {item("b")}}); }, 7, 2, true},
        {"items emptied from the Trash",
         [](HistoryStore& s, const Uuid&) { s.firstUndoable(10, [](const fs::path& p) { return p.filename() != "a"; }); }, 1007,
         2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::optional<Uuid> id;
        {
            HistoryStore store(dir.path());
            // The plain run is never touched, so it shows that an undo affects only the record it
            // names.
            store.record("系统垃圾", 7, 1, {});
            id = store.record("大文件", 1000, 2, {item("a"), item("b")});
            c.after(store, *id);
            EXPECT_EQ(store.totalReclaimedAllTime(), c.total);
            EXPECT_EQ(store.totalCleanups(), c.cleanups);
        }
        // A second store on the same folder must reach the same total from the file alone.
        HistoryStore again(dir.path()); // as stored
        EXPECT_EQ(again.totalReclaimedAllTime(), c.total);
        const auto records = again.recent(10);
        const auto it = std::find_if(records.begin(), records.end(), [&](const CleaningRecord& r) { return r.id == *id; });
        // Two cleanups mean the run's record survived; with one it was dropped, and there is
        // nothing to look up.
        if (c.cleanups == 2) {
            ASSERT_NE(it, records.end());
            EXPECT_EQ(it->partlyUndone, c.partly);
            if (c.partly) {
                EXPECT_EQ(it->restorable, c.kept);
            }
        }
    }
}

} // namespace
} // namespace ovra
