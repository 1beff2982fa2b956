/*
 * Keeps the list of cleaning runs in memory and writes the whole of it to a JSON file after a
 * change. The constructor starts load() away from the calling thread; it reads the file without
 * the lock, turns each element into a record with decode() and publishes the list and its flags
 * together. Public methods that use the list go through lockLoaded(), which blocks until then, and
 * the changing ones call writeLocked() while still holding the lock. If part of the old file could
 * not be read, the first write moves that file aside.
 */
#include "infrastructure/cleaning/HistoryStore.h"

#include "common/AtomicFile.h"
#include "common/DamagedFile.h"
#include "common/Format.h"
#include "common/OvraLog.h"
#include "common/StoredDate.h"
#include "domain/CleaningHistory.h"
#include "platform/files/FileStatus.h"
#include "platform/settings/AppPaths.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace ovra {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json encode(const CleaningRecord& r) {
    // JSON has no NaN or infinity: such a date would be written as null, which decode() refuses,
    // so 0.0 takes its place.
    const double date = toReferenceSeconds(r.date);
    json items = json::array();
    for (const auto& item : r.restorable) items.push_back(item);
    json out{{"id", r.id.text()},
             {"date", std::isfinite(date) ? date : 0.0},
             {"module", r.module},
             {"reclaimedBytes", r.reclaimedBytes},
             {"removedCount", r.removedCount},
             {"restorable", std::move(items)}};
    // Two keys beyond the original six; readers that do not know them ignore them.
    out["permanentCount"] = r.permanentCount;
    if (r.undone) out["undone"] = true;
    if (r.partlyUndone) out["partlyUndone"] = true;
    return out;
}

// A whole number that fits: a fraction, NaN, infinity or a number beyond 64 bits makes the
// record unreadable (converting it would be undefined).
std::int64_t integerOf(const json& j) {
    // The parser stores a non-negative integer as unsigned, and is_number_integer() is true for
    // those too, so this test must come first: otherwise a value above the signed range would wrap
    // to a negative one.
    if (j.is_number_unsigned()) {
        if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw json::out_of_range::create(406, "number out of range", &j);
        return static_cast<std::int64_t>(j.get<std::uint64_t>());
    }
    if (j.is_number_integer()) return j.get<std::int64_t>();
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // 9.2e18 lies just below 2^63 (about 9.223e18), so the cast is defined for whatever
        // passes. 1e3 reads as 1000, while 1.5 and 1e19 are refused.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
        throw json::out_of_range::create(406, "number out of range", &j);
    }
    throw json::type_error::create(302, "not a number", &j);
}

// Throws nlohmann::json::exception for a record that cannot be read.
CleaningRecord decode(const json& j) {
    CleaningRecord r;
    const auto id = Uuid::parse(j.at("id").get<std::string>());
    if (!id) throw json::other_error::create(501, "id is no UUID", &j);
    r.id = *id;
    const json& date = j.at("date");
    if (!date.is_number()) throw json::type_error::create(302, "date is not a number", &j);
    const auto when = storedReferenceDate(date.get<double>());
    if (!when) throw json::out_of_range::create(406, "date out of range", &j);
    r.date = *when;
    r.module = j.at("module").get<std::string>();
    r.reclaimedBytes = integerOf(j.at("reclaimedBytes"));
    r.removedCount = integerOf(j.at("removedCount"));
    if (auto it = j.find("restorable"); it != j.end() && !it->is_null()) r.restorable = it->get<std::vector<RestorableItem>>();
    // A stored negative count becomes 0. Without the key, 5 removed items of which 3 can be
    // restored give 2.
    if (auto it = j.find("permanentCount"); it != j.end() && !it->is_null())
        r.permanentCount = std::max<std::int64_t>(0, integerOf(*it));
    else
        // Files written before the count was kept: whatever was removed but cannot be put back.
        r.permanentCount = std::max<std::int64_t>(0, r.removedCount - static_cast<std::int64_t>(r.restorable.size()));
    if (auto it = j.find("undone"); it != j.end() && it->is_boolean()) r.undone = it->get<bool>();
    if (auto it = j.find("partlyUndone"); it != j.end() && it->is_boolean()) r.partlyUndone = it->get<bool>();
    // Files of earlier versions marked a run undone whose permanent deletions stayed deleted.
    if (r.undone && r.permanentCount > 0) {
        r.undone = false;
        r.partlyUndone = true;
    }
    return r;
}

} // namespace

