#pragma once
// State and operations of the maintenance page: the user-level tasks run one by one or as a
// series, the administrator tasks run through the privileged daemon (one of them confirmed
// first), and the daemon's registration. Every call into a service runs off the GUI thread;
// results come back on it. GUI thread only.
#include "common/Expected.h"
#include "infrastructure/system/HelperProxy.h"
#include "infrastructure/system/UserMaintenanceTask.h"
#include "shared/MaintenanceTask.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ovra {

class MaintenanceRunner;
class OvraEnvironment;

// What the page needs of the runner and the daemon's client. Every function may block; the
// view model calls them on a worker.
struct MaintenanceServices {
    std::function<Expected<void>(UserMaintenanceTask)> runUser;
    std::function<bool(UserMaintenanceTask)> userTaskAvailable;
    std::function<HelperProxy::Status()> helperStatus;
    std::function<Expected<void>()> installHelper; // fails with the reason
    std::function<void()> openApproval;
    std::function<Expected<std::optional<std::string>>(MaintenanceTask)> runRoot; // the daemon's output

    // Over the environment's runner and helper client (an absent client reads as unavailable).
    static MaintenanceServices of(const std::shared_ptr<OvraEnvironment>& env);
};

class MaintenanceViewModel : public QObject {
    Q_OBJECT
public:
    // A task's last run: done, or why not (a text key or an already localized text).
    using Result = Expected<void>;

    explicit MaintenanceViewModel(MaintenanceServices services, QObject* parent = nullptr);
    ~MaintenanceViewModel() override;

    const std::map<std::string, Result>& userResults() const { return userResults_; }
    const std::map<std::string, Result>& rootResults() const { return rootResults_; }
    const std::optional<std::string>& running() const { return running_; }
    HelperProxy::Status status() const { return status_; }
    const std::optional<MaintenanceTask>& confirmTask() const { return confirmTask_; }
    const std::optional<std::string>& installError() const { return installError_; }
    bool batchRunning() const { return batchRunning_; }
    const std::optional<int>& maintDone() const { return maintDone_; }
    bool installing() const { return installing_; }
    // Whether this system has the task's tool (read once when the page is made).
    bool isAvailable(UserMaintenanceTask task) const;

    static std::string userRunKey(UserMaintenanceTask task);
    static std::string rootRunKey(MaintenanceTask task);

    // Reads the daemon's registration (the page calls it each time it is shown).
    void appear();
    void runUser(UserMaintenanceTask task);
    void runAllUser();
    void runRoot(MaintenanceTask task);
    void performRoot(MaintenanceTask task);
    void cancelConfirmation();
    void installHelper();
    void openApproval();
    void dismissInstallError();
    void finishCompletion();

signals:
    void changed();

private:
    MaintenanceServices services_;
    std::map<std::string, Result> userResults_;
    std::map<std::string, Result> rootResults_;
    std::optional<std::string> running_;
    HelperProxy::Status status_ = HelperProxy::Status::notInstalled;
    std::optional<MaintenanceTask> confirmTask_;
    std::optional<std::string> installError_;
    bool batchRunning_ = false;
    std::optional<int> maintDone_;
    bool installing_ = false;
    // Counts the readings of the helper's status asked for: only the latest one asked is shown, so a
    // reading taken before an install cannot land after it and undo what the install found.
    unsigned statusAsked_ = 0;
    std::map<UserMaintenanceTask, bool> available_;
};

} // namespace ovra
