/*
 * Runs a cleaning session against one shared object that plays its executor, history and notifier,
 * so a test can watch what the session asks of each. session() hands that object to the view model
 * through services(); scanned() and then cleaned() drive the two phases and wait for them. A clean
 * arrives in execute(), which may stop at a gate before the scripted work, and its outcome is
 * stored by record(), where remove() and narrow() can edit it. The lists that the execution and
 * history calls write are guarded by one mutex.
 */
#pragma once
// A cleaning session over fakes: a hand-set clock, a scripted engine, a recording history,
// notifier and ignore list, and providers that answer at once or wait for the test.
#include "domain/ScriptedCleaning.h"
#include "features/model/LiveCleaningPorts.h"
#include "features/model/ModuleSessionViewModel.h"
#include "testkit/Wait.h"

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace ovra::test {

// Delivers what finished workers posted to the GUI thread (they post right after finishing).
inline void settle() {
    // Several rounds, because handling one posted event may post another; the 5 ms keeps a round
    // from running on while events keep arriving. No condition is checked, so call it once the
    // worker is known to be done.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

inline CleanableItem item(const std::string& path, std::int64_t size, SafetyLevel safety = SafetyLevel::safe,
                          bool requiresHelper = false) {
    return CleanableItem(Uuid::random(), path, std::filesystem::path(path).filename().string(), "", size, safety, std::nullopt,
                         requiresHelper);
}

inline ScanResultGroup group(const std::string& id, std::vector<CleanableItem> items) {
    ScanResultGroup g;
    g.id = id;
    g.title = id;
    g.items = std::move(items);
    return g;
}

inline ScanProvider providerOf(std::vector<ScanResultGroup> groups) {
    // The groups are captured by value, so a rescan gets the same answer. Progress and the stop
    // token are ignored, and an empty list still yields one successful result.
    return [groups](const ProgressCallback&, std::stop_token) -> Expected<std::vector<ScanResult>> {
        ScanResult r;
        r.groups = groups;
        return std::vector<ScanResult>{r};
    };
}

// Hand a Rig out through make(): the services keep it alive for workers that outlive a test.
// What a cleaning handed its history to keep.
struct HistoryEntry {
    std::string module;
    std::int64_t bytes = 0, count = 0;
    std::vector<RestorableItem> restorable;
};

struct Rig : CleaningExecutor, ScriptedCleaning, CleaningHistory, CleaningNotifier, std::enable_shared_from_this<Rig> {
    static std::shared_ptr<Rig> make() { return std::make_shared<Rig>(); }
    Rig() : ScriptedCleaning("/fixture/home/u/.local/share/Trash/files") {}

    struct Record {
        Uuid id;
        std::string module;
        std::int64_t bytes = 0, count = 0;
        std::vector<RestorableItem> restorable;
    };

    std::atomic<std::int64_t> nowMs{1000};
    mutable std::mutex lock;
    std::vector<CleaningPlan> plans;
    std::vector<Record> history;
    std::vector<Uuid> removedRecords;
    std::vector<std::pair<std::string, std::int64_t>> notes;
    std::atomic<int> announced{0}; // didClean() calls
    std::set<std::string> ignored;
    std::set<std::string> inTrash;
    std::atomic<bool> fullDiskAccess{true};
    std::vector<std::string> revealed;
    // Set to hold the engine until the test lets it go.
    std::optional<std::shared_future<void>> engineGate;
    // Set once a gated execute() has stored its plan, so a test can wait here and inspect the
    // session mid-clean. A promise takes one value: one gated run per rig.
    std::promise<void> engineEntered;
    std::promise<void> recorded;
    bool recordedSet = false;

    std::vector<Record> records() const {
        std::lock_guard g(lock);
        return history;
    }

    CleaningReport execute(const CleaningPlan& plan, const ProgressCallback& progress) override {
        std::optional<std::shared_future<void>> gate;
        {
            // The gate is copied out under the lock and waited on after it is released; waiting
            // inside would block records() and the other locked calls until the test opened the
            // gate.
            std::lock_guard g(lock);
            plans.push_back(plan);
            gate = engineGate;
        }
        if (gate) {
            engineEntered.set_value();
            gate->wait();
        }
        return clean(plan, progress);
    }
    UndoResult undo(const CleaningReport& report) override { return sortUndo(report); }
    std::optional<Uuid> record(const std::string& module, std::int64_t bytes, std::int64_t count,
                               std::vector<RestorableItem> restorable) override {
        std::lock_guard g(lock);
        std::optional<Uuid> id;
        // A clean that freed nothing and removed nothing leaves no entry and returns no id; 0
        // bytes with a count of 3 is still recorded.
        if (bytes > 0 || count > 0) {
            id = Uuid::random();
            history.push_back({*id, module, bytes, count, std::move(restorable)});
        }
        // A second set_value() would throw, so the flag lets the first call through alone. It
        // fires for an empty clean too, or a test waiting on it would hang.
        if (!recordedSet) {
            recordedSet = true;
            recorded.set_value();
        }
        return id;
    }
    void remove(const Uuid& id) override {
        std::lock_guard g(lock);
        removedRecords.push_back(id);
        std::erase_if(history, [&](const Record& r) { return r.id == id; });
    }
    // After a partial undo, what failed to come back is what stays restorable. The byte and item
    // totals are left alone, and an unknown id changes nothing.
    void narrow(const Uuid& id, const UndoResult& result) override {
        std::lock_guard g(lock);
        for (auto& r : history)
            if (r.id == id) r.restorable = result.failed;
    }
    void cleaningDone(const std::string& text, std::int64_t count) override {
        std::lock_guard g(lock);
        notes.emplace_back(text, count);
    }
    void didClean() override { ++announced; }

    SessionServices services() {
        SessionServices s;
        // Each callback and port below holds this pointer as well as the raw one, so the rig lives
        // as long as the services do. It requires a rig already owned by a shared_ptr.
        auto self = shared_from_this();
        s.clock = [this, self] { return SessionServices::Clock::time_point(std::chrono::milliseconds(nowMs.load())); };
        s.cleaning = {.executor = std::shared_ptr<CleaningExecutor>(self, this),
                      .history = std::shared_ptr<CleaningHistory>(self, this),
                      .identifier = liveItemIdentifier(),
                      .notifier = std::shared_ptr<CleaningNotifier>(self, this)};
        s.isIgnored = [this, self](const std::filesystem::path& p) {
            std::lock_guard g(lock);
            // The added slash keeps the match on whole path components: "/a/b" covers "/a/b/c" but
            // not "/a/bc".
            for (const auto& i : ignored)
                if (p.string() == i || p.string().rfind(i + "/", 0) == 0) return true;
            return false;
        };
        s.addIgnored = [this, self](const std::filesystem::path& p) {
            std::lock_guard g(lock);
            ignored.insert(p.string());
        };
        s.hasFullDiskAccess = [this, self] { return fullDiskAccess.load(); };
        s.isInTrash = [this, self](const std::filesystem::path& p) { return inTrash.count(p.string()) > 0; };
        s.reveal = [this, self](const std::filesystem::path& p) { revealed.push_back(p.string()); };
        return s;
    }

    std::shared_ptr<ModuleSessionViewModel> session(ScanProvider provider, DeleteIntent intent = DeleteIntent::trash) {
        return std::make_shared<ModuleSessionViewModel>("模块", intent, std::move(provider), services());
    }
};

// Starts a scan and waits for its outcome.
inline bool scanned(ModuleSessionViewModel& s) {
    // The wait relies on start() having entered the scanning phase by the time it returns. True
    // means only that scanning ended, so the caller still checks which phase followed.
    s.start();
    return waitUntil([&] { return s.phase().kind != ModuleSessionViewModel::PhaseKind::scanning; });
}

inline bool cleaned(ModuleSessionViewModel& s) {
    s.clean();
    return waitUntil([&] { return s.phase().kind == ModuleSessionViewModel::PhaseKind::finished; });
}

} // namespace ovra::test
