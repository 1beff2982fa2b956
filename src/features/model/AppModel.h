#pragma once
// The one app-wide model: the settings the interface shows, the start-up switches, the live
// monitor figures of the background tick and one cleaning-session setup per module. Lives on
// the GUI thread; every field is read and written there. Each field announces its change
// through its signal after the new value is stored.
//
// The monitor figures are the live monitor's (LiveMonitor), which the model holds at the
// tray's interval while its timer runs; on each tick it adds the tray's own figures (peaks,
// session totals), records the history point and evaluates the alert rules.
#include "design/locale/OLang.h"
#include "design/motion/OMotion.h"
#include "design/tokens/AppAppearance.h"
#include "domain/DeleteIntent.h"
#include "domain/ModuleID.h"
#include "domain/VolumeCapacity.h"
#include "infrastructure/monitoring/AlertEvaluator.h"
#include "infrastructure/monitoring/AlertRule.h"
#include "infrastructure/monitoring/LiveMonitor.h"
#include "infrastructure/monitoring/MetricsLease.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ovra {

class FailureBox;
class ModuleSessionViewModel;
class Notifier;
class OvraEnvironment;
struct SessionServices;

class AppModel : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    // The busiest processes the tray lists.
    static constexpr std::size_t trayProcessCount = 4;
    static constexpr double defaultInterval = 2.0;
    static constexpr const char* intervalKey = "ovra.mb.interval";
    static constexpr const char* themeKey = "ovra.themeID";
    static constexpr const char* fdaDismissedKey = "ovra.fdaDismissed";
    static constexpr const char* onboardedKey = "ovra.onboarded";
    // Completing the onboarding hides the overlay along this spring.
    static constexpr OAnimation onboardingExitSpring = OAnimation::spring(0.45, 0.85);

    struct Dependencies {
        QStringList arguments; // the process arguments (switches)
        // Given: a live monitor of the model's own over these sources and lanes; empty: the
        // environment's monitor, which the pages share.
        std::shared_ptr<MonitorSources> monitor;
        LiveMonitor::Lane runDetail;
        LiveMonitor::Lane runSample;
        std::function<Clock::time_point()> clock;         // empty: the steady clock
        std::function<double()> wallClock;                // seconds since 1970; empty: the system clock
        std::function<bool()> fullDiskAccess;             // empty: the environment's permission probe
        std::function<void()> openFullDiskAccessSettings; // empty: the environment's permissions
        // What the cleaning sessions are built over; empty: the live services of the
        // environment (the permission probe above included).
        std::function<SessionServices()> sessionServices;
    };

    // The process-wide model over the live environment and the application's arguments;
    // made on first use.
    static AppModel& shared();

    explicit AppModel(std::shared_ptr<OvraEnvironment> env, Dependencies deps = {}, QObject* parent = nullptr);
    ~AppModel() override;

    const std::shared_ptr<OvraEnvironment>& env() const { return env_; }

    // Settings and interface state.
    const std::optional<ModuleID>& selection() const { return selection_; }
    void setSelection(std::optional<ModuleID> id);
    bool hasFullDiskAccess() const { return hasFullDiskAccess_; }
    void setHasFullDiskAccess(bool granted);
    bool permissionBannerDismissed() const { return permissionBannerDismissed_; }
    void setPermissionBannerDismissed(bool dismissed);
    AppAppearance appearance() const { return appearance_; }
    void setAppearance(AppAppearance appearance);
    const std::string& themeID() const { return themeID_; }
    void setThemeID(const std::string& id);
    OLang language() const { return language_; }
    void setLanguage(OLang lang);
    bool showOnboarding() const { return showOnboarding_; }
    void setShowOnboarding(bool show);
    const std::vector<AlertRule>& alertRules() const { return alertRules_; }
    void setAlertRules(std::vector<AlertRule> rules);

    // Live monitor figures (the monitor's, plus the tray's own).
    LiveMonitor& monitor() const { return *monitor_; }
    const std::optional<SystemSnapshot>& liveSnapshot() const { return monitor_->snapshot(); }
    const std::optional<VolumeCapacity>& capacity() const { return monitor_->capacity(); }
    const std::optional<MachineInfo>& machineInfo() const { return monitor_->machineInfo(); }
    const std::vector<double>& cpuHistory() const { return monitor_->cpuHistory(); }
    const std::vector<double>& memHistory() const { return monitor_->memHistory(); }
    const std::vector<double>& gpuHistory() const { return monitor_->gpuHistory(); }
    const std::vector<double>& netDownHistory() const { return monitor_->netDownHistory(); }
    const std::vector<double>& netUpHistory() const { return monitor_->netUpHistory(); }
    const std::vector<double>& diskReadHistory() const { return monitor_->diskReadHistory(); }
    const std::vector<double>& diskWriteHistory() const { return monitor_->diskWriteHistory(); }
    // The busiest processes: read only while a view that lists them holds a watch (see
    // LiveMonitor::watchProcesses); the tray's share of the monitor's lists.
    const std::vector<ProcessUsage>& topByCPU() const { return topByCPU_; }
    const std::vector<ProcessUsage>& topByMemory() const { return topByMemory_; }
    [[nodiscard]] MetricsLease watchProcesses() { return monitor_->watchProcesses(); }
    std::optional<double> cpuFreqP() const { return monitor_->cpuFreqP(); }
    std::optional<double> cpuFreqE() const { return monitor_->cpuFreqE(); }
    double netDownPeak() const { return netDownPeak_; }
    double netUpPeak() const { return netUpPeak_; }
    std::int64_t sessionDownBytes() const { return sessionDownBytes_; }
    std::int64_t sessionUpBytes() const { return sessionUpBytes_; }
    // With the rates of the latest tick (LiveMonitor::interfaces).
    const std::vector<NetworkInterfaceInfo>& networkInterfaces() const { return monitor_->interfaces(); }
    const std::vector<TempReading>& sensorTemps() const { return monitor_->detail().temperatures; }
    const std::vector<FanInfo>& fans() const { return monitor_->detail().fans; }
    const std::vector<StorageHealth>& storageVolumes() const { return monitor_->detail().storage; }
    const std::optional<GPUInfo>& gpuInfo() const { return monitor_->detail().gpu; }

    // Fixed figures shown in place of the machine's, for renders of the panels with sample
    // data; a field left empty keeps what the tick read. Announced like a tick and a detail
    // refresh.
    struct FigureSample {
        std::optional<std::vector<double>> cpuHistory, memHistory, gpuHistory, netDownHistory, netUpHistory;
        std::optional<double> cpuFreqP, cpuFreqE, netDownPeak, netUpPeak;
        std::optional<std::int64_t> sessionDownBytes, sessionUpBytes;
        std::optional<std::vector<NetworkInterfaceInfo>> networkInterfaces;
    };
    void showFigures(const FigureSample& sample);

    // Operations the interface calls.
    void refreshPermissions();
    // Stores the language and the banner's state as start-up restored them ("system" and false
    // when nothing was stored); once, after the first frame.
    void storeRestoredSettings();
    void completeOnboarding();
    // The options a second start of the app handed over ("--onboarding", "--open=",
    // "--appearance=", "--lang="), followed as a start follows them.
    void followOptions(const QStringList& options);
    // Stores the interval (seconds) and restarts the timer when it runs.
    void applyRefreshInterval(double seconds);
    void openFullDiskAccessSettings();
    void saveAlertRules();

    // The monitor: holds it at the stored interval (a lease; a changed interval takes a new
    // one); runs one tick now (skipped while the previous tick's sample is still on its way).
    void startMetricsTimer();
    void refreshMetrics();
    bool isSampling() const { return monitor_->isSampling(); }
    // The interval the timer uses for a stored value: finite values from 0.5 to 60 s, else 2 s.
    static double effectiveInterval(double stored);
    // The monitor's timer while the model holds it; none before.
    const QTimer* metricsTimer() const { return lease_ ? &monitor_->timer() : nullptr; }
    std::int64_t detailTick() const { return monitor_->tickCount(); }

    // Cleaning sessions: one per module, kept for the life of the model. A later call for the
    // same module returns the first session whatever its intent and title.
    std::shared_ptr<ModuleSessionViewModel> moduleSession(const ModuleID& id, DeleteIntent intent, const std::string& title);
    std::shared_ptr<ModuleSessionViewModel> smartScanSession();
    // The services a cleaning session runs on; for the sessions a page owns itself.
    SessionServices makeSessionServices();

