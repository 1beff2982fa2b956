#pragma once
// One clean of a selection and the undo of one, from the plan to the history and the
// announcements: the rules every cleaning screen shares. A session that keeps one copy of
// each group (duplicates, similar pictures) leaves a group alone when no copy it keeps is
// still the file the scan compared. Items that need administrator rights go for good, in a
// run of their own after the ordinary ones.
//
// clean(), undo() and identities() block the calling worker thread; the rest runs anywhere.
// The run holds no state of its own, so one run may serve several threads at once.
#include "common/Uuid.h"
#include "domain/CleanableItem.h"
#include "domain/CleaningExecutor.h"
#include "domain/CleaningHistory.h"
#include "domain/CleaningNotifier.h"
#include "domain/CleaningReport.h"
#include "domain/DeleteIntent.h"
#include "domain/ItemIdentifier.h"
#include "domain/ScanProgress.h"
#include "domain/ScanResultGroup.h"
#include "domain/UndoResult.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ovra {

class CleaningRun {
public:
    // Any port may be missing: its step is then left out.
    struct Ports {
        std::shared_ptr<CleaningExecutor> executor;
        std::shared_ptr<CleaningHistory> history;
        std::shared_ptr<const ItemIdentifier> identifier;
        std::shared_ptr<CleaningNotifier> notifier;
    };

    // A group that keeps one copy, as a clean takes it: what it would remove and the copies it
    // leaves, each with its identity at scan time (none when the scan could not read it).
    struct KeptCopy {
        std::filesystem::path url;
        std::optional<ItemIdentity> identity;
    };
    struct KeptGroup {
        std::vector<Uuid> selected;
        std::vector<KeptCopy> kept;
    };

    struct Request {
        std::string module; // the title the history keeps
        DeleteIntent intent = DeleteIntent::trash;
        std::vector<CleanableItem> items; // the selection, in list order
        // Set when the session keeps one copy of each group: then only items of these groups go.
        std::optional<std::vector<KeptGroup>> keptGroups;
        // The failure text of an item left because its group's kept copy changed.
        std::string keptCopyChangedReason;
        // Runs first, with the locations about to be cleaned.
        std::function<void(const std::vector<std::filesystem::path>& locations)> beforeClean;
    };

    struct Outcome {
        CleaningReport report;
        std::optional<Uuid> historyID;
        std::vector<Uuid> planned; // every item handed to the executor
    };

    explicit CleaningRun(Ports ports);

    // Each item of the groups as it is now, for a later clean's kept-copy check.
    std::unordered_map<Uuid, ItemIdentity> identities(const std::vector<ScanResultGroup>& groups) const;
    // The kept-copy part of a request: every group with a selected item, its unselected copies
    // with their identities from `identities`.
    static std::vector<KeptGroup> keptGroups(const std::vector<ScanResultGroup>& groups,
                                             const std::unordered_map<Uuid, ItemIdentity>& identities);

    // Skips what the kept-copy rule holds back, runs the ordinary items with the request's
    // intent and then the administrator items for good, records the run (its trashed items
    // only under the Trash intent), notifies when something was freed and announces the run.
    Outcome clean(Request request, const ProgressCallback& progress) const;
    // Puts the report's trashed items back. A record goes when everything came back (put back
    // now or already back at its place), else keeps what is still in the Trash. Announces.
    UndoResult undo(const CleaningReport& report, const std::optional<Uuid>& record) const;

    // One report from several: sums, then failures and restorable items in report order.
    static CleaningReport merge(const std::vector<CleaningReport>& reports);

private:
    bool keptCopyHolds(const KeptGroup& group) const;

    Ports ports_;
};

} // namespace ovra
