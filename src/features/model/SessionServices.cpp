#include "features/model/SessionServices.h"

#include "domain/CleaningEngine.h"
#include "domain/FileSystemService.h"
#include "features/model/AppEvents.h"
#include "infrastructure/BackgroundCall.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "infrastructure/cleaning/IgnoreListStore.h"
#include "infrastructure/system/Notifier.h"
#include "platform/desktop/FileManagerReveal.h"
#include "platform/desktop/PermissionsManager.h"
#include "platform/files/FileStatus.h"

#include <system_error>

namespace ovra {

SessionServices SessionServices::live(const std::shared_ptr<OvraEnvironment>& env, std::shared_ptr<Notifier> notifier) {
    SessionServices s;
    s.execute = [engine = env->cleaningEngine()](const CleaningPlan& plan, const ProgressCallback& progress) {
        return engine->execute(plan, progress);
    };
    s.undo = [engine = env->cleaningEngine()](const CleaningReport& report) { return engine->undo(report); };
    s.record = [history = env->history()](const std::string& module, std::int64_t bytes, std::int64_t count,
                                          std::vector<RestorableItem> restorable) {
        return history->record(module, bytes, count, std::move(restorable));
    };
    s.removeRecord = [history = env->history()](const Uuid& id) { history->remove(id); };
    s.narrowRecord = [history = env->history()](const Uuid& id, const UndoResult& result) { history->recordUndo(id, result); };
    s.notifyCleaningDone = [notifier = std::move(notifier)](const std::string& reclaimed, std::int64_t count) {
        if (notifier) notifier->notifyCleaningDone(reclaimed, count);
    };
    // The guard is taken here, on the GUI thread; the announcer lives as long as the process.
    s.postDidClean = [events = QPointer<AppEvents>(&AppEvents::shared())] {
        postToGui(events, [events] { events->postDidClean(); });
    };
    s.isIgnored = [ignore = env->ignoreList()](const std::filesystem::path& url) { return ignore->isIgnored(url); };
    s.hasFullDiskAccess = [permissions = env->permissions()] { return permissions->hasFullDiskAccess(); };
    s.addIgnored = [ignore = env->ignoreList()](const std::filesystem::path& url) { ignore->add(url); };
    s.isInTrash = [fs = env->fs()](const std::filesystem::path& url) { return fs->isInTrash(url); };
    s.exists = [](const std::filesystem::path& url) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(url, ec));
    };
    s.reveal = [](const std::filesystem::path& url) { revealInFileManager(url); };
    s.identify = &SessionServices::fileIdentity;
    s.clock = [] { return Clock::now(); };
    return s;
}

std::optional<FileIdentity> SessionServices::fileIdentity(const std::filesystem::path& url) {
    const auto status = fileStatus(url);
    if (!status) return std::nullopt;
    return FileIdentity{status->device, status->inode, status->logicalSize, status->isRegular};
}

} // namespace ovra
