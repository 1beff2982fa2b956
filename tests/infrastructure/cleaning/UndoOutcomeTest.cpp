// An undo after the user put some items back with another Trash client, or emptied them from
// the Trash: over a fixture home whose Trash lies in a temporary folder, each item's outcome
// and what the history keeps of the run.
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "domain/CleaningEngine.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// What happens to an item between the clean and the undo.
enum class Meanwhile {
    nothing,      // still in the Trash
    putBack,      // another Trash client restored it: back at its place, its info file gone
    emptied,      // removed from the Trash with its info file
    infoRewritten // its info file now names another place: the undo must not put it there
};

TEST(UndoOutcome, EachItemSaysWhatBecameOfItAndTheRecordFollows) {
    struct Case {
        const char* name;
        std::vector<Meanwhile> items; // a.txt, b.txt, c.txt
        std::int64_t restored;
        std::size_t alreadyBack, gone, failed;
        bool recordKept;
        std::size_t kept; // entries left to undo in a kept record
    };
    using M = Meanwhile;
    const Case cases[] = {
        {"untouched", {M::nothing, M::nothing, M::nothing}, 3, 0, 0, 0, false, 0},
        {"two put back elsewhere", {M::putBack, M::nothing, M::putBack}, 1, 2, 0, 0, false, 0},
        {"all put back elsewhere", {M::putBack, M::putBack, M::putBack}, 0, 3, 0, 0, false, 0},
        {"one emptied from the Trash", {M::putBack, M::emptied, M::nothing}, 1, 1, 1, 0, true, 0},
        {"one refused", {M::nothing, M::infoRewritten, M::putBack}, 1, 1, 0, 1, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path home = dir.mkdir("home");
        const fs::path trash = home / ".local/share/Trash";
        auto fs = std::make_shared<LocalFileSystemService>(
            FreedesktopTrash({trash, ::getuid(), [&dir](const fs::path&) { return dir.path(); }}));
        const CleaningEngine engine(nullptr, fs, nullptr);

        CleaningReport report;
        const char* names[] = {"a.txt", "b.txt", "c.txt"};
        for (const char* name : names) {
            const fs::path original = dir.write(std::string("home/Documents/") + name, name);
            auto trashed = fs->trash(original);
            ASSERT_TRUE(trashed) << trashed.error().localizedDescription;
            report.restorable.push_back({original, trashed.value()});
        }
        report.removedCount = 3;
        report.reclaimedBytes = 15;
        HistoryStore history(dir.path() / "data");
        const auto id = history.record("大文件", report.reclaimedBytes, report.removedCount, report.restorable);
        ASSERT_TRUE(id);

        for (std::size_t i = 0; i < 3; ++i) {
            const auto& item = report.restorable[i];
            const fs::path info = trash / "info" / (item.trashedURL.filename().native() + ".trashinfo");
            switch (c.items[i]) {
            case M::nothing: break;
            case M::putBack:
                fs::rename(item.trashedURL, item.originalURL);
                fs::remove(info);
                break;
            case M::emptied:
                fs::remove(item.trashedURL);
                fs::remove(info);
                break;
            case M::infoRewritten:
                ASSERT_TRUE(writeFileAtomically(info, "[Trash Info]\nPath=" + (home / "elsewhere.txt").string() +
                                                          "\nDeletionDate=2026-01-01T00:00:00\n"));
                break;
            }
        }

        const UndoResult result = engine.undo(report);
        EXPECT_EQ(result.restored, c.restored);
        EXPECT_EQ(result.alreadyBack.size(), c.alreadyBack);
        EXPECT_EQ(result.gone.size(), c.gone);
        EXPECT_EQ(result.failed.size(), c.failed);
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& item = report.restorable[i];
            const bool back = c.items[i] == M::nothing || c.items[i] == M::putBack;
            EXPECT_EQ(fs::exists(item.originalURL), back) << item.originalURL;
            if (back) {
                EXPECT_EQ(readFile(item.originalURL).value_or(""), item.originalURL.filename().string());
            }
        }
        EXPECT_FALSE(fs::exists(home / "elsewhere.txt")); // never put where the info file points now

        history.recordUndo(*id, result);
        const auto records = history.recent(10);
        ASSERT_EQ(records.size(), c.recordKept ? 1u : 0u);
        if (c.recordKept) {
            EXPECT_TRUE(records[0].partlyUndone);
            EXPECT_EQ(records[0].restorable.size(), c.kept);
            EXPECT_EQ(history.totalReclaimedAllTime(), 0);
        }
    }
}

} // namespace
} // namespace ovra
