/*
 * Fills a session's set of calls with lambdas over the environment's services. Most capture the
 * service obtained from the environment here, once, rather than asking for it again on each call;
 * the cleaning ports are built from the environment itself.
 */
#include "features/model/SessionServices.h"

#include "domain/CleaningEngine.h"
#include "domain/FileSystemService.h"
#include "features/model/AppEvents.h"
#include "features/model/LiveCleaningPorts.h"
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
    s.cleaning = liveCleaningPorts(env, std::move(notifier));
    s.isIgnored = [ignore = env->ignoreList()](const std::filesystem::path& url) { return ignore->isIgnored(url); };
    s.hasFullDiskAccess = [permissions = env->permissions()] { return permissions->hasFullDiskAccess(); };
    s.addIgnored = [ignore = env->ignoreList()](const std::filesystem::path& url) { ignore->add(url); };
    s.isInTrash = [fs = env->fs()](const std::filesystem::path& url) { return fs->isInTrash(url); };
    // Looks at the entry itself without following links, so a trashed symlink whose target is gone
    // still counts as there. The error code keeps a failed lookup from throwing; denied access,
    // for example, reads as not there.
    s.exists = [](const std::filesystem::path& url) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(url, ec));
    };
    s.reveal = [](const std::filesystem::path& url) { revealInFileManager(url); };
    s.clock = [] { return Clock::now(); };
    return s;
}

} // namespace ovra
