/*
 * Test doubles that replace the real safety check, disk, daemon, executor, history and notifier
 * with plain public containers. A test fills the input tables, such as denied or failing paths,
 * runs the code under test, then reads the recording vectors, which keep the calls in the order
 * they arrived. Paths are matched as exact strings, so a key must be spelled just as the caller
 * spells the path. The fakes share no state: a path trashed in the file system fake is not thereby
 * known to the identifier or the history. Of the code here, only the safety fake locks, around its
 * own bookkeeping.
 */
#pragma once
// Fakes of the domain ports for engine, coordinator and cleaning run tests.
#include "domain/CleaningExecutor.h"
#include "domain/CleaningHistory.h"
#include "domain/CleaningNotifier.h"
#include "domain/FileSystemService.h"
#include "domain/ItemIdentifier.h"
#include "domain/PrivilegedCleaningService.h"
#include "domain/SafetyEngine.h"
#include "domain/ScriptedCleaning.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ovra::test {

// Denies listed paths; `denyFromCall` lets a path pass the first n checks and fail later ones.
class FakeSafety : public SafetyEngine {
public:
    // Looked up before the other two tables, so its reason wins when a path is listed in several.
    std::map<std::string, std::string> denied;          // path -> reason (any intent)
    std::map<std::string, std::string> deniedPermanent; // path -> reason (permanent only)
    // The count is kept per path and covers both intents together. With 1, the first check passes
    // (call 0) and the second is denied (call 1); with 0 the path is denied from the start.
    std::map<std::string, int> denyFromCall;            // path -> first failing call (0-based)
    // Mutable because verify is const. Reading it takes no lock, so look at it once the threads
    // that call verify are done.
    mutable std::vector<std::pair<std::string, DeleteIntent>> calls;

    SafetyVerdict verify(const std::filesystem::path& url, DeleteIntent intent) const override {
        // One lock covers the counter and the log, so concurrent checks of a path get distinct
        // call numbers in the order in which they are logged.
        std::lock_guard lock(mutex_);
        const std::string p = url.string();
        // A new path starts at 0 and the old value is taken, which makes the number 0-based.
        // Denied checks are counted too.
        const int call = count_[p]++;
        calls.emplace_back(p, intent);
        if (auto it = denied.find(p); it != denied.end()) return SafetyVerdict::deny(it->second);
        if (intent == DeleteIntent::permanent)
            if (auto it = deniedPermanent.find(p); it != deniedPermanent.end()) return SafetyVerdict::deny(it->second);
        if (auto it = denyFromCall.find(p); it != denyFromCall.end() && call >= it->second) return SafetyVerdict::deny("changed");
        return SafetyVerdict::allow();
    }

private:
    mutable std::mutex mutex_;
    mutable std::map<std::string, int> count_;
};

// An in-memory disk: a set of existing paths, a Trash folder and scripted failures.
class FakeFileSystem : public FileSystemService {
public:
    std::set<std::string> existing;
    // failTrash and failRemove hold original paths, but failRestore holds places in the Trash.
    // inTrash is filled by the test alone; trash() does not add to it.
    std::set<std::string> failTrash, failRemove, failRestore, inTrash;
    std::vector<std::string> trashed, removed, restored;

