/*
 * Holds the running apps, startup items and selection, and sends the slow service calls to the
 * background. reload() is the one way fresh data comes in: it collects a snapshot on a worker and
 * applies it on the GUI thread. Most actions end in a reload, but batchQuit() shows its result
 * first and leaves the reload to finishCompletion().
 */
#include "features/apps/OptimizationModel.h"

#include "infrastructure/BackgroundCall.h"
#include "infrastructure/monitoring/ProcessSampler.h"
#include "infrastructure/system/OptimizationService.h"

namespace ovra {

namespace {

// One pass of the worker, handed over as a whole so that the lists and the memory figures belong
// together.
struct Snapshot {
    std::vector<RunningAppItem> apps;
    std::vector<StartupItem> agents;
    std::map<std::int32_t, std::int64_t> memory;
};

} // namespace

OptimizationModel::OptimizationModel(std::shared_ptr<OptimizationService> service, std::shared_ptr<ProcessSampler> sampler,
                                     QObject* parent)
    : QObject(parent), service_(std::move(service)), sampler_(std::move(sampler)) {}

OptimizationModel::~OptimizationModel() = default;

void OptimizationModel::reload() {
    if (!service_) return;
    ++pendingReloads_;
    // Numbers this reload, so that its result can be compared with the newest one applied.
    const std::uint64_t generation = ++generation_;
    emit changed();
    runInBackground(
        this,
        [service = service_, sampler = sampler_](std::stop_token) {
            Snapshot s;
            s.apps = service->runningApps();
            s.agents = service->startupItems();
            if (sampler)
                for (const auto& app : s.apps)
                    if (const auto bytes = sampler->memoryFootprint(app.pid)) s.memory[app.pid] = *bytes;
            return s;
        },
        [this, generation](Snapshot s) {
            // Counted down before the check below, since an outdated reload has ended too.
            --pendingReloads_;
            // An older reload that ends after a newer one changes nothing.
            if (generation < applied_) return;
            // Entries are added or overwritten but not removed, so a selected pid that has left
            // the list keeps its start ticks.
            for (const auto& app : s.apps) startTicks_[app.pid] = app.startTicks;
            runningApps_ = std::move(s.apps);
            agents_ = std::move(s.agents);
            memByPID_ = std::move(s.memory);
            applied_ = generation;
            loadedOnce_ = true;
            emit changed();
        });
}

void OptimizationModel::setTab(int tab) {
    if (tab == tab_) return;
    tab_ = tab;
    emit changed();
    reload();
}

bool OptimizationModel::allRunningSelected() const {
    // With no apps the loop would report everything as selected.
    if (runningApps_.empty()) return false;
    for (const auto& app : runningApps_)
        if (!selection_.count(app.pid)) return false;
    return true;
}

void OptimizationModel::toggleAllRunning(bool select) {
    // Clearing first also drops pids that are no longer listed.
    selection_.clear();
    if (select)
        for (const auto& app : runningApps_) selection_.insert(app.pid);
    emit changed();
}

void OptimizationModel::toggleSelect(std::int32_t pid) {
    // erase() returns 0 when the pid was not selected, and only then is it inserted.
    if (!selection_.erase(pid)) selection_.insert(pid);
    emit changed();
}

std::int64_t OptimizationModel::selectedMemory() const {
    std::int64_t sum = 0;
    // Pids without a reading add nothing: with 10 and 20 selected and 300 bytes known for 10, the
    // sum is 300.
    for (const auto pid : selection_)
        if (const auto it = memByPID_.find(pid); it != memByPID_.end()) sum += it->second;
    return sum;
}

void OptimizationModel::quit(const RunningAppItem& app) {
    if (!service_) return;
    runInBackground(
        this, [service = service_, pid = app.pid, start = app.startTicks](std::stop_token) { service->quit(pid, start); },
        [this] { reload(); });
}

void OptimizationModel::batchQuit() {
    const std::set<std::int32_t> chosen = selection_;
    // Must be taken before selection_ is cleared below, as selectedMemory() reads it.
    const std::int64_t estimate = selectedMemory();
    std::vector<std::pair<std::int32_t, std::uint64_t>> targets;
    // The pid is paired with its start ticks because a pid alone can be reused by a later process.
    for (const auto pid : chosen)
        if (const auto it = startTicks_.find(pid); it != startTicks_.end()) targets.emplace_back(pid, it->second);
    if (service_)
        runInBackground(
            this,
            [service = service_, targets](std::stop_token) {
                for (const auto& [pid, start] : targets) service->quit(pid, start);
            },
            [] {});
    selection_.clear();
    quitCount_ = static_cast<int>(chosen.size());
    // Set without waiting for the quits, so this is the memory measured beforehand, not what was
    // really freed.
    quitFreed_ = estimate;
    emit changed();
}

void OptimizationModel::finishCompletion() {
    quitFreed_.reset();
    emit changed();
    reload();
}

void OptimizationModel::setEnabled(const StartupItem& item, bool enabled) {
    if (!service_) return;
    runInBackground(
        this, [service = service_, item, enabled](std::stop_token) { return service->setEnabledNow(item, enabled); },
        [this](const OptimizationService::ToggleResult& result) {
            if (result.warning) {
                toggleWarning_ = *result.warning;
                emit changed();
            }
            // Reloads with or without a warning, so the list shows the state the service reports.
            // An earlier warning stays until dismissWarning().
            reload();
        });
}

void OptimizationModel::reveal(const StartupItem& item) {
    if (!service_) return;
    runInBackground(
        this, [service = service_, url = item.url](std::stop_token) { service->reveal(url); }, [] {});
}

void OptimizationModel::dismissWarning() {
    if (!toggleWarning_) return;
    toggleWarning_.reset();
    emit changed();
}

} // namespace ovra
