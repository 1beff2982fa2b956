#pragma once
// The model behind every cleaning screen: it runs one module's scan through the provider its
// owner hands in, holds the grouped results with each item's selection, cleans the selection
// and undoes a clean. The rules of a clean and an undo are the domain's CleaningRun; those of a
// session that keeps one copy per group, KeptCopies.
//
// GUI thread only. Scans and cleans run off the GUI thread through the background-call helper;
// their results come back on the GUI thread, and only to a session that still exists. Sessions
// are held through shared pointers: the last holder going away cancels a running scan, while a
// running clean always finishes, writes its history record and announces itself, whether or
// not its session still exists by then.
#include "domain/CleaningReport.h"
#include "domain/CleaningRun.h"
#include "domain/DeleteIntent.h"
#include "domain/KeptCopies.h"
#include "domain/ScanResultGroup.h"
#include "features/model/ScanProvider.h"
#include "features/model/SessionServices.h"
#include "infrastructure/BackgroundCall.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ovra {

// Lets one progress report through per more than 80 ms, whatever the number of reporting
// threads, and drops the rest. Counts from its creation; shared by all runs of one session.
class ProgressThrottle {
public:
    using Clock = SessionServices::Clock;
    static constexpr std::chrono::nanoseconds interval{80'000'000};

    explicit ProgressThrottle(std::function<Clock::time_point()> clock);
    // True when strictly more than `interval` went by since the last report let through.
    bool pass();

private:
    std::mutex lock_;
    std::function<Clock::time_point()> clock_;
    Clock::time_point last_;
};

class ModuleSessionViewModel : public QObject {
    Q_OBJECT
public:
    enum class PhaseKind { failed, idle, scanning, results, empty, cleaning, finished };
    struct Phase {
        PhaseKind kind = PhaseKind::idle;
        std::string message; // the text of a failure
        friend bool operator==(const Phase&, const Phase&) = default;
    };
    using PostScanWarning = std::function<std::optional<std::string>()>;

    ModuleSessionViewModel(std::string title, DeleteIntent intent, ScanProvider scanProvider, SessionServices services,
                           QObject* parent = nullptr);
    ~ModuleSessionViewModel() override;

    // Set by the owner right after construction. `postScanWarning` is asked on a worker thread
    // after a scan; `beforeClean` runs on the clean's worker thread first.
    void setPostScanWarning(PostScanWarning warning) { postScanWarning_ = std::move(warning); }
    void setBeforeClean(BeforeCleanStep step) { beforeClean_ = std::move(step); }
    // Duplicates and similar pictures: every group keeps one copy. The copy a scanner leaves
    // unselected (else the first) is the group's kept copy; no group can have every copy
    // selected; a clean re-checks the copies it leaves against the scan (Cleaning side).
    void setKeepsOneCopy(bool on) { keepsOneCopy_ = on; }
    bool keepsOneCopy() const { return keepsOneCopy_; }

    const ScanProvider& scanProvider() const { return scanProvider_; }
    const PostScanWarning& postScanWarning() const { return postScanWarning_; }
    const std::string& title() const { return title_; }
    DeleteIntent intent() const { return intent_; }
    const Phase& phase() const { return phase_; }
    double progress() const { return progress_; }
    std::int64_t progressBytes() const { return progressBytes_; }
    const std::string& statusMessage() const { return statusMessage_; }
    const std::vector<ScanResultGroup>& groups() const { return groups_; }
    const std::optional<CleaningReport>& lastReport() const { return lastReport_; }
    bool permissionIssue() const { return permissionIssue_; }
    const std::optional<std::string>& scanWarning() const { return scanWarning_; }
    // What the last undo did, item by item, when it did more or less than put everything back
    // now (items already back at their place, gone from the Trash, or left in it); kept until
    // the alert is dismissed.
    const std::optional<UndoResult>& undoOutcome() const { return undoOutcome_; }
    // The items of that undo still in the Trash.
    const std::vector<RestorableItem>& undoFailedItems() const;
    // True while undoOutcome() is set; setting false drops it, true does nothing.
    bool undoFailedAlert() const { return undoOutcome_.has_value(); }
    void setUndoFailedAlert(bool shown);
    bool isCleaning() const { return isCleaning_; }
    bool isUndoing() const { return isUndoing_; }

