/*
 * Fits the environment's engine, history store, file status and notifier to the interfaces a
 * cleaning run works through. liveCleaningPorts() puts the adapters together, and the run then
 * calls them from its background thread. The adapters share ownership of the engine, store and
 * notifier they forward to, so these stay alive as long as a run holds its ports.
 */
#include "features/model/LiveCleaningPorts.h"

#include "domain/CleaningEngine.h"
#include "features/model/AppEvents.h"
#include "infrastructure/BackgroundCall.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "infrastructure/system/Notifier.h"
#include "platform/files/FileStatus.h"

namespace ovra {

namespace {

class EngineExecutor : public CleaningExecutor {
public:
    explicit EngineExecutor(std::shared_ptr<CleaningEngine> engine) : engine_(std::move(engine)) {}
    CleaningReport execute(const CleaningPlan& plan, const ProgressCallback& progress) override {
        return engine_->execute(plan, progress);
    }
    UndoResult undo(const CleaningReport& report) override { return engine_->undo(report); }

private:
    std::shared_ptr<CleaningEngine> engine_;
};

class StoreHistory : public CleaningHistory {
public:
    explicit StoreHistory(std::shared_ptr<HistoryStore> store) : store_(std::move(store)) {}
    std::optional<Uuid> record(const std::string& module, std::int64_t reclaimedBytes, std::int64_t removedCount,
                               std::vector<RestorableItem> restorable) override {
        return store_->record(module, reclaimedBytes, removedCount, std::move(restorable));
    }
    void remove(const Uuid& id) override { store_->remove(id); }
    void narrow(const Uuid& id, const UndoResult& result) override { store_->recordUndo(id, result); }

private:
    std::shared_ptr<HistoryStore> store_;
};

class StatIdentifier : public ItemIdentifier {
public:
    std::optional<ItemIdentity> identify(const std::filesystem::path& url) const override {
        // Device and inode tell a file from another one put at the same path, and the size shows a
        // change in length. A path whose status cannot be read has no identity, which is different
        // from an identity of zeros.
        const auto status = fileStatus(url);
        if (!status) return std::nullopt;
        return ItemIdentity{status->device, status->inode, status->logicalSize, status->isRegular};
    }
};

class AppNotifier : public CleaningNotifier {
public:
    explicit AppNotifier(std::shared_ptr<Notifier> notifier) : notifier_(std::move(notifier)), events_(&AppEvents::shared()) {}
    void cleaningDone(const std::string& reclaimed, std::int64_t count) override {
        if (notifier_) notifier_->notifyCleaningDone(reclaimed, count);
    }
    void didClean() override {
        // The run reports from its background thread, but the sessions answer this signal by
        // changing their own state, so it is handed to the GUI thread first.
        postToGui(events_, [events = events_] { events->postDidClean(); });
    }

private:
    std::shared_ptr<Notifier> notifier_;
    // Taken on the GUI thread; the announcer lives as long as the process.
    QPointer<AppEvents> events_;
};

} // namespace

CleaningReport reportOf(const CleaningRecord& record) {
    // A stored record brings no failures along, so the list is empty; the restorable items are
    // what an undo works from.
    return {.removedCount = record.removedCount,
            .reclaimedBytes = record.reclaimedBytes,
            .failures = {},
            .restorable = record.restorable};
}

std::shared_ptr<const ItemIdentifier> liveItemIdentifier() { return std::make_shared<const StatIdentifier>(); }

CleaningRun::Ports liveCleaningPorts(const std::shared_ptr<OvraEnvironment>& env, std::shared_ptr<Notifier> notifier) {
    CleaningRun::Ports ports;
    // The port stays null without an engine; wrapping a null engine would give an executor that
    // crashes on its first call.
    if (env->cleaningEngine()) ports.executor = std::make_shared<EngineExecutor>(env->cleaningEngine());
    if (env->history()) ports.history = std::make_shared<StoreHistory>(env->history());
    ports.identifier = liveItemIdentifier();
    ports.notifier = std::make_shared<AppNotifier>(std::move(notifier));
    return ports;
}

} // namespace ovra
