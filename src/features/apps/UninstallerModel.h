#pragma once
// The state behind the uninstaller page: the installed apps with their measured sizes, a search
// text, the picked app with its related files (each with its own check), and the removal of the
// checked ones to the Trash through the cleaning engine.
//
// GUI thread only. Listing, measuring, the lookup of an app's files and the removal run off the
// GUI thread; their results come back to a model that still exists. A lookup or a list that a
// newer one has replaced is dropped when it arrives, so the files shown (and removed) always
// belong to the app shown. A removal always finishes, records itself in the history and
// announces itself, whether or not the page is still there.
//
// A system app is removed by the service that owns it (which asks the user's consent); only
// after it succeeded do the checked items go to the Trash. A failed or declined removal moves
// nothing and says so. Items the Trash refused stay with the app, which stays shown and listed
// with what is left of it, saying which did not go and why.
#include "common/Expected.h"
#include "common/Uuid.h"
#include "domain/CleanableItem.h"
#include "domain/CleaningPlan.h"
#include "domain/CleaningReport.h"
#include "infrastructure/system/InstalledApp.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class OvraEnvironment;

// What the model needs of the rest of the app, as plain calls so a test can hand in fakes.
struct UninstallerServices {
    // Worker thread: the installed apps in name order, every size 0.
    std::function<std::vector<InstalledApp>()> listApps;
    // Worker thread: the disk space one app takes.
    std::function<std::int64_t(const InstalledApp&)> measure;
    // Worker thread: the app's own item first, then what it left behind, each with its default check.
    std::function<std::vector<CleanableItem>(const InstalledApp&)> targets;
    // Worker thread: nothing when the app can be removed from here (always for the user's own
    // apps), else the text saying how it can be removed instead.
    std::function<std::optional<std::string>(const InstalledApp&)> removalAdvice;
    // Worker thread: removes a system app through its service; fails with the service's words.
    std::function<Expected<void>(const InstalledApp&)> removeSystemApp;
    // Worker thread: carries out one plan.
    std::function<CleaningReport(const CleaningPlan&)> execute;
    // Worker thread: the cleaning history (stores nothing when nothing was removed).
    std::function<std::optional<Uuid>(const std::string& module, std::int64_t reclaimedBytes, std::int64_t removedCount,
                                      std::vector<RestorableItem> restorable)>
        record;
    // Any thread: announces `ovraDidClean` on the GUI thread.
    std::function<void()> postDidClean;

    // Every call wired to the environment's services and the app-wide announcer. GUI thread.
    static UninstallerServices live(const std::shared_ptr<OvraEnvironment>& env);
};

class UninstallerModel : public QObject {
    Q_OBJECT
public:
    explicit UninstallerModel(UninstallerServices services, QObject* parent = nullptr);

    const std::vector<InstalledApp>& apps() const { return apps_; }
    const std::optional<InstalledApp>& selected() const { return selected_; }
    const std::vector<CleanableItem>& targets() const { return targets_; }
    bool loading() const { return loading_; }
    bool working() const { return working_; }
    // Bytes freed by the last removal; none until one finished, cleared by the next selection.
    const std::optional<std::int64_t>& lastFreed() const { return lastFreed_; }
    std::int64_t lastRemovedCount() const { return lastRemovedCount_; }
    // Why the last removal of the app shown did not happen; cleared by the next selection.
    const std::optional<std::string>& lastFailure() const { return lastFailure_; }
    // The items of the app shown that its last removal could not move, each with the reason;
    // cleared by the next selection.
    const std::vector<CleaningFailure>& lastRefused() const { return lastRefused_; }
    // For the app shown, once its items are there: how it can be removed when not from here.
    const std::optional<std::string>& removalAdvice() const { return removalAdvice_; }
    const QString& query() const { return query_; }
    void setQuery(const QString& query);

    // The apps whose name contains the query (case-insensitive), in list order; all for an empty query.
    std::vector<InstalledApp> filteredApps() const;
    static bool nameMatches(const std::string& name, const QString& query);
    // False without targets; otherwise whether every target is checked.
    bool allTargetsSelected() const;
    std::int64_t selectedSize() const;
    std::int64_t selectedCount() const;
    // Whether the checked targets include the app's own item (its AppImage, folder or entry).
    bool appItemSelected() const;
    // The checked targets other than the app's own item.
    std::int64_t selectedRelatedCount() const;
    // The name the history record and the confirmation use: the picked app's, else "应用".
    std::string displayName() const;

    // Reads the apps, publishes them in name order, then measures them and publishes them largest first.
    void load();
    // Shows the app and looks up its files (the previous app's stay until they arrive).
    void select(const InstalledApp& app);
    void toggle(const Uuid& id);
    void toggleAllTargets(bool on);
    // Whether the targets shown are those of the app shown (false while a new pick's lookup runs).
    bool targetsMatchSelection() const { return selected_ && targetsOf_ == selected_->id; }
    // Whether uninstall() of the app shown asks its service first: a system app that its
    // service has not removed yet in this session.
    bool asksService() const;
    // Whether uninstall() would act: the items of the app shown are there, nothing runs, and a
    // user's app (or what is left of a system app its service removed) has a checked item, a
    // system app a service that removes it.
    bool canUninstall() const;
    // Moves the checked targets to the Trash, a system app's after its service removed it.
    // Nothing happens unless canUninstall().
    void uninstall();

signals:
    void appsChanged();
    void selectedChanged();
    void targetsChanged(); // a new list of targets
    void checksChanged();  // only check states changed
    void stateChanged();   // loading, working, lastFreed, lastRemovedCount or lastFailure
    void queryChanged();

private:
    void setLoading(bool loading);
    // A system app that its service removed, some of its items left behind.
    bool removedByService(const InstalledApp& app) const;
    // Looks up the targets of the app shown again, keeping what is said about it.
    void lookUp(const InstalledApp& app);

    UninstallerServices services_;
    std::vector<InstalledApp> apps_;
    std::optional<InstalledApp> selected_;
    std::vector<CleanableItem> targets_;
    std::string targetsOf_; // the id of the app whose targets these are
    bool loading_ = false;
    bool working_ = false;
    std::optional<std::int64_t> lastFreed_;
    std::int64_t lastRemovedCount_ = 0;
    std::optional<std::string> lastFailure_;
    std::vector<CleaningFailure> lastRefused_;
    // An app whose removal left some of it behind: listed, even where nothing the list reads
    // names it any more, until nothing of it is left or it is removed whole. A system app here
    // has been removed by its service: a retry moves only what is left.
    std::optional<InstalledApp> unfinished_;
    std::optional<std::string> removalAdvice_;
    QString query_;
    // Every load and every lookup is one generation; results of an older one are dropped.
    std::uint64_t loadRun_ = 0;
    std::uint64_t lookupRun_ = 0;
};

} // namespace ovra
