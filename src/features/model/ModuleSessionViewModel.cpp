/*
 * Takes one module through scan, selection, clean and undo, with the current stage held in the
 * phase. start() and clean() copy what they need into background work, and finishScan() and
 * finishClean() bring the outcome back into the session. Each scan or clean gets a new run number,
 * so late progress and results of a superseded scan are dropped. A clean leaves a report and a
 * history id, from which undo() works. While a clean runs, the calls that would start a scan or
 * change the groups or the selection return at once, so its items still match the list when it
 * ends.
 */
#include "features/model/ModuleSessionViewModel.h"

#include "common/OvraLog.h"
#include "design/locale/Localization.h"
#include "domain/ScanResult.h"
#include "features/model/AppEvents.h"

#include <algorithm>
#include <unordered_set>

namespace ovra {

namespace {

constexpr const char* kFullDiskAccessText = "部分位置无法读取，无法扫描。检查这些文件夹的权限后可发现更多可清理项。";
constexpr const char* kKeptCopyChangedText = "保留的副本已不在原处或已被改动，本组未删除";

} // namespace

// The first interval counts from construction, so a report that comes right away is held back.
// last_ is read from clock_, so clock_ has to be declared before it in the class.
ProgressThrottle::ProgressThrottle(std::function<Clock::time_point()> clock)
    : clock_(clock ? std::move(clock) : [] { return Clock::now(); }), last_(clock_()) {}

// Check and update happen under one lock, so of several threads reporting at once only one gets
// through. A refused report is dropped, not queued, and leaves last_ alone; a fast stream
// therefore still passes once per interval.
bool ProgressThrottle::pass() {
    std::lock_guard guard(lock_);
    const auto now = clock_();
    if (now - last_ <= interval) return false;
    last_ = now;
    return true;
}

// What the background work hands to finishScan(). When the error is set, the other fields keep
// their defaults and are not read. Access counts as granted unless a probe says otherwise.
struct ModuleSessionViewModel::ScanOutcome {
    std::optional<DomainError> error;
    std::vector<ScanResultGroup> groups;
    bool fullDiskAccess = true;
    std::optional<std::string> ownerWarning;
    std::unordered_map<Uuid, ItemIdentity> identities; // sessions that keep one copy only
};

// The cleaning run is shared and const, so background work can hold it and go on using it after
// the session is destroyed.
ModuleSessionViewModel::ModuleSessionViewModel(std::string title, DeleteIntent intent, ScanProvider scanProvider,
                                               SessionServices services, QObject* parent)
    : QObject(parent),
      title_(std::move(title)),
      intent_(intent),
      scanProvider_(std::move(scanProvider)),
      services_(std::move(services)),
      cleaning_(std::make_shared<const CleaningRun>(services_.cleaning)),
      throttle_(std::make_shared<ProgressThrottle>(services_.clock)) {
    // An undo elsewhere (the settings history, the home page) may have taken items of the last
    // report out of the Trash: offer undo only for what is still there.
    connect(&AppEvents::shared(), &AppEvents::didClean, this, &ModuleSessionViewModel::dropStaleUndo);
}

ModuleSessionViewModel::~ModuleSessionViewModel() {
    // Nothing holds the session any more: its scan is of no use. A clean goes on by itself.
    scanTicket_.cancel();
}

void ModuleSessionViewModel::setPhase(Phase phase) {
    if (phase_ == phase) return;
    phase_ = std::move(phase);
    emit phaseChanged();
}

// Returns a reference, so the case without an outcome needs a list that outlives the call. The
// reference into an outcome ends when the alert is dismissed.
const std::vector<RestorableItem>& ModuleSessionViewModel::undoFailedItems() const {
    static const std::vector<RestorableItem> none;
    return undoOutcome_ ? undoOutcome_->failed : none;
}

// Only hiding does anything: it drops the undo outcome, which also empties undoFailedItems().
// Showing the alert is left to finishUndo().
void ModuleSessionViewModel::setUndoFailedAlert(bool shown) {
    if (shown || !undoOutcome_) return;
    undoOutcome_.reset();
    emit undoFailedItemsChanged();
}

// ---- Scan side ----

ProgressCallback ModuleSessionViewModel::makeHandler(std::uint64_t run) {
    // Runs on the worker's thread. The throttle is shared and the session only guarded, because a
    // clean may go on reporting after the session is gone. The throttle is asked first, so refused
    // reports never reach the GUI thread's queue.
    return [throttle = throttle_, guard = QPointer<ModuleSessionViewModel>(this), run](const ScanProgress& report) {
        if (!throttle->pass()) return;
        postToGui(guard, [guard, run, report] { guard->applyProgress(run, report); });
    };
}

void ModuleSessionViewModel::applyProgress(std::uint64_t run, const ScanProgress& report) {
    if (run != run_) return; // a superseded scan or clean
    // A report without a fraction or a message leaves the last one on show; the byte count is
    // replaced every time.
    if (report.fraction) progress_ = *report.fraction;
    progressBytes_ = report.bytesFound;
    if (!report.message.empty()) statusMessage_ = report.message;
    emit progressChanged();
}

void ModuleSessionViewModel::start() {
    if (isCleaning_) return;
    scanTicket_.cancel();
    // Cancelling is only a request, and the old scan may still run to its end. The new number
    // makes its queued progress and its outcome count for nothing.
    const std::uint64_t run = ++run_;

    setPhase({PhaseKind::scanning, {}});
    progress_ = 0;
    progressBytes_ = 0;
    statusMessage_ = oLoc("正在扫描…");
    emit progressChanged();
    groups_.clear();
    emit groupsChanged();
    if (lastReport_) {
        lastReport_.reset();
        emit reportChanged();
    }
    if (permissionIssue_ || scanWarning_) {
        permissionIssue_ = false;
        scanWarning_.reset();
        emit warningChanged();
    }

    // The work captures copies and never the session itself, so it can run on while the session
    // changes or dies. The service callbacks are called on the background thread and must allow
    // that. A null cleaning run means no identities are needed.
    auto work = [provider = scanProvider_, handler = makeHandler(run), isIgnored = services_.isIgnored,
                 fullDiskAccess = services_.hasFullDiskAccess, warning = postScanWarning_,
                 cleaning = keepsOneCopy_ ? cleaning_ : nullptr](std::stop_token stop) -> ScanOutcome {
        ScanOutcome outcome;
        // A session without a provider finds nothing; it does not fail.
        auto results = provider ? provider(handler, stop) : Expected<std::vector<ScanResult>>(std::vector<ScanResult>{});
        if (!results) {
            outcome.error = results.error();
            return outcome;
        }
        std::vector<ScanResultGroup> groups;
        for (auto& result : results.value())
            for (auto& group : result.groups) groups.push_back(std::move(group));
        // Largest first by what the scanners found, before the ignore list shrinks the groups.
        std::vector<std::int64_t> totals;
        std::vector<std::size_t> order(groups.size());
        for (std::size_t i = 0; i < groups.size(); ++i) {
            order[i] = i;
            totals.push_back(groups[i].totalSize());
        }
        // Indexes are sorted instead of the groups, against totals taken once beforehand. Equal
        // totals keep the scanners' order: totals of 5, 9 and 5 give the order 1, 0, 2.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return totals[a] > totals[b]; });
        for (const std::size_t i : order) {
            auto& group = groups[i];
            if (isIgnored) std::erase_if(group.items, [&](const CleanableItem& item) { return isIgnored(item.url); });
            // A group that the ignore list emptied is dropped here, so groups_ holds no empty
            // group after a scan.
            if (!group.items.empty()) outcome.groups.push_back(std::move(group));
        }
        if (stop.stop_requested()) return outcome; // dropped by the helper
        // Each copy as found, so a clean can tell whether the copy it leaves is still this one.
        if (cleaning) outcome.identities = cleaning->identities(outcome.groups);
        outcome.fullDiskAccess = fullDiskAccess ? fullDiskAccess() : true;
        // The owner's warning is not asked for when nothing was found and access is missing:
        // finishScan() reports that case as a failure and shows no warning.
        if ((!outcome.groups.empty() || outcome.fullDiskAccess) && warning) outcome.ownerWarning = warning();
        return outcome;
    };
    scanTicket_ = runInBackground(this, std::move(work), [this, run](ScanOutcome outcome) {
        if (run == run_) finishScan(std::move(outcome));
    });
}

void ModuleSessionViewModel::finishScan(ScanOutcome outcome) {
    if (outcome.error) {
        // A cancellation that nobody asked for is a failure too: the scan will not finish.
        const std::string description = outcome.error->cancelled ? oLoc("扫描被意外中断") : outcome.error->localizedDescription;
        OvraLog::scan().error("扫描失败 [%{public}s]: %{public}s", {title_, description});
        setPhase({PhaseKind::failed, oLocF("扫描时出错：%@", description)});
        return;
    }
    groups_ = std::move(outcome.groups);
    kept_.clear();
    identities_ = std::move(outcome.identities);
    if (keepsOneCopy_)
        for (auto& group : groups_) kept_.assign(group);
    // Sent after the kept copies are assigned, so a listener that asks keptItem() gets the answer
    // for the new groups.
    emit groupsChanged();
    // Found items count even without full access; the missing access then becomes a note beside
    // them. Nothing found with access is a true empty result. Nothing found without access is a
    // failure, since the items may just have been unreadable.
    if (!groups_.empty()) {
        setPhase({PhaseKind::results, {}});
        std::vector<std::string> texts;
        if (outcome.ownerWarning) texts.push_back(*outcome.ownerWarning);
        if (!outcome.fullDiskAccess) texts.push_back(oLoc(kFullDiskAccessText));
        std::string joined;
        for (std::size_t i = 0; i < texts.size(); ++i) joined += (i ? "\n" : "") + texts[i];
        scanWarning_ = texts.empty() ? std::nullopt : std::optional<std::string>(joined);
        permissionIssue_ = !outcome.fullDiskAccess;
        emit warningChanged();
    } else if (outcome.fullDiskAccess) {
        scanWarning_ = outcome.ownerWarning;
        emit warningChanged();
        setPhase({PhaseKind::empty, {}});
    } else {
        permissionIssue_ = true;
        emit warningChanged();
        setPhase({PhaseKind::failed, oLoc(kFullDiskAccessText)});
    }
}

void ModuleSessionViewModel::cancel() {
    scanTicket_.cancel();
    // Only a scan loses its number here. A running clean keeps its own, so its progress goes on
    // arriving.
    if (phase_.kind == PhaseKind::scanning) ++run_; // late progress of the stopped scan is dropped
    if (isCleaning_) return;
    // start() has emptied the groups, so a cancelled scan goes back to idle; groups still listed
    // from a finished scan are shown again.
    setPhase({groups_.empty() ? PhaseKind::idle : PhaseKind::results, {}});
}

void ModuleSessionViewModel::reset() {
    if (isCleaning_) return;
    setPhase({PhaseKind::idle, {}});
    if (!groups_.empty()) {
        groups_.clear();
        kept_.clear();
        identities_.clear();
        emit groupsChanged();
    }
    if (lastReport_) {
        lastReport_.reset();
        emit reportChanged();
    }
    progress_ = 0;
    progressBytes_ = 0;
    emit progressChanged();
}

// ---- Selection, ignore and totals ----

ScanResultGroup* ModuleSessionViewModel::findGroup(const std::string& groupID) {
    // The result points into groups_ and holds only until that vector is changed.
    const auto it = std::find_if(groups_.begin(), groups_.end(), [&](const auto& g) { return g.id == groupID; });
    return it == groups_.end() ? nullptr : &*it;
}

void ModuleSessionViewModel::toggleItem(const std::string& groupID, const Uuid& itemID) {
    if (isCleaning_) return;
    auto* group = findGroup(groupID);
    if (!group) return;
    const auto it = std::find_if(group->items.begin(), group->items.end(), [&](const auto& i) { return i.id == itemID; });
    if (it == group->items.end()) return;
    // The last copy left unselected stays so: a group that keeps one never goes whole.
    if (keepsOneCopy_ && !KeptCopies::mayToggle(*group, *it)) return;
    it->isSelected = !it->isSelected;
    emit selectionChanged();
}

void ModuleSessionViewModel::setGroup(const std::string& groupID, bool selected) {
    if (isCleaning_) return;
    auto* group = findGroup(groupID);
    if (!group || group->items.empty()) return;
    if (keepsOneCopy_)
        kept_.select(*group, selected);
    else
        for (auto& item : group->items) item.isSelected = selected;
    emit selectionChanged();
}

std::optional<Uuid> ModuleSessionViewModel::keptItem(const std::string& groupID) const { return kept_.of(groupID); }

ModuleSessionViewModel::GroupCheck ModuleSessionViewModel::groupCheck(const ScanResultGroup& group) const {
    // With three items, none selected gives none, two give mixed and three give all. In a session
    // that keeps one copy the answer is never all, because one item of each group is meant to
    // stay.
    const auto selected =
        std::count_if(group.items.begin(), group.items.end(), [](const CleanableItem& i) { return i.isSelected; });
    if (selected == 0) return GroupCheck::none;
    // Some but not every item: the box says so, or a group whose card is closed would read as
    // one that a clean leaves alone.
    return !keepsOneCopy_ && selected == static_cast<std::ptrdiff_t>(group.items.size()) ? GroupCheck::all : GroupCheck::mixed;
}

// The value a click on the group's box should pass to setGroup(). A partly selected group is
// completed first: one of three selected gives true, three of three give false.
bool ModuleSessionViewModel::groupToggleValue(const ScanResultGroup& group) const {
    return keepsOneCopy_ ? KeptCopies::toggleValue(group) : !groupSelectionState(group);
}

void ModuleSessionViewModel::ignore(const std::string& groupID, const Uuid& itemID) {
    if (isCleaning_) return;
    auto* group = findGroup(groupID);
    if (!group) return;
    const auto it = std::find_if(group->items.begin(), group->items.end(), [&](const auto& i) { return i.id == itemID; });
    if (it == group->items.end()) return;
    // The location is passed on before the erase below, which leaves the iterator invalid.
    if (services_.addIgnored) services_.addIgnored(it->url);
    std::erase_if(group->items, [&](const CleanableItem& i) { return i.id == itemID; });
    if (group->items.empty()) {
        // The id is read before the group is erased, since the pointer refers to the element that
        // goes. Its distance from the start of the vector is the index to erase.
        kept_.forget(group->id);
        groups_.erase(groups_.begin() + (group - groups_.data()));
    } else if (keepsOneCopy_) {
        kept_.assign(*group); // the kept copy itself may have gone from the list
    }
    emit groupsChanged();
}

bool ModuleSessionViewModel::groupSelectionState(const ScanResultGroup& group) {
    // all_of is true for an empty range, so an empty group is ruled out first and does not read as
    // selected.
    return !group.items.empty() &&
           std::all_of(group.items.begin(), group.items.end(), [](const CleanableItem& i) { return i.isSelected; });
}

std::vector<CleanableItem> ModuleSessionViewModel::selectedItems() const {
    std::vector<CleanableItem> out;
    for (const auto& g : groups_)
        for (const auto& i : g.items)
            if (i.isSelected) out.push_back(i);
    return out;
}

bool ModuleSessionViewModel::selectedRequiresHelper() const {
    for (const auto& g : groups_)
        for (const auto& i : g.items)
            if (i.isSelected && i.requiresHelper) return true;
    return false;
}

std::int64_t ModuleSessionViewModel::selectedSize() const { return groupsSelectedSize(groups_); }

std::int64_t ModuleSessionViewModel::selectedCount() const {
    std::int64_t n = 0;
    for (const auto& g : groups_)
        for (const auto& i : g.items) n += i.isSelected ? 1 : 0;
    return n;
}

std::int64_t ModuleSessionViewModel::totalReclaimable() const { return groupsReclaimable(groups_); }

std::int64_t ModuleSessionViewModel::totalItemCount() const { return groupsItemCount(groups_); }

std::vector<CleanableItem> ModuleSessionViewModel::selectedPermanentItems() const {
    std::vector<CleanableItem> out;
    for (const auto& g : groups_)
        for (const auto& i : g.items) {
            if (!i.isSelected) continue;
            // Three things make a removal permanent: the intent of the session, the need for the
            // helper, or an item that already lies in the Trash. The Trash probe comes last, so it
            // is called only when the first two do not settle it.
            if (intent_ == DeleteIntent::permanent || i.requiresHelper || (services_.isInTrash && services_.isInTrash(i.url)))
                out.push_back(i);
        }
    return out;
}

bool ModuleSessionViewModel::cleanNeedsConfirmation() const {
    // A permanent session asks even with nothing selected; any other asks as soon as one selected
    // item would go for good.
    return intent_ == DeleteIntent::permanent || !selectedPermanentItems().empty();
}

// ---- Cleaning side ----

void ModuleSessionViewModel::clean() {
    if (isCleaning_) return;
    CleaningRun::Request request{.module = title_, .intent = intent_, .items = selectedItems()};
    // Tested before any state changes, so a clean with nothing selected leaves the phase, the run
    // number and a running scan alone.
    if (request.items.empty()) return;
    if (keepsOneCopy_) {
        // The identities noted by the scan travel with the request, so the run can compare the
        // copy each group leaves with the one that was found. If it differs, the group is not
        // deleted and the text below is given as the reason.
        request.keptGroups = CleaningRun::keptGroups(groups_, identities_);
        request.keptCopyChangedReason = oLoc(kKeptCopyChangedText);
    }
    request.beforeClean = beforeClean_;
    // A scan still under way is cancelled and outnumbered, so its outcome cannot replace the
    // groups while their items are being removed.
    scanTicket_.cancel();
    const std::uint64_t run = ++run_;
    // Set before the first signal, so a slot that answers it by calling start() or toggleItem() is
    // already turned away.
    isCleaning_ = true;
    setPhase({PhaseKind::cleaning, {}});
    progress_ = 0;
    statusMessage_ = oLoc("正在清理…");
    emit progressChanged();

    // Everything the run needs travels with it, so it finishes, records and announces itself
    // even when the session is gone by then.
    auto work = [cleaning = cleaning_, request = std::move(request), handler = makeHandler(run)](std::stop_token) mutable {
        // The request is moved out of the closure, which is why the lambda is mutable and may run
        // only once.
        return cleaning->clean(std::move(request), handler);
    };
    // The ticket is not stored, so neither cancel() nor the destructor stops a clean. No run
    // number is compared either: isCleaning_ keeps a second run from starting before this one is
    // finished.
    runInBackground(this, std::move(work), [this](CleaningRun::Outcome outcome) { finishClean(std::move(outcome)); });
}

void ModuleSessionViewModel::finishClean(CleaningRun::Outcome outcome) {
    lastReport_ = outcome.report;
    emit reportChanged();
    // What went: the planned items minus those that failed. Failed items stay, still selected.
    std::unordered_set<std::string> failed;
    for (const auto& f : outcome.report.failures) failed.insert(f.url.native());
    std::unordered_set<Uuid> gone;
    for (const auto& id : outcome.planned) gone.insert(id);
    bool changed = false;
    for (auto& g : groups_) {
        const auto before = g.items.size();
        // Planned items are known by id and failures by path, so both are checked. With A, B and C
        // planned and B failed, A and C leave the list and B stays; items that were not planned
        // stay as well.
        std::erase_if(g.items, [&](const CleanableItem& i) { return gone.count(i.id) && !failed.count(i.url.native()); });
        changed = changed || g.items.size() != before;
    }
    const auto groupCount = groups_.size();
    std::erase_if(groups_, [](const ScanResultGroup& g) { return g.items.empty(); });
    if (changed || groups_.size() != groupCount) emit groupsChanged();
    // The history id and the cleaning flag are settled before the phase is announced, so a
    // listener can call undo() or start() straight away.
    lastHistoryID_ = outcome.historyID;
    isCleaning_ = false;
    setPhase({PhaseKind::finished, {}});
}

void ModuleSessionViewModel::undo() {
    if (!lastReport_ || lastReport_->restorable.empty() || isUndoing_) return;
    isUndoing_ = true;
    // A copy goes to the work and to finishUndo(), because start() may clear lastReport_ while the
    // undo is still running.
    const CleaningReport tried = *lastReport_;
    auto work = [cleaning = cleaning_, tried, historyID = lastHistoryID_](std::stop_token) {
        return cleaning->undo(tried, historyID);
    };
    runInBackground(this, std::move(work), [this, tried](UndoResult result) { finishUndo(tried, result); });
}

void ModuleSessionViewModel::finishUndo(const CleaningReport& tried, const UndoResult& result) {
    isUndoing_ = false;
    // Anything but "everything put back now" is told item by item.
    const bool told = !result.failed.empty() || !result.alreadyBack.empty() || !result.gone.empty();
    if (result.failed.empty()) {
        // Nothing is left in the Trash to try again.
        lastHistoryID_.reset();
        lastReport_.reset();
        emit reportChanged();
        if (told) {
            undoOutcome_ = result;
            emit undoFailedItemsChanged();
        }
        // The restored items are back on disk, and a new scan is what brings them into the list
        // again.
        start();
        return;
    }
    // Only the failed items stay restorable: of five tried with two failed, the report keeps those
    // two. The history id is kept too, so another undo() continues with the same record.
    CleaningReport narrowed = tried;
    std::erase_if(narrowed.restorable, [&](const RestorableItem& r) {
        return std::find(result.failed.begin(), result.failed.end(), r) == result.failed.end();
    });
    lastReport_ = std::move(narrowed);
    emit reportChanged();
    undoOutcome_ = result;
    emit undoFailedItemsChanged();
}

void ModuleSessionViewModel::dropStaleUndo() {
    // Skipped during an undo, since finishUndo() settles the report itself and items are leaving
    // the Trash just then. Without the existence probe nothing can be judged stale.
    if (!lastReport_ || lastReport_->restorable.empty() || isUndoing_ || !services_.exists) return;
    const auto before = lastReport_->restorable.size();
    std::erase_if(lastReport_->restorable, [&](const RestorableItem& r) { return !services_.exists(r.trashedURL); });
    if (lastReport_->restorable.size() != before) emit reportChanged();
}

void ModuleSessionViewModel::revealUndoFailuresInTrash() {
    if (!services_.reveal) return;
    for (const auto& item : undoFailedItems()) services_.reveal(item.trashedURL);
}

} // namespace ovra