    // Scan side.
    void start();  // a new scan, replacing a running one; nothing while a clean runs
    void cancel(); // stops the scan: idle without groups, else results
    void reset();  // back to idle, results and report dropped

    // Selection, ignore and totals. Unknown ids change nothing; nothing changes while a clean runs.
    void toggleItem(const std::string& groupID, const Uuid& itemID);
    void setGroup(const std::string& groupID, bool selected);
    void ignore(const std::string& groupID, const Uuid& itemID);
    static bool groupSelectionState(const ScanResultGroup& group);
    // How a group card's box shows its group: all selected, some (mixed), or none. A group that
    // keeps one copy is never all selected: with some copies selected its box is mixed.
    enum class GroupCheck { none, mixed, all };
    GroupCheck groupCheck(const ScanResultGroup& group) const;
    // The value a click on the group's box hands to setGroup: off when nothing more can be
    // ticked (every item; every copy but one in a group that keeps one), on otherwise.
    bool groupToggleValue(const ScanResultGroup& group) const;
    // The copy a group keeps, when the session keeps one.
    std::optional<Uuid> keptItem(const std::string& groupID) const;
    std::vector<CleanableItem> selectedItems() const;
    bool selectedRequiresHelper() const;
    std::int64_t selectedSize() const;
    std::int64_t selectedCount() const;
    std::int64_t totalReclaimable() const;
    std::int64_t totalItemCount() const;
    // The selected items that a clean removes for good: all of them under the permanent
    // intent; under the Trash intent those that need administrator rights or already lie in a
    // Trash folder.
    std::vector<CleanableItem> selectedPermanentItems() const;
    // Whether the clean button must ask first: the permanent intent, or any item of
    // selectedPermanentItems().
    bool cleanNeedsConfirmation() const;

    // Cleaning side: the run itself is the domain's CleaningRun.
    void clean();
    void undo();
    void revealUndoFailuresInTrash();

signals:
    void phaseChanged();
    // progress, progressBytes and statusMessage, announced together.
    void progressChanged();
    // The groups changed shape (new results, items removed).
    void groupsChanged();
    // Only selection flags changed.
    void selectionChanged();
    void reportChanged();
    // permissionIssue or scanWarning.
    void warningChanged();
    void undoFailedItemsChanged();

private:
    struct ScanOutcome;

    ProgressCallback makeHandler(std::uint64_t run);
    void applyProgress(std::uint64_t run, const ScanProgress& report);
    void finishScan(ScanOutcome outcome);
    void finishClean(CleaningRun::Outcome outcome);
    void finishUndo(const CleaningReport& tried, const UndoResult& result);
    void dropStaleUndo();
    void setPhase(Phase phase);
    ScanResultGroup* findGroup(const std::string& groupID);

    std::string title_;
    DeleteIntent intent_;
    ScanProvider scanProvider_;
    SessionServices services_;
    std::shared_ptr<const CleaningRun> cleaning_;
    PostScanWarning postScanWarning_;
    BeforeCleanStep beforeClean_;
    std::shared_ptr<ProgressThrottle> throttle_;

    Phase phase_;
    double progress_ = 0;
    std::int64_t progressBytes_ = 0;
    std::string statusMessage_;
    std::vector<ScanResultGroup> groups_;
    std::optional<CleaningReport> lastReport_;
    bool permissionIssue_ = false;
    std::optional<std::string> scanWarning_;
    std::optional<UndoResult> undoOutcome_;
    bool isCleaning_ = false;
    bool isUndoing_ = false;
    std::optional<Uuid> lastHistoryID_;
    bool keepsOneCopy_ = false;
    KeptCopies kept_;
    std::unordered_map<Uuid, ItemIdentity> identities_; // the copies as the scan saw them

    // Each scan and clean is one run; progress of any other run than the current is dropped.
    std::uint64_t run_ = 0;
    BackgroundTicket scanTicket_;
};

} // namespace ovra