signals:
    void selectionChanged();
    void hasFullDiskAccessChanged();
    void permissionBannerDismissedChanged();
    void appearanceChanged();
    void themeIDChanged();
    void languageChanged();
    void showOnboardingChanged();
    void alertRulesChanged();
    // The tick wrote a new snapshot (before the histories of the same tick).
    void liveSnapshotChanged();
    // A tick finished writing its figures.
    void metricsChanged();
    // A detail refresh published its readings.
    void detailChanged();
    // The process lists took a reading made apart from the ticks (a first watch began).
    void processesChanged();

private:
    // Takes the tray's share of the monitor's process lists.
    void takeProcesses();
    void startUp(const QStringList& arguments);
    // "--onboarding", "--open=" and "--appearance=": the first of each counts, and a page opened
    // by name hides the welcome.
    void applySwitches(const QStringList& arguments);
    void publishTick();

    std::shared_ptr<OvraEnvironment> env_;
    std::unique_ptr<LiveMonitor> ownMonitor_; // over the sources handed in
    LiveMonitor* monitor_ = nullptr;          // the environment's or the own one
    MetricsLease lease_;
    double leaseSeconds_ = 0;
    std::function<Clock::time_point()> clock_;
    std::function<double()> wallClock_;
    std::function<bool()> fullDiskAccess_;
    std::function<void()> openFullDiskAccessSettings_;
    AlertEvaluator alertEvaluator_;

    std::optional<ModuleID> selection_ = ModuleID::smartScan;
    bool hasFullDiskAccess_ = false;
    bool permissionBannerDismissed_ = false;
    AppAppearance appearance_ = AppAppearance::system;
    std::string themeID_ = "aurora";
    OLang language_ = OLang::system;
    bool showOnboarding_ = false;
    std::vector<AlertRule> alertRules_;

    std::vector<ProcessUsage> topByCPU_, topByMemory_;
    double netDownPeak_ = 0;
    double netUpPeak_ = 0;
    std::int64_t sessionDownBytes_ = 0;
    std::int64_t sessionUpBytes_ = 0;

    std::optional<Clock::time_point> lastMetricsAt_;
    std::int64_t historyFlushCounter_ = 0;

    std::function<SessionServices()> sessionServices_;
    std::shared_ptr<Notifier> notifier_;
    std::unordered_map<ModuleID, std::shared_ptr<ModuleSessionViewModel>> moduleSessions_;
    std::shared_ptr<ModuleSessionViewModel> smartScanVM_;
    std::shared_ptr<FailureBox> smartScanFailures_;
};

} // namespace ovra
