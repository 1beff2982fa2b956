/*
 * Takes a selection through deletion, history and notification, and later through its undo.
 * identities() reads what each scanned file is, keptGroups() pairs those readings with the copies
 * a session leaves behind, and clean() reads the same files again through keptCopyHolds() before
 * anything reaches the executor. The difference between the two readings is what protects the last
 * copy, so identities() has to run at scan time and not just before the clean. clean() then merges
 * the executor's reports into one, and history and notifier work from those merged totals.
 */
#include "domain/CleaningRun.h"

#include "domain/ByteCount.h"

#include <algorithm>
#include <unordered_set>

namespace ovra {

CleaningRun::CleaningRun(Ports ports) : ports_(std::move(ports)) {}

// An item that cannot be identified gets no entry, which keptGroups() turns into an empty identity
// and keptCopyHolds() then refuses to count. Without an identifier the map is empty, so no kept
// copy can hold later.
std::unordered_map<Uuid, ItemIdentity> CleaningRun::identities(const std::vector<ScanResultGroup>& groups) const {
    std::unordered_map<Uuid, ItemIdentity> out;
    if (!ports_.identifier) return out;
    for (const auto& group : groups)
        for (const auto& item : group.items)
            if (auto identity = ports_.identifier->identify(item.url)) out.emplace(item.id, *identity);
    return out;
}

std::vector<CleaningRun::KeptGroup> CleaningRun::keptGroups(const std::vector<ScanResultGroup>& groups,
                                                            const std::unordered_map<Uuid, ItemIdentity>& identities) {
    std::vector<KeptGroup> out;
    for (const auto& g : groups) {
        KeptGroup k;
        for (const auto& i : g.items) {
            if (i.isSelected) {
                k.selected.push_back(i.id);
            } else {
                const auto found = identities.find(i.id);
                k.kept.push_back({i.url, found == identities.end() ? std::nullopt : std::optional(found->second)});
            }
        }
        // A group with nothing selected loses nothing, so it needs no check. A group with
        // everything selected is still passed on with an empty kept list, which keptCopyHolds()
        // answers with false, so none of its items are removed.
        if (!k.selected.empty()) out.push_back(std::move(k));
    }
    return out;
}

// At least one copy left behind is still the file the scan compared: a plain file with the
// same device, inode and length.
bool CleaningRun::keptCopyHolds(const KeptGroup& group) const {
    if (!ports_.identifier) return false;
    return std::any_of(group.kept.begin(), group.kept.end(), [&](const KeptCopy& copy) {
        if (!copy.identity || !copy.identity->regular) return false;
        const auto now = ports_.identifier->identify(copy.url);
        // One matching copy is enough: with two kept copies, one since replaced and one unchanged,
        // the group may still be cleaned.
        return now && now->regular && *now == *copy.identity;
    });
}

CleaningReport CleaningRun::merge(const std::vector<CleaningReport>& reports) {
    CleaningReport merged;
    for (const auto& r : reports) {
        merged.removedCount += r.removedCount;
        merged.reclaimedBytes += r.reclaimedBytes;
        merged.failures.insert(merged.failures.end(), r.failures.begin(), r.failures.end());
        merged.restorable.insert(merged.restorable.end(), r.restorable.begin(), r.restorable.end());
    }
    return merged;
}

// The request is taken by value because the kept-copy filter erases from its item list.
CleaningRun::Outcome CleaningRun::clean(Request request, const ProgressCallback& progress) const {
    Outcome outcome;
    auto& items = request.items;
    // A group whose copies left behind are gone or changed since the scan is not touched:
    // removing the others could take the last copy.
    std::vector<CleaningFailure> skipped;
    // An item survives only when it belongs to a listed group and no group it belongs to is held.
    // Say group one selects items 1 and 2 and its kept copy holds, group two selects item 3 and
    // its copy changed, and item 4 is in no group: 1 and 2 go on, 3 and 4 become failures. A list
    // that is set but empty therefore holds back everything, while an absent one filters nothing.
    if (request.keptGroups) {
        std::unordered_set<Uuid> held;
        std::unordered_set<Uuid> grouped;
        for (const auto& group : *request.keptGroups) {
            grouped.insert(group.selected.begin(), group.selected.end());
            if (!keptCopyHolds(group)) held.insert(group.selected.begin(), group.selected.end());
        }
        std::erase_if(items, [&](const CleanableItem& i) {
            if (!held.count(i.id) && grouped.count(i.id)) return false;
            skipped.push_back({i.url, request.keptCopyChangedReason});
            return true;
        });
    }
    // Called after the filter, so the callback never sees a location that was held back; it also
    // runs when no items are left.
    if (request.beforeClean) {
        std::vector<std::filesystem::path> locations;
        for (const auto& i : items) locations.push_back(i.url);
        request.beforeClean(locations);
    }
    std::vector<CleanableItem> ordinary, administrator;
    for (const auto& i : items) {
        (i.requiresHelper ? administrator : ordinary).push_back(i);
        outcome.planned.push_back(i.id);
    }
    std::vector<CleaningReport> reports;
    if (ports_.executor) {
        if (!ordinary.empty()) reports.push_back(ports_.executor->execute({ordinary, request.intent}, progress));
        // Administrator items always go for good, through the privileged daemon.
        if (!administrator.empty())
            reports.push_back(ports_.executor->execute({administrator, DeleteIntent::permanent}, progress));
    }
    outcome.report = merge(reports);
    // Held-back items never reached the executor, so their failures are added here, after those of
    // both executor runs.
    outcome.report.failures.insert(outcome.report.failures.end(), skipped.begin(), skipped.end());
    const auto& r = outcome.report;
    if (ports_.history && CleaningHistory::keeps(r.reclaimedBytes, r.removedCount))
        outcome.historyID =
            ports_.history->record(request.module, r.reclaimedBytes, r.removedCount,
                                   request.intent == DeleteIntent::trash ? r.restorable : std::vector<RestorableItem>{});
    // The message with the freed size needs more than zero bytes, but didClean() is sent after
    // each run, even one that removed nothing.
    if (ports_.notifier) {
        if (r.reclaimedBytes > 0) ports_.notifier->cleaningDone(formattedBytes(r.reclaimedBytes), r.removedCount);
        ports_.notifier->didClean();
    }
    return outcome;
}

// The executor goes first because its result decides whether the history record is removed or
// narrowed.
UndoResult CleaningRun::undo(const CleaningReport& report, const std::optional<Uuid>& record) const {
    UndoResult result = ports_.executor ? ports_.executor->undo(report) : UndoResult{};
    if (record && ports_.history) {
        if (result.allSucceeded())
            ports_.history->remove(*record);
        else
            ports_.history->narrow(*record, result);
    }
    if (ports_.notifier) ports_.notifier->didClean();
    return result;
}

} // namespace ovra
