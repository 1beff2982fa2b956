#pragma once
// The state behind the shredder page: the files and folders chosen for shredding, and one shred
// at a time. Every listed file, and every file inside a listed folder, is overwritten with
// random bytes and deleted; the run is written to the cleaning history and announced app-wide;
// the page is left with a completion summary (everything went) or with the items that did not
// go and a result text.
//
// GUI thread only. The shred runs off the GUI thread, one item after another, reporting before
// each item; it can be stopped between items (and between overwrite passes). A run always
// finishes its history record and announcement, whether or not the page is still there. A row
// removed while a run goes is left alone if the run has not reached it yet; listed again
// before the run reaches it, it is shredded after all.
#include "common/Uuid.h"
#include "domain/RestorableItem.h"
#include "domain/ScanProgress.h"
#include "infrastructure/system/ShredderService.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace ovra {

class OvraEnvironment;

// What the model needs of the rest of the app, as plain calls so a test can hand in fakes.
struct ShredderServices {
    // Worker thread: shreds the items in order (overwrite three times, then delete).
    std::function<ShredderService::Result(const std::vector<std::filesystem::path>& items, std::stop_token stop)> shred;
    // Worker thread: the cleaning history (stores nothing when nothing was removed).
    std::function<std::optional<Uuid>(const std::string& module, std::int64_t reclaimedBytes, std::int64_t removedCount,
                                      std::vector<RestorableItem> restorable)>
        record;
    // Any thread: announces `ovraDidClean` on the GUI thread.
    std::function<void()> postDidClean;
    // GUI thread: the system's open panel; the chosen items in order, nothing when cancelled.
    std::function<std::vector<std::filesystem::path>()> pickFiles;
    // GUI thread: the size of one listed item; a folder, a link or an unreadable item counts 0.
    std::function<std::int64_t(const std::filesystem::path&)> itemSize;

    static ShredderServices live(const std::shared_ptr<OvraEnvironment>& env);
    static std::int64_t fileSize(const std::filesystem::path& path);
};

class ShredderModel : public QObject {
    Q_OBJECT
public:
    struct Completion {
        std::int64_t freed = 0;
        std::int64_t count = 0;
        friend bool operator==(const Completion&, const Completion&) = default;
    };

    explicit ShredderModel(ShredderServices services, QObject* parent = nullptr);

    const std::vector<std::filesystem::path>& files() const { return files_; }
    // Adds an absolute location unless the item is listed already (trailing slashes do not
    // make another item).
    // Returns whether it was added.
    bool add(const std::filesystem::path& path);
    // Takes every entry equal to `path` off the list.
    void remove(const std::filesystem::path& path);

    bool working() const { return working_; }
    bool cancelling() const { return cancelling_; }
    const std::optional<std::string>& resultText() const { return resultText_; }
    const std::optional<Completion>& completion() const { return completion_; }
    // The running shred: share of the items begun, and the name of the item at work.
    double progress() const { return progress_; }
    const std::string& currentItem() const { return currentItem_; }
    std::int64_t itemsStarted() const { return itemsStarted_; }
    std::int64_t runSize() const { return runSize_; }

    // The summed size of the listed items (folders count 0), read anew on every call.
    std::int64_t totalSize() const;

    void pickFiles();
    void clear();
    // Starts a shred of the whole list; nothing with an empty list or while one runs.
    void shred();
    // Asks the running shred to stop; the items it did not reach stay listed.
    void cancel();

    // The location as it is listed: absolute, with one trailing slash when it was given with
    // any (it then names a folder only); empty when not usable.
    static std::filesystem::path listed(const std::filesystem::path& path);

signals:
    void filesChanged();
    void stateChanged(); // working, cancelling, resultText, completion
    void progressChanged();

private:
    struct Exclusions;
    struct Outcome;
    void finish(Outcome outcome);
    // The listed entry that names the same item as `path` (trailing slashes aside).
    std::vector<std::filesystem::path>::iterator find(const std::filesystem::path& path);

    ShredderServices services_;
    std::vector<std::filesystem::path> files_;
    bool working_ = false;
    bool cancelling_ = false;
    std::optional<std::string> resultText_;
    std::optional<Completion> completion_;
    double progress_ = 0;
    std::string currentItem_;
    std::int64_t itemsStarted_ = 0;
    std::int64_t runSize_ = 0;
    std::uint64_t run_ = 0;
    std::stop_source stop_{std::nostopstate};
    std::shared_ptr<Exclusions> excluded_;
};

} // namespace ovra