HistoryStore::HistoryStore(std::optional<fs::path> directory, LoadStarter startLoad) {
    const fs::path folder = directory ? *directory : AppPaths::fromEnvironment().dataDir;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Set before the job starts, because load() reads url_ without the lock.
    url_ = folder / "history.json";
    // The job captures this, so a starter has to run it while the store exists, and has to run it
    // at all: calls that need the list wait until it has finished.
    if (startLoad)
        startLoad([this] { load(); });
    else
        loader_ = std::jthread([this] { load(); });
}

HistoryStore::~HistoryStore() = default;

bool HistoryStore::isLoaded() const {
    std::lock_guard guard(lock_);
    return loaded_;
}

// Hands the held lock to the caller, who must keep it in a variable for as long as records_ is
// used. lock_ is not recursive, so a method holding it must not call another one that comes
// through here.
std::unique_lock<std::mutex> HistoryStore::lockLoaded() const {
    std::unique_lock guard(lock_);
    loadedChanged_.wait(guard, [this] { return loaded_; });
    return guard;
}

// Works on locals and takes the lock only in Publish, so isLoaded() can answer while the disk is
// read. publish is declared after records and damaged, so on each return its destructor runs while
// both still exist.
void HistoryStore::load() {
    std::vector<CleaningRecord> records;
    bool damaged = false;
    // Whatever happens, the store counts as read: the callers waiting go on with what was read.
    struct Publish {
        HistoryStore& store;
        std::vector<CleaningRecord>& records;
        bool& damaged;
        ~Publish() {
            std::lock_guard guard(store.lock_);
            store.records_ = std::move(records);
            store.setAsideBeforeWrite_ = damaged;
            store.loaded_ = true;
            store.loadedChanged_.notify_all();
        }
    } publish{*this, records, damaged};

    const StoreFile file = readStoreFile(url_, bounds.fileBytes);
    if (file.state == StoreFile::State::missing) return;
    if (file.state == StoreFile::State::unreadable) {
        // Present but unreadable: keep it for whoever wants to look at it.
        damaged = itemExists(url_);
        return;
    }
    if (file.state == StoreFile::State::tooLarge) {
        OvraLog::history().error("清理历史文件过大（%{public}s 字节），未读取，写入前另存：%{public}s",
                                 {formatInt(file.size), url_.filename().native()});
        damaged = true;
        return;
    }
    const auto elements = splitStoreRecords(file.text, bounds);
    if (!elements) {
        OvraLog::history().error("清理历史文件无法读取，已另存：%{public}s", {url_.filename().native()});
        damaged = true;
        return;
    }
    for (const StoreRecord& element : *elements) {
        if (element.refusal != StoreRecord::Refusal::none) {
            OvraLog::history().error("跳过过大的清理记录：%{public}s", {refusalText(element.refusal, bounds)});
            damaged = true;
            continue;
        }
        try {
            const json doc = json::parse(element.text);
            records.push_back(decode(doc));
        } catch (const json::exception& e) {
            OvraLog::history().error("跳过损坏的清理记录：%{public}s", {std::string(e.what())});
            damaged = true;
        }
        // Stops after 500 good records; skipped ones do not count. Since the file is written
        // newest first, what is left unread is the oldest part, and the next write drops it.
        if (records.size() == maxRecords) break;
    }
}

// Expects the caller to hold lock_. A failure is only logged: the change stays in memory, and the
// next write that succeeds includes it, because the whole list is written each time.
void HistoryStore::writeLocked() {
    if (setAsideBeforeWrite_) {
        // The damaged file keeps the records that could not be read, byte for byte.
        const auto aside = setAsideDamaged(url_);
        // ENOENT means there is no old file left to protect, so writing goes on. On other errors
        // the flag stays set, and the next change tries again. errno must be read before another
        // call can alter it.
        if (!aside && errno != ENOENT) {
            OvraLog::history().error("清理历史文件已损坏且无法移开，不覆盖：%{public}s", {url_.native()});
            return;
        }
        if (aside) OvraLog::history().error("损坏的清理历史已另存为 %{public}s", {aside->native()});
        setAsideBeforeWrite_ = false;
    }
    json doc = json::array();
    for (const auto& r : records_) doc.push_back(encode(r));
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default one would throw
    // and lose the write; 0600 leaves the file to its owner.
    if (auto written = writeFileAtomically(url_, doc.dump(-1, ' ', false, json::error_handler_t::replace), 0600); !written)
        OvraLog::history().error("清理历史写盘失败：%{public}s", {written.error().localizedDescription});
}

