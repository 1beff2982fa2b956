#include "domain/CleaningEngine.h"

#include "common/OvraLog.h"
#include "common/Paths.h"

#include <algorithm>

namespace ovra {

CleaningEngine::CleaningEngine(std::shared_ptr<SafetyEngine> safety, std::shared_ptr<FileSystemService> fs,
                               std::shared_ptr<PrivilegedCleaningService> privileged)
    : safety_(std::move(safety)), fs_(std::move(fs)), privileged_(std::move(privileged)) {}

CleaningReport CleaningEngine::execute(const CleaningPlan& plan, const ProgressCallback& progress, std::stop_token stop) const {
    CleaningReport report;
    const size_t n = plan.items.size();
    auto reportProgress = [&](size_t i, const CleanableItem& item) {
        if (progress)
            progress(ScanProgress{static_cast<double>(i + 1) / static_cast<double>(n), item.displayName, report.reclaimedBytes});
    };

    for (size_t i = 0; i < n; ++i) {
        if (stop.stop_requested()) break;
        const CleanableItem& item = plan.items[i];
        const auto& url = item.url;

        // Everything below acts on the location the safety engine judges, never on the text
        // as given: a ".." or a trailing "/" would let the disk resolve it to another place,
        // and a folder that is a link would lead anywhere.
        const auto judged = safety_->judgedLocation(url);
        if (!judged) {
            report.failures.push_back({url, kReasonNotExact});
            continue;
        }
        const auto& location = *judged;

        // Something already in a Trash folder is never trashed again: it goes for good, and is
        // judged as a permanent deletion.
        DeleteIntent intent = plan.intent;
        if (intent == DeleteIntent::trash && !item.requiresHelper && fs_->isInTrash(location)) intent = DeleteIntent::permanent;

        // A rule's item must still lie where junk lives, whatever the intent: a Trash move, a
        // permanent deletion or the privileged daemon's removal.
        if (auto reason = safety_->originDenyReason(location, item.origin)) {
            OvraLog::clean().error("规则项目不在允许的位置，已拒绝: %{public}s", {url.string()});
            report.failures.push_back({url, *reason});
            continue;
        }

        SafetyVerdict first = safety_->verify(location, intent);
        if (!first.isAllowed()) {
            report.failures.push_back({url, first.reason()});
            continue;
        }
        if (!fs_->exists(location)) continue; // already gone

        if (item.requiresHelper) {
            if (!privileged_) {
                report.failures.push_back({url, kReasonNoHelper});
                continue;
            }
            if (plan.intent == DeleteIntent::trash) {
                report.failures.push_back({url, kReasonHelperNeedsPermanent});
                continue;
            }
            PrivilegedRemovalReport answer = privileged_->removeProtected({location});
            const std::string target = standardized(location).native();
            if (std::any_of(answer.failures.begin(), answer.failures.end(),
                            [&](const std::filesystem::path& f) { return standardized(f).native() == target; })) {
                report.failures.push_back({url, kReasonHelperFailed});
            } else {
                report.removedCount += 1;
                report.reclaimedBytes += answer.freedBytes >= 1 ? answer.freedBytes : item.size;
            }
            reportProgress(i, item);
            continue;
        }

        if (safety_->judgedLocation(url) != judged || !safety_->verify(location, intent).isAllowed() ||
            safety_->originDenyReason(location, item.origin)) {
            OvraLog::clean().error("清理前复校被拒（路径已变化）: %{public}s", {url.string()});
            report.failures.push_back({url, kReasonRecheckDenied});
            continue;
        }

        std::optional<DomainError> error;
        if (intent == DeleteIntent::permanent) {
            auto removed = fs_->remove(location);
            if (!removed) error = removed.error();
        } else {
            auto trashed = fs_->trash(location);
            if (trashed)
                report.restorable.push_back({url, trashed.value()});
            else
                error = trashed.error();
        }
        if (error) {
            OvraLog::clean().error("删除失败 %{public}s: %{public}s", {url.string(), error->localizedDescription});
            report.failures.push_back({url, error->localizedDescription});
        } else {
            report.removedCount += 1;
            report.reclaimedBytes += item.size;
        }
        reportProgress(i, item);
    }
    return report;
}

UndoResult CleaningEngine::undo(const CleaningReport& report) const {
    UndoResult result;
    for (const auto& item : report.restorable) {
        // Left the Trash before this undo: back at its place (another Trash client restored it)
        // or gone with the Trash; neither is an item that failed to come back.
        if (!fs_->exists(item.trashedURL)) {
            if (fs_->exists(item.originalURL))
                result.alreadyBack.push_back(item);
            else
                result.gone.push_back(item);
            continue;
        }
        auto restored = fs_->restore(item);
        if (restored) {
            result.restored += 1;
        } else {
            OvraLog::clean().error("撤销恢复失败 %{public}s: %{public}s",
                                   {item.originalURL.string(), restored.error().localizedDescription});
            result.failed.push_back(item);
        }
    }
    return result;
}

} // namespace ovra