    bool exists(const std::filesystem::path& url) override { return existing.count(url.string()) > 0; }
    std::vector<std::filesystem::path> contentsOfDirectory(const std::filesystem::path&) override { return {}; }
    std::int64_t allocatedSize(const std::filesystem::path&) override { return 0; }
    std::optional<FileEntry> entry(const std::filesystem::path&) override { return std::nullopt; }
    // The scripted failure comes first, so a refused path stays in `existing` and out of
    // `trashed`. A path that was never in `existing` is still trashed with success.
    Expected<std::filesystem::path> trash(const std::filesystem::path& url) override {
        if (failTrash.count(url.string())) return DomainError{"无法移到废纸篓"};
        existing.erase(url.string());
        trashed.push_back(url.string());
        // Only the file name survives: /a/x and /b/x both land at /trash/x, so tests that tell
        // trashed items apart need distinct names.
        return std::filesystem::path("/trash") / url.filename();
    }
    Expected<void> remove(const std::filesystem::path& url) override {
        if (failRemove.count(url.string())) return DomainError{"权限不足"};
        existing.erase(url.string());
        removed.push_back(url.string());
        return {};
    }
    // Failure is looked up by the place in the Trash, success is recorded under the original
    // place. Whether the item was ever trashed, or its old place is taken, is not checked.
    Expected<void> restore(const RestorableItem& item) override {
        if (failRestore.count(item.trashedURL.string())) return DomainError{"文件不存在"};
        restored.push_back(item.originalURL.string());
        existing.insert(item.originalURL.string());
        return {};
    }
    std::optional<VolumeCapacity> volumeCapacity(const std::filesystem::path&) override { return std::nullopt; }
    bool isInTrash(const std::filesystem::path& url) override { return inTrash.count(url.string()) > 0; }
    void deepEnumerate(const std::filesystem::path&, bool, const FileEntryVisitor&, std::stop_token) override {}
};

// The daemon: answers with scripted reports and records every call.
class FakePrivileged : public PrivilegedCleaningService {
public:
    std::function<PrivilegedRemovalReport(const std::vector<std::filesystem::path>&)> answer =
        [](const std::vector<std::filesystem::path>&) { return PrivilegedRemovalReport{}; };
    std::vector<std::vector<std::filesystem::path>> calls;

    PrivilegedRemovalReport removeProtected(const std::vector<std::filesystem::path>& urls) override {
        // Recorded before the answer runs, so a scripted answer can already count its own call.
        calls.push_back(urls);
        return answer(urls);
    }
};

// Removes every plan item but the listed failures; trashed items come back but for the listed
// ones, sorted by what became of them.
class FakeExecutor : public CleaningExecutor, public ScriptedCleaning {
public:
    // The same Trash folder as the one FakeFileSystem::trash builds its results from.
    FakeExecutor() : ScriptedCleaning("/trash") {}

    std::vector<CleaningPlan> plans;
    std::vector<CleaningReport> undone;

    CleaningReport execute(const CleaningPlan& plan, const ProgressCallback& progress) override {
        plans.push_back(plan);
        return clean(plan, progress);
    }
    UndoResult undo(const CleaningReport& report) override {
        undone.push_back(report);
        return sortUndo(report);
    }
};

// Keeps in memory every record it is given.
class FakeHistory : public CleaningHistory {
public:
    struct Entry {
        Uuid id;
        std::string module;
        std::int64_t bytes = 0, count = 0;
        std::vector<RestorableItem> restorable;
    };
    std::vector<Entry> entries;
    std::vector<Uuid> removed;
    std::vector<std::pair<Uuid, UndoResult>> narrowed;

    std::optional<Uuid> record(const std::string& module, std::int64_t bytes, std::int64_t count,
                               std::vector<RestorableItem> restorable) override {
        // Each record gets a fresh id and is stored, so this fake does not play a history that
        // fails to record.
        entries.push_back({Uuid::random(), module, bytes, count, std::move(restorable)});
        return entries.back().id;
    }
    // Only notes the id; the entry stays in `entries`, so check `removed` instead of the number of
    // entries.
    void remove(const Uuid& id) override { removed.push_back(id); }
    void narrow(const Uuid& id, const UndoResult& result) override { narrowed.emplace_back(id, result); }
};

// Answers with a table of identities; a path missing from it has nothing at its place.
class FakeIdentifier : public ItemIdentifier {
public:
    std::map<std::string, ItemIdentity> at;
    std::optional<ItemIdentity> identify(const std::filesystem::path& url) const override {
        const auto it = at.find(url.string());
        // Wrapping the value in an optional gives both branches of the conditional a common type.
        return it == at.end() ? std::nullopt : std::optional(it->second);
    }
};

class FakeNotifier : public CleaningNotifier {
public:
    std::vector<std::pair<std::string, std::int64_t>> done;
    int announced = 0;
    void cleaningDone(const std::string& reclaimed, std::int64_t count) override { done.emplace_back(reclaimed, count); }
    void didClean() override { ++announced; }
};

} // namespace ovra::test