std::optional<Uuid> HistoryStore::record(const std::string& module, std::int64_t reclaimedBytes, std::int64_t removedCount,
                                         std::vector<RestorableItem> restorable, WallTime date) {
    if (!CleaningHistory::keeps(reclaimedBytes, removedCount)) return std::nullopt;
    CleaningRecord r{Uuid::random(), date, module, reclaimedBytes, removedCount, std::move(restorable)};
    // What was removed but did not go to the Trash went for good.
    r.permanentCount = std::max<std::int64_t>(0, removedCount - static_cast<std::int64_t>(r.restorable.size()));
    const Uuid id = r.id;
    auto guard = lockLoaded();
    records_.insert(records_.begin(), std::move(r));
    if (records_.size() > maxRecords) records_.resize(maxRecords);
    writeLocked();
    return id;
}

void HistoryStore::remove(const Uuid& id) {
    auto guard = lockLoaded();
    std::erase_if(records_, [&](CleaningRecord& r) {
        if (r.id != id) return false;
        if (r.permanentCount <= 0) return true;
        // Its permanent deletions cannot be undone: the record stays, with nothing left to put
        // back, as a run undone in part.
        r.restorable.clear();
        r.partlyUndone = true;
        return false;
    });
    writeLocked();
}

void HistoryStore::recordUndo(const Uuid& id, const UndoResult& result) {
    // Must come before the lock is taken, because remove() takes it itself.
    if (result.allSucceeded()) return remove(id);
    auto guard = lockLoaded();
    for (auto& r : records_) {
        if (r.id != id) continue;
        r.restorable = result.failed;
        r.partlyUndone = true;
        writeLocked();
        return;
    }
}

// Replaces only the list of items: counts and flags stay, so a run not marked undone still counts
// in totalReclaimedAllTime(). An unknown id writes nothing.
void HistoryStore::updateRestorable(const Uuid& id, std::vector<RestorableItem> restorable) {
    auto guard = lockLoaded();
    for (auto& r : records_) {
        if (r.id != id) continue;
        r.restorable = std::move(restorable);
        writeLocked();
        return;
    }
}

void HistoryStore::clearRestorable(const Uuid& id) { updateRestorable(id, {}); }

std::vector<CleaningRecord> HistoryStore::recent(std::size_t n) const {
    auto guard = lockLoaded();
    const auto count = std::min(n, records_.size());
    return {records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Walks from the newest record and stops at the first with an item left, so older ones are not
// checked. With within = 3, if the first record's items are all gone and the second keeps 1 of 2,
// the first is emptied, the second is returned with that one item, and the third is left as it is.
std::optional<CleaningRecord> HistoryStore::firstUndoable(std::size_t within,
                                                          const std::function<bool(const fs::path&)>& existsInTrash) {
    const auto test = existsInTrash ? existsInTrash : [](const fs::path& p) { return itemExists(p); };
    auto guard = lockLoaded();
    const auto n = std::min(within, records_.size());
    bool changed = false;
    std::optional<CleaningRecord> result;
    for (std::size_t i = 0; i < n; ++i) {
        CleaningRecord& r = records_[i];
        if (r.restorable.empty()) continue;
        std::vector<RestorableItem> kept;
        for (const auto& item : r.restorable)
            if (test(item.trashedURL)) kept.push_back(item);
        // kept is a part of the old list in the same order, so equal sizes mean nothing was
        // dropped.
        if (kept.size() != r.restorable.size()) {
            r.restorable = std::move(kept);
            changed = true;
        }
        if (!r.restorable.empty()) {
            result = r;
            break;
        }
    }
    if (changed) writeLocked();
    return result;
}

std::int64_t HistoryStore::totalReclaimedAllTime() const {
    auto guard = lockLoaded();
    std::int64_t sum = 0;
    for (const auto& r : records_)
        if (!r.undone && !r.partlyUndone) sum += r.reclaimedBytes;
    return sum;
}

std::size_t HistoryStore::totalCleanups() const {
    auto guard = lockLoaded();
    return records_.size();
}

// Writes an empty array instead of deleting the file; a damaged one is set aside first.
void HistoryStore::clear() {
    auto guard = lockLoaded();
    records_.clear();
    writeLocked();
}

} // namespace ovra
