/*
 * Holds the state of the maintenance page and runs its tasks in the background. A run sets its
 * state and emits changed(), hands a copy of the service function to a worker, and stores the
 * result back on the GUI thread with another changed(). A root task that needs confirmation waits
 * in confirmTask_ until performRoot() or cancelConfirmation() clears it. Status readings and
 * installations share the counter statusAsked_, which decides whose answer may be stored.
 */
#include "features/system/MaintenanceViewModel.h"

#include "design/locale/Localization.h"
#include "infrastructure/BackgroundCall.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/system/HelperProxy.h"
#include "infrastructure/system/MaintenanceRunner.h"

namespace ovra {

// The lambdas capture the runner and the helper, not the environment. Without an environment every
// function is still set: runs and the installation return an error, tasks read as not available,
// the status is unavailable and openApproval does nothing.
MaintenanceServices MaintenanceServices::of(const std::shared_ptr<OvraEnvironment>& env) {
    MaintenanceServices s;
    const auto runner = env ? env->maintenanceRunner() : nullptr;
    const auto helper = env ? env->helper() : nullptr;
    s.runUser = [runner](UserMaintenanceTask task) -> Expected<void> {
        if (!runner) return DomainError{"此系统上没有对应的工具"};
        return runner->runNow(task);
    };
    s.userTaskAvailable = [runner](UserMaintenanceTask task) { return runner && runner->isAvailable(task); };
    s.helperStatus = [helper] { return helper ? helper->status() : HelperProxy::Status::unavailable; };
    s.installHelper = [helper]() -> Expected<void> {
        if (!helper) return DomainError{oLoc("助手接口不可用")};
        return helper->install();
    };
    s.openApproval = [helper] {
        if (helper) helper->openLoginItemsSettings();
    };
    s.runRoot = [helper](MaintenanceTask task) -> Expected<std::optional<std::string>> {
        if (!helper) return DomainError{"助手接口不可用"};
        return helper->runMaintenance(task);
    };
    return s;
}

MaintenanceViewModel::MaintenanceViewModel(MaintenanceServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // Asked once, directly in the constructor, so the page can enable its buttons at its first
    // refresh. Without a userTaskAvailable function each task counts as available.
    for (const auto task : UserMaintenanceTasks::allCases())
        available_[task] = !services_.userTaskAvailable || services_.userTaskAvailable(task);
}

MaintenanceViewModel::~MaintenanceViewModel() = default;

bool MaintenanceViewModel::isAvailable(UserMaintenanceTask task) const {
    const auto it = available_.find(task);
    // A task without an entry counts as available.
    return it == available_.end() || it->second;
}

// The prefixes "u-" and "r-" keep user and root tasks apart in the single running_ value, even if
// two raw values were equal.
std::string MaintenanceViewModel::userRunKey(UserMaintenanceTask task) {
    return "u-" + std::string(UserMaintenanceTasks::rawValue(task));
}

std::string MaintenanceViewModel::rootRunKey(MaintenanceTask task) { return "r-" + std::string(task.rawValue()); }

void MaintenanceViewModel::appear() {
    if (!services_.helperStatus) return;
    // The registration is asked of systemd over D-Bus: never on the GUI thread.
    runInBackground(
        this, [status = services_.helperStatus](std::stop_token) { return status(); },
        [this, asked = ++statusAsked_](HelperProxy::Status s) {
            // The number is taken when the reading is requested and compared when it arrives. If a
            // reading gets 1 and an installation then gets 2, the reading finds 2 here and is
            // dropped.
            if (asked != statusAsked_) return;
            status_ = s;
            emit changed();
        });
}

void MaintenanceViewModel::runUser(UserMaintenanceTask task) {
    running_ = userRunKey(task);
    emit changed();
    // The worker gets copies of the function and the task, so it does not touch the view model's
    // members.
    runInBackground(
        this, [run = services_.runUser, task](std::stop_token) { return run(task); },
        [this, task](Result result) {
            // Replaces the result of an earlier run, which stays visible until this moment.
            userResults_[std::string(UserMaintenanceTasks::rawValue(task))] = std::move(result);
            running_.reset();
            emit changed();
        });
}

void MaintenanceViewModel::runAllUser() {
    if (batchRunning_) return;
    batchRunning_ = true;
    emit changed();
    // One worker runs the whole series in order; each result is handed over as it comes.
    const QPointer<MaintenanceViewModel> guard(this);
    // The lambda below captures the list by copy, so the worker iterates over its own.
    const auto& tasks = UserMaintenanceTasks::allCases();
    runInBackground(
        this,
        [run = services_.runUser, tasks, guard](std::stop_token) {
            for (const auto task : tasks) {
                Result result = run(task);
                // userResults_ is changed only on the GUI thread, so each result is posted there.
                // A failed task does not stop the series.
                postToGui(guard, [guard, task, result = std::move(result)] {
                    guard->userResults_[std::string(UserMaintenanceTasks::rawValue(task))] = result;
                    emit guard->changed();
                });
            }
            // The length of the series, including tasks that failed.
            return static_cast<int>(tasks.size());
        },
        [this](int count) {
            // Both values change before the one signal, so the page goes from the spinner to the
            // completion panel in a single refresh.
            batchRunning_ = false;
            maintDone_ = count;
            emit changed();
        });
}

// A task that needs confirmation is only stored here; the page then asks and calls performRoot()
// itself.
void MaintenanceViewModel::runRoot(MaintenanceTask task) {
    if (task.needsConfirmation()) {
        confirmTask_ = task;
        emit changed();
        return;
    }
    performRoot(task);
}

void MaintenanceViewModel::performRoot(MaintenanceTask task) {
    // Cleared before changed(), so that the refresh closes the confirmation dialog as the run
    // begins.
    confirmTask_.reset();
    running_ = rootRunKey(task);
    emit changed();
    runInBackground(
        this, [run = services_.runRoot, task](std::stop_token) { return run(task); },
        [this, task](const Expected<std::optional<std::string>>& reply) {
            // Success reads "完成" whatever the daemon printed; a failure without a reason reads
            // "执行失败".
            Result result;
            if (!reply) {
                const std::string& reason = reply.error().localizedDescription;
                result = DomainError{reason.empty() ? std::string("执行失败") : reason};
            }
            rootResults_[std::string(task.rawValue())] = std::move(result);
            running_.reset();
            emit changed();
        });
}

void MaintenanceViewModel::cancelConfirmation() {
    // The page calls this whenever its dialog finishes, also after a confirmation; with nothing
    // waiting there is no change to announce.
    if (!confirmTask_) return;
    confirmTask_.reset();
    emit changed();
}

void MaintenanceViewModel::installHelper() {
    if (installing_) return;
    installing_ = true;
    emit changed();
    // The administrator password is asked by the system's agent while this waits.
    runInBackground(
        this,
        [install = services_.installHelper, status = services_.helperStatus](std::stop_token) -> Expected<HelperProxy::Status> {
            // A failed installation returns its reason at once; the status is read only after a
            // successful one, on the same worker.
            if (auto installed = install(); !installed) return installed.error();
            return status();
        },
        [this, asked = ++statusAsked_](const Expected<HelperProxy::Status>& outcome) {
            installing_ = false;
            if (!outcome) {
                installError_ = oLocF("安装助手失败：%@", outcome.error().localizedDescription);
                emit changed();
                return;
            }
            // If the page was shown again during the installation, appear() has taken a higher
            // number and its reading decides instead.
            if (asked == statusAsked_) status_ = *outcome;
            emit changed();
            // Looks at status_ rather than the outcome, so an installation overtaken by a newer
            // request goes by what is stored at that moment.
            if (status_ == HelperProxy::Status::requiresApproval) openApproval();
        });
}

void MaintenanceViewModel::openApproval() {
    if (services_.openApproval) services_.openApproval();
}

void MaintenanceViewModel::dismissInstallError() {
    if (!installError_) return;
    installError_.reset();
    emit changed();
}

void MaintenanceViewModel::finishCompletion() {
    // With the count gone, the page's refresh returns to the list and drops the completion panel.
    maintDone_.reset();
    emit changed();
}

} // namespace ovra
