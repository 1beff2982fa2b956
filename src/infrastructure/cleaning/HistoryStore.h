#pragma once
// The cleaning history: records newest first (by insertion), at most 500, mirrored to
// "history.json" after every change. Thread-safe: one lock guards the list and every write,
// so the file always holds a state the list really had.
#include "common/StoreFile.h"
#include "domain/UndoResult.h"
#include "infrastructure/cleaning/CleaningRecord.h"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ovra {

class HistoryStore {
public:
    static constexpr std::size_t maxRecords = 500;
    // A record holds the items of one cleaning run; a file beyond these bounds was not written
    // by this store and is not read.
    static constexpr StoreBounds bounds{.fileBytes = 64u << 20, .recordBytes = 16u << 20, .depth = 8};

    // Runs the load job somewhere off the caller's thread.
    using LoadStarter = std::function<void(std::function<void()>)>;

    // `directory` is used as given; without one, the app's data folder. The file is read once,
    // on a thread of its own (or through `startLoad`), so making the store never waits for the
    // disk; every other call waits until the file is read. A bad record (one beyond the bounds
    // included) is skipped and logged; a file with one, one beyond the bounds, or one that
    // cannot be read at all, is set aside as "history.json.damaged-<date>" before it is first
    // overwritten.
    explicit HistoryStore(std::optional<std::filesystem::path> directory = std::nullopt, LoadStarter startLoad = {});
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // True once the file has been read.
    bool isLoaded() const;

    // Nothing is stored (and nothing returned) when neither bytes nor items were removed.
    std::optional<Uuid> record(const std::string& module, std::int64_t reclaimedBytes, std::int64_t removedCount,
                               std::vector<RestorableItem> restorable, WallTime date = WallClock::now());
    // Drops the record after a complete undo; a record that also holds permanent deletions
    // stays, with nothing left to put back, marked partly undone (what went for good did not
    // come back).
    void remove(const Uuid& id);
    // After an undo of the record. Everything back (put back now or already back at its place):
    // as remove(id); otherwise the record keeps only the entries still in the Trash that could
    // not be put back, and is marked partly undone.
    void recordUndo(const Uuid& id, const UndoResult& result);
    void updateRestorable(const Uuid& id, std::vector<RestorableItem> restorable);
    void clearRestorable(const Uuid& id);
    std::vector<CleaningRecord> recent(std::size_t n) const;

    // The newest of the first `within` records that still has an item in the Trash, after
    // dropping the items that left it. `existsInTrash` runs under the store's lock and must not
    // call back into the store; without one, an lstat existence test.
    std::optional<CleaningRecord> firstUndoable(std::size_t within,
                                                const std::function<bool(const std::filesystem::path&)>& existsInTrash = {});

    // What the runs still freed: undone and partly undone records are left out.
    std::int64_t totalReclaimedAllTime() const;
    std::size_t totalCleanups() const;
    void clear();

    const std::filesystem::path& url() const { return url_; }

private:
    void load();
    void writeLocked();
    // The lock, once the file has been read.
    std::unique_lock<std::mutex> lockLoaded() const;

    mutable std::mutex lock_;
    mutable std::condition_variable loadedChanged_;
    bool loaded_ = false;
    std::filesystem::path url_;
    std::vector<CleaningRecord> records_;
    bool setAsideBeforeWrite_ = false;
    std::jthread loader_; // last: joined before the rest goes
};

} // namespace ovra
