#include "features/apps/UninstallerModel.h"

#include "design/locale/Localization.h"
#include "domain/CleaningEngine.h"
#include "features/model/AppEvents.h"
#include "infrastructure/BackgroundCall.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "infrastructure/system/SystemApps.h"
#include "infrastructure/system/UninstallerService.h"

#include <algorithm>

namespace ovra {

UninstallerServices UninstallerServices::live(const std::shared_ptr<OvraEnvironment>& env) {
    UninstallerServices s;
    s.listApps = [uninstaller = env->uninstaller()] { return uninstaller->listApps(); };
    s.measure = [uninstaller = env->uninstaller()](const InstalledApp& app) { return uninstaller->appSize(app); };
    s.targets = [uninstaller = env->uninstaller()](const InstalledApp& app) { return uninstaller->uninstallTargets(app); };
    s.removalAdvice = [apps = env->systemApps(), remover = env->systemAppRemover()](const InstalledApp& app) {
        return !app.isSystem() || remover->canRemove(app) ? std::nullopt : std::optional<std::string>(apps->manualRemoval(app));
    };
    s.removeSystemApp = [remover = env->systemAppRemover()](const InstalledApp& app) { return remover->remove(app); };
    s.execute = [engine = env->cleaningEngine()](const CleaningPlan& plan) { return engine->execute(plan); };
    s.record = [history = env->history()](const std::string& module, std::int64_t bytes, std::int64_t count,
                                          std::vector<RestorableItem> restorable) {
        return history->record(module, bytes, count, std::move(restorable));
    };
    // The guard is taken here, on the GUI thread; the announcer lives as long as the process.
    s.postDidClean = [events = QPointer<AppEvents>(&AppEvents::shared())] {
        postToGui(events, [events] { events->postDidClean(); });
    };
    return s;
}

UninstallerModel::UninstallerModel(UninstallerServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

void UninstallerModel::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    emit queryChanged();
}

bool UninstallerModel::nameMatches(const std::string& name, const QString& query) {
    return query.isEmpty() || QString::fromStdString(name).contains(query, Qt::CaseInsensitive);
}

std::vector<InstalledApp> UninstallerModel::filteredApps() const {
    if (query_.isEmpty()) return apps_;
    std::vector<InstalledApp> out;
    for (const auto& a : apps_)
        if (nameMatches(a.name, query_) || (!a.untranslatedName.empty() && nameMatches(a.untranslatedName, query_)))
            out.push_back(a); // "chromium" finds the app shown as "Chromium 网页浏览器"
    return out;
}

bool UninstallerModel::allTargetsSelected() const {
    return !targets_.empty() &&
           std::all_of(targets_.begin(), targets_.end(), [](const CleanableItem& t) { return t.isSelected; });
}

std::int64_t UninstallerModel::selectedSize() const {
    std::int64_t total = 0;
    for (const auto& t : targets_)
        if (t.isSelected) total += t.size;
    return total;
}

std::int64_t UninstallerModel::selectedCount() const {
    return std::count_if(targets_.begin(), targets_.end(), [](const CleanableItem& t) { return t.isSelected; });
}

bool UninstallerModel::appItemSelected() const {
    if (!selected_ || selected_->isSystem()) return false;
    return std::any_of(targets_.begin(), targets_.end(),
                       [&](const CleanableItem& t) { return t.isSelected && t.url == selected_->url; });
}

std::int64_t UninstallerModel::selectedRelatedCount() const { return selectedCount() - (appItemSelected() ? 1 : 0); }

bool UninstallerModel::removedByService(const InstalledApp& app) const {
    return app.isSystem() && unfinished_ && unfinished_->id == app.id;
}

bool UninstallerModel::asksService() const { return selected_ && selected_->isSystem() && !removedByService(*selected_); }

bool UninstallerModel::canUninstall() const {
    if (working_ || !targetsMatchSelection()) return false;
    return asksService() ? !removalAdvice_ : selectedCount() > 0;
}

std::string UninstallerModel::displayName() const { return selected_ ? selected_->name : oLoc("应用"); }

void UninstallerModel::setLoading(bool loading) {
    if (loading_ == loading) return;
    loading_ = loading;
    emit stateChanged();
}

void UninstallerModel::load() {
    const std::uint64_t run = ++loadRun_;
    setLoading(true);
    auto list = [services = services_](std::stop_token) {
        return services.listApps ? services.listApps() : std::vector<InstalledApp>{};
    };
    runInBackground(this, std::move(list), [this, run](std::vector<InstalledApp> apps) {
        if (run != loadRun_) return; // a newer load is on its way
        const bool listed =
            unfinished_ && std::any_of(apps.begin(), apps.end(), [&](const InstalledApp& a) { return a.id == unfinished_->id; });
        // A system app its service removed that is listed again was installed again: its
        // service removes it again first.
        if (listed && unfinished_->isSystem()) unfinished_.reset();
        if (unfinished_ && !listed) apps.push_back(*unfinished_);
        apps_ = apps;
        emit appsChanged();
        setLoading(false);
        // Measured one after another, then ordered largest first; equal sizes keep name order.
        auto measure = [services = services_, apps = std::move(apps)](std::stop_token) mutable {
            for (auto& a : apps) a.size = services.measure ? services.measure(a) : 0;
            std::stable_sort(apps.begin(), apps.end(),
                             [](const InstalledApp& a, const InstalledApp& b) { return a.size > b.size; });
            return apps;
        };
        runInBackground(this, std::move(measure), [this, run](std::vector<InstalledApp> sized) {
            if (run != loadRun_) return;
            apps_ = std::move(sized);
            emit appsChanged();
        });
    });
}

void UninstallerModel::select(const InstalledApp& app) {
    selected_ = app;
    lastFreed_.reset();
    lastFailure_.reset();
    lastRefused_.clear();
    emit selectedChanged();
    emit stateChanged();
    lookUp(app);
}

void UninstallerModel::lookUp(const InstalledApp& app) {
    const std::uint64_t run = ++lookupRun_;
    struct Lookup {
        std::vector<CleanableItem> targets;
        std::optional<std::string> advice;
    };
    auto lookup = [services = services_, app, asks = app.isSystem() && !removedByService(app)](std::stop_token) {
        Lookup found{services.targets ? services.targets(app) : std::vector<CleanableItem>{}, std::nullopt};
        if (asks && services.removalAdvice) found.advice = services.removalAdvice(app);
        return found;
    };
    runInBackground(this, std::move(lookup), [this, run, id = app.id](Lookup found) {
        // Only the answer for the app shown now: an earlier pick's lookup may finish later.
        if (run != lookupRun_ || !selected_ || selected_->id != id) return;
        targets_ = std::move(found.targets);
        targetsOf_ = id;
        if (targets_.empty() && unfinished_ && unfinished_->id == id) unfinished_.reset(); // nothing of it is left
        removalAdvice_ = std::move(found.advice);
        emit targetsChanged();
        emit stateChanged();
    });
}

void UninstallerModel::toggle(const Uuid& id) {
    const auto it = std::find_if(targets_.begin(), targets_.end(), [&](const CleanableItem& t) { return t.id == id; });
    if (it == targets_.end()) return;
    it->isSelected = !it->isSelected;
    emit checksChanged();
}

void UninstallerModel::toggleAllTargets(bool on) {
    if (targets_.empty()) return;
    for (auto& t : targets_) t.isSelected = on;
    emit checksChanged();
}

void UninstallerModel::uninstall() {
    if (!canUninstall()) return;
    std::vector<CleanableItem> items;
    for (const auto& t : targets_)
        if (t.isSelected) items.push_back(t);
    working_ = true;
    lastFailure_.reset();
    lastRefused_.clear();
    emit stateChanged();

    struct Outcome {
        CleaningReport report;
        std::optional<std::string> failure;
    };
    // Everything the removal needs travels with it: it records and announces itself even when
    // the page has gone by then.
    auto work = [services = services_, app = *selected_, items = std::move(items), asks = asksService(),
                 module = oLocF("卸载 · %@", displayName())](std::stop_token) -> Outcome {
        std::int64_t removedApps = 0;
        // Once its service has removed it, only what is left of the app goes.
        if (asks) {
            // The app first: while it is still installed, its data stays where it is.
            const auto removed =
                services.removeSystemApp ? services.removeSystemApp(app) : Expected<void>(DomainError{oLoc("没有 PackageKit")});
            if (!removed) return {{}, removed.error().localizedDescription};
            removedApps = 1;
        }
        CleaningReport report;
        if (!items.empty() && services.execute) report = services.execute(CleaningPlan{items, DeleteIntent::trash});
        // The app removed by its service counts as removed; what went to the Trash the history
        // offers back like a clean.
        report.removedCount += removedApps;
        if (services.record) services.record(module, report.reclaimedBytes, report.removedCount, report.restorable);
        if (services.postDidClean) services.postDidClean();
        return {std::move(report), std::nullopt};
    };
    runInBackground(this, std::move(work), [this, app = *selected_](Outcome outcome) {
        working_ = false;
        if (outcome.failure) {
            // The app is still installed and its items are where they were: it stays shown.
            lastFailure_ = std::move(outcome.failure);
            emit stateChanged();
            return;
        }
        const CleaningReport& report = outcome.report;
        if (!report.failures.empty()) {
            // Part of it is still there: the app stays, with what is left and why.
            lastRefused_ = report.failures;
            unfinished_ = app;
            if (selected_ && selected_->id == app.id) {
                emit stateChanged();
                lookUp(app);
            }
            load();
            return;
        }
        if (unfinished_ && unfinished_->id == app.id) unfinished_.reset();
        lastFreed_ = report.reclaimedBytes;
        lastRemovedCount_ = report.removedCount;
        selected_.reset();
        removalAdvice_.reset();
        targets_.clear();
        targetsOf_.clear();
        ++lookupRun_; // a lookup still on its way belongs to a selection that is gone
        emit stateChanged();
        emit selectedChanged();
        emit targetsChanged();
        load();
    });
}

} // namespace ovra
