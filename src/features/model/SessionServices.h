#pragma once
// What a cleaning session needs of the rest of the app, as plain calls so a test can hand in
// fakes. The comment on each member says on which thread the session calls it.
#include "common/Uuid.h"
#include "domain/CleaningPlan.h"
#include "domain/CleaningReport.h"
#include "domain/ScanProgress.h"
#include "domain/UndoResult.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class Notifier;
class OvraEnvironment;

// What tells one file apart from another put in its place: the item itself (never what a link
// points to), its device and inode, its length and whether it is a plain file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    bool regular = false;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct SessionServices {
    using Clock = std::chrono::steady_clock;

    // Worker thread: carries out one plan; `progress` is called on that thread.
    std::function<CleaningReport(const CleaningPlan& plan, const ProgressCallback& progress)> execute;
    // Worker thread: puts the report's trashed items back.
    std::function<UndoResult(const CleaningReport& report)> undo;
    // Worker thread: the history store. `record` stores nothing (and answers nothing) when
    // neither bytes nor items were removed.
    std::function<std::optional<Uuid>(const std::string& module, std::int64_t reclaimedBytes, std::int64_t removedCount,
                                      std::vector<RestorableItem> restorable)>
        record;
    std::function<void(const Uuid& id)> removeRecord;
    // After an undo that did not bring everything back.
    std::function<void(const Uuid& id, const UndoResult& result)> narrowRecord;
    // Worker thread: the desktop notification of a finished clean.
    std::function<void(const std::string& reclaimed, std::int64_t count)> notifyCleaningDone;
    // Any thread: announces `ovraDidClean` on the GUI thread.
    std::function<void()> postDidClean;

    // Worker thread: the ignore list and the permission probe, asked after a scan.
    std::function<bool(const std::filesystem::path& url)> isIgnored;
    std::function<bool()> hasFullDiskAccess;
    // GUI thread.
    std::function<void(const std::filesystem::path& url)> addIgnored;
    // GUI thread: whether a location lies inside a Trash folder (it is then deleted for good).
    std::function<bool(const std::filesystem::path& url)> isInTrash;
    // GUI thread: whether a trashed entry is still there (stale undo state is dropped).
    std::function<bool(const std::filesystem::path& trashed)> exists;
    // GUI thread: shows one trashed item in the file manager.
    std::function<void(const std::filesystem::path& trashed)> reveal;
    // Worker thread: the identity of the item at a location, or nothing when none is there.
    std::function<std::optional<FileIdentity>(const std::filesystem::path& url)> identify;
    // Any thread: the monotonic clock of the progress gate.
    std::function<Clock::time_point()> clock;

    // Every call wired to the environment's services, the desktop's notifications and the
    // app-wide announcer. Call on the GUI thread.
    static SessionServices live(const std::shared_ptr<OvraEnvironment>& env, std::shared_ptr<Notifier> notifier);
    // The live `identify`: lstat of the location. Thread-safe.
    static std::optional<FileIdentity> fileIdentity(const std::filesystem::path& url);
};

} // namespace ovra
