#pragma once
// The scripted part of a fake cleaning engine, shared by the domain and the session fakes.
#include "domain/CleaningExecutor.h"

#include <filesystem>
#include <set>
#include <string>
#include <utility>

namespace ovra::test {

// A clean removes every item of the plan but the failing ones, puts a trashed item in
// `trashFolder` under its own name, and reports progress after each item. An undo sorts each
// restorable item by its original path: back elsewhere, gone from the Trash, not restorable,
// or restored.
struct ScriptedCleaning {
    explicit ScriptedCleaning(std::filesystem::path folder) : trashFolder(std::move(folder)) {}

    std::filesystem::path trashFolder;
    std::set<std::string> failing;                          // paths a clean cannot remove
    std::set<std::string> notRestorable, alreadyBack, gone; // by original path, for undo

    std::filesystem::path trashed(const std::filesystem::path& p) const { return trashFolder / p.filename(); }

    CleaningReport clean(const CleaningPlan& plan, const ProgressCallback& progress) const {
        CleaningReport r;
        for (std::size_t i = 0; i < plan.items.size(); ++i) {
            const auto& item = plan.items[i];
            if (failing.count(item.url.string())) {
                r.failures.push_back({item.url, "denied"});
                continue;
            }
            r.removedCount += 1;
            r.reclaimedBytes += item.size;
            if (plan.intent == DeleteIntent::trash) r.restorable.push_back({item.url, trashed(item.url)});
            if (progress) progress({double(i + 1) / double(plan.items.size()), item.displayName, r.reclaimedBytes});
        }
        return r;
    }

    UndoResult sortUndo(const CleaningReport& report) const {
        UndoResult u;
        for (const auto& r : report.restorable) {
            const auto p = r.originalURL.string();
            if (alreadyBack.count(p))
                u.alreadyBack.push_back(r);
            else if (gone.count(p))
                u.gone.push_back(r);
            else if (notRestorable.count(p))
                u.failed.push_back(r);
            else
                u.restored += 1;
        }
        return u;
    }
};

} // namespace ovra::test
