#pragma once
// Uninstaller services over fakes: a scripted app list, sizes and related files, an engine that
// records its plans, a recording history, and lookups a test can hold back.
#include "features/apps/UninstallerModel.h"
#include "model/SessionRig.h"

#include <atomic>
#include <future>
#include <map>
#include <mutex>

namespace ovra::test {

struct FakeUninstaller : std::enable_shared_from_this<FakeUninstaller> {
    using Record = HistoryEntry;

    std::mutex lock;
    std::vector<InstalledApp> apps;
    std::map<std::string, std::int64_t> sizes;                   // by app id
    std::map<std::string, std::vector<CleanableItem>> targets;   // by app id
    std::map<std::string, std::shared_future<void>> lookupGates; // lookups held until set
    std::vector<CleaningPlan> plans;
    std::map<std::string, std::string> advice; // by app id: how a system app is removed when not from here
    std::vector<std::string> steps;            // "remove <id>" and "trash <n>", in order
    // What the system app's service answers: success unless told otherwise.
    std::function<Expected<void>(const InstalledApp&)> systemRemoval = [](const InstalledApp&) { return Expected<void>(); };
    std::vector<Record> records;
    std::atomic<int> listCalls{0}, didClean{0}, lookupsDone{0};
    // What the engine removes of a plan: all of it unless told otherwise.
    std::function<CleaningReport(const CleaningPlan&)> engine = [](const CleaningPlan& plan) {
        CleaningReport r;
        for (const auto& i : plan.items) {
            ++r.removedCount;
            r.reclaimedBytes += i.size;
            r.restorable.push_back({i.url, std::filesystem::path("/trash/files") / i.url.filename()});
        }
        return r;
    };

    UninstallerServices services() {
        auto self = shared_from_this();
        UninstallerServices s;
        s.listApps = [self] {
            ++self->listCalls;
            std::lock_guard g(self->lock);
            return self->apps;
        };
        s.measure = [self](const InstalledApp& a) {
            std::lock_guard g(self->lock);
            return self->sizes.count(a.id) ? self->sizes[a.id] : 0;
        };
        s.targets = [self](const InstalledApp& a) {
            std::shared_future<void> gate;
            {
                std::lock_guard g(self->lock);
                if (self->lookupGates.count(a.id)) gate = self->lookupGates[a.id];
            }
            if (gate.valid()) gate.wait();
            std::lock_guard g(self->lock);
            auto items = self->targets[a.id];
            for (auto& i : items) i.id = Uuid::random(); // every lookup makes new items
            ++self->lookupsDone;
            return items;
        };
        s.removalAdvice = [self](const InstalledApp& a) -> std::optional<std::string> {
            std::lock_guard g(self->lock);
            if (!self->advice.count(a.id)) return std::nullopt;
            return self->advice[a.id];
        };
        s.removeSystemApp = [self](const InstalledApp& a) {
            {
                std::lock_guard g(self->lock);
                self->steps.push_back("remove " + a.id);
            }
            return self->systemRemoval(a);
        };
        s.execute = [self](const CleaningPlan& plan) {
            {
                std::lock_guard g(self->lock);
                self->plans.push_back(plan);
                self->steps.push_back("trash " + std::to_string(plan.items.size()));
            }
            return self->engine(plan);
        };
        s.record = [self](const std::string& module, std::int64_t bytes, std::int64_t count,
                          std::vector<RestorableItem> restorable) -> std::optional<Uuid> {
            std::lock_guard g(self->lock);
            self->records.push_back({module, bytes, count, std::move(restorable)});
            if (bytes <= 0 && count <= 0) return std::nullopt;
            return Uuid::random();
        };
        s.postDidClean = [self] { ++self->didClean; };
        return s;
    }
};

inline InstalledApp app(const std::string& name, const std::string& bundleID) {
    const std::string path = "/home/u/.local/share/applications/" + bundleID + ".desktop";
    return {path, name, bundleID, path, 0, InstalledApp::Origin::user, {}};
}

inline CleanableItem target(const std::string& path, std::int64_t size, SafetyLevel safety, bool selected) {
    return CleanableItem(Uuid::random(), path, std::filesystem::path(path).filename().string(), path, size, safety, selected);
}

} // namespace ovra::test
