#include "features/files/ShredderModel.h"

#include "common/Paths.h"
#include "design/locale/Localization.h"
#include "features/kit/FileChooser.h"
#include "features/model/AppEvents.h"
#include "infrastructure/BackgroundCall.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "infrastructure/system/ShredderService.h"

#include <QApplication>
#include <QStandardPaths>

#include <algorithm>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace ovra {

namespace fs = std::filesystem;

// The rows taken off the list during the current run; the run skips those it has not begun.
struct ShredderModel::Exclusions {
    std::mutex lock;
    std::set<std::string> paths;
    void add(const fs::path& p) {
        std::lock_guard g(lock);
        paths.insert(p.native());
    }
    void erase(const fs::path& p) {
        std::lock_guard g(lock);
        paths.erase(p.native());
    }
    bool has(const fs::path& p) {
        std::lock_guard g(lock);
        return paths.count(p.native()) != 0;
    }
};

struct ShredderModel::Outcome {
    ShredderService::Result result;
    std::vector<fs::path> items;      // what the run was given
    std::vector<fs::path> notReached; // not begun: stopped before them
};

std::int64_t ShredderServices::fileSize(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return st.st_size;
}

ShredderServices ShredderServices::live(const std::shared_ptr<OvraEnvironment>& env) {
    ShredderServices s;
    s.shred = [service = env->shredderService()](const std::vector<fs::path>& items, std::stop_token stop) {
        return service->shred(items, {}, std::move(stop));
    };
    s.record = [history = env->history()](const std::string& module, std::int64_t bytes, std::int64_t count,
                                          std::vector<RestorableItem> restorable) {
        return history->record(module, bytes, count, std::move(restorable));
    };
    // The guard is taken here, on the GUI thread; the announcer lives as long as the process.
    s.postDidClean = [events = QPointer<AppEvents>(&AppEvents::shared())] {
        postToGui(events, [events] { events->postDidClean(); });
    };
    s.pickFiles = [] {
        std::vector<fs::path> out;
        const auto documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
        return FileChooser::filesAndFolders(QApplication::activeWindow(), QString::fromStdString(oLoc("添加文件")), documents);
    };
    s.itemSize = &ShredderServices::fileSize;
    return s;
}

ShredderModel::ShredderModel(ShredderServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), excluded_(std::make_shared<Exclusions>()) {}

namespace {

// The location without its trailing slashes: what decides whether two entries are one item.
std::string_view itemText(const fs::path& path) {
    std::string_view text = path.native();
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    return text;
}

} // namespace

fs::path ShredderModel::listed(const fs::path& path) {
    std::string text = path.native();
    // Several trailing slashes say no more than one; one says "a folder" and is kept, so the
    // shred refuses a file listed as a folder.
    const bool folder = text.size() > 1 && text.back() == '/';
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos) return {};
    if (folder && text != "/") text += '/';
    return fs::path(text);
}

std::vector<fs::path>::iterator ShredderModel::find(const fs::path& path) {
    return std::find_if(files_.begin(), files_.end(), [&](const fs::path& f) { return itemText(f) == itemText(path); });
}

bool ShredderModel::add(const fs::path& path) {
    const fs::path p = listed(path);
    if (p.empty()) return false;
    if (find(p) != files_.end()) return false;
    files_.push_back(p);
    // Listed again during a run: the run shreds it when it gets there after all.
    excluded_->erase(p);
    emit filesChanged();
    return true;
}

void ShredderModel::remove(const fs::path& path) {
    const fs::path p = listed(path);
    const auto it = p.empty() ? files_.end() : find(p);
    if (it == files_.end()) return;
    if (working_) excluded_->add(*it);
    files_.erase(it);
    emit filesChanged();
}

std::int64_t ShredderModel::totalSize() const {
    std::int64_t total = 0;
    for (const auto& f : files_) total += services_.itemSize ? services_.itemSize(f) : ShredderServices::fileSize(f);
    return total;
}

void ShredderModel::pickFiles() {
    if (!services_.pickFiles) return;
    bool changed = false;
    for (const auto& p : services_.pickFiles()) {
        const fs::path l = listed(p);
        if (l.empty() || find(l) != files_.end()) continue;
        files_.push_back(l);
        excluded_->erase(l);
        changed = true;
    }
    if (changed) emit filesChanged();
}

