/*
 * Replaces the outside effects of a ShredderModel with in-memory bookkeeping, so no disk is
 * touched. A test fills in sizes, failures and gates keyed by path, then hands services() to a
 * model; the callbacks share this one object and keep it alive. Keys are compared as exact text,
 * so a path with a trailing slash is a different key from the one without.
 */
#pragma once
// Shredder services over fakes: a shredder that fails the items it is told to, can be held
// before an item, and records what it shredded; a recording history; a scripted open panel.
#include "features/files/ShredderModel.h"
#include "model/SessionRig.h"

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <set>

namespace ovra::test {

struct FakeShredder : std::enable_shared_from_this<FakeShredder> {
    using Record = HistoryEntry;
    std::mutex lock;
    std::set<std::string> failing;
    std::map<std::string, std::int64_t> sizes;
    std::map<std::string, std::shared_future<void>> gates; // held before shredding the item
    std::vector<std::string> shredded;
    std::vector<Record> records;
    std::vector<std::filesystem::path> panel;
    // reached goes up before the gate and the stop check, so it also counts an item that then
    // fails or is given up.
    std::atomic<int> didClean{0}, reached{0};

    ShredderServices services() {
        // Throws std::bad_weak_ptr unless a shared_ptr already owns this object.
        auto self = shared_from_this();
        ShredderServices s;
        s.shred = [self](const std::vector<std::filesystem::path>& items, std::stop_token stop) {
            ShredderService::Result r;
            for (const auto& item : items) {
                // The gate is copied out under the lock and waited on without it; waiting with the
                // lock held would block itemSize and record as well.
                std::shared_future<void> gate;
                {
                    std::lock_guard g(self->lock);
                    if (self->gates.count(item.string())) gate = self->gates[item.string()];
                }
                ++self->reached;
                if (gate.valid()) gate.wait();
                // Checked after the gate, so a stop requested while an item is held leaves that
                // item unshredded.
                if (stop.stop_requested()) break;
                std::lock_guard g(self->lock);
                if (self->failing.count(item.string())) {
                    r.failed.push_back(item);
                } else {
                    ++r.shredded;
                    r.freedBytes += self->sizes[item.string()];
                    self->shredded.push_back(item.string());
                }
            }
            return r;
        };
        s.record = [self](const std::string& module, std::int64_t bytes, std::int64_t count,
                          std::vector<RestorableItem> restorable) -> std::optional<Uuid> {
            std::lock_guard g(self->lock);
            self->records.push_back({module, bytes, count, std::move(restorable)});
            return std::nullopt;
        };
        s.postDidClean = [self] { ++self->didClean; };
        s.pickFiles = [self] { return self->panel; };
        s.itemSize = [self](const std::filesystem::path& p) {
            std::lock_guard g(self->lock);
            return self->sizes.count(p.string()) ? self->sizes[p.string()] : 0;
        };
        return s;
    }
};

} // namespace ovra::test