void ShredderModel::clear() {
    files_.clear();
    resultText_.reset();
    completion_.reset();
    emit filesChanged();
    emit stateChanged();
}

void ShredderModel::cancel() {
    if (!working_ || cancelling_) return;
    cancelling_ = true;
    stop_.request_stop();
    emit stateChanged();
}

void ShredderModel::shred() {
    if (files_.empty() || working_) return;
    working_ = true;
    cancelling_ = false;
    resultText_.reset();
    completion_.reset();
    const std::uint64_t run = ++run_;
    progress_ = 0;
    currentItem_.clear();
    itemsStarted_ = 0;
    runSize_ = static_cast<std::int64_t>(files_.size());
    stop_ = std::stop_source();
    excluded_ = std::make_shared<Exclusions>();
    emit stateChanged();
    emit progressChanged();

    // Everything the run needs travels with it: it records and announces itself even when the
    // page has gone by then. The run's own stop source is not the background call's: a stopped
    // run still reports what it did.
    auto work = [services = services_, items = files_, stop = stop_.get_token(), excluded = excluded_,
                 guard = QPointer<ShredderModel>(this), run](std::stop_token) {
        Outcome outcome;
        outcome.items = items;
        const auto count = static_cast<double>(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (stop.stop_requested()) {
                outcome.notReached.insert(outcome.notReached.end(), items.begin() + static_cast<std::ptrdiff_t>(i), items.end());
                break;
            }
            if (excluded->has(items[i])) continue;
            postToGui(guard, [guard, run, fraction = i / count, name = lastComponent(items[i]), started = i + 1] {
                if (guard->run_ != run) return;
                guard->progress_ = fraction;
                guard->currentItem_ = name;
                guard->itemsStarted_ = static_cast<std::int64_t>(started);
                emit guard->progressChanged();
            });
            const auto one = services.shred ? services.shred({items[i]}, stop) : ShredderService::Result{0, {items[i]}, 0};
            outcome.result.shredded += one.shredded;
            outcome.result.freedBytes += one.freedBytes;
            // A stop between items leaves the item neither shredded nor failed: not reached.
            if (one.shredded == 0 && one.failed.empty()) outcome.notReached.push_back(items[i]);
            outcome.result.failed.insert(outcome.result.failed.end(), one.failed.begin(), one.failed.end());
        }
        // Shredded items cannot be put back: the record offers no undo.
        if (services.record) services.record("文件粉碎", outcome.result.freedBytes, outcome.result.shredded, {});
        if (services.postDidClean) services.postDidClean();
        return outcome;
    };
    runInBackground(this, std::move(work), [this](Outcome outcome) { finish(std::move(outcome)); });
}

void ShredderModel::finish(Outcome outcome) {
    const auto& r = outcome.result;
    working_ = false;
    cancelling_ = false;
    ++run_;
    // Left listed: what failed and what the run did not reach (unless taken off the list
    // meanwhile), and what was added while it ran.
    std::vector<fs::path> next;
    for (const auto& p : r.failed)
        if (!excluded_->has(p)) next.push_back(p);
    for (const auto& p : outcome.notReached)
        if (!excluded_->has(p) && std::find(next.begin(), next.end(), p) == next.end()) next.push_back(p);
    for (const auto& p : files_)
        if (std::find(outcome.items.begin(), outcome.items.end(), p) == outcome.items.end() &&
            std::find(next.begin(), next.end(), p) == next.end())
            next.push_back(p);
    files_ = std::move(next);
    if (r.failed.empty() && outcome.notReached.empty()) {
        completion_ = Completion{r.freedBytes, r.shredded};
        resultText_.reset();
    } else if (!r.failed.empty()) {
        resultText_ =
            oLocF("已粉碎 %d 项；%d 项失败（可能受保护或无权限）。", r.shredded, static_cast<std::int64_t>(r.failed.size()));
    }
    emit filesChanged();
    emit stateChanged();
    emit progressChanged();
}

} // namespace ovra
