#pragma once
// The one app-wide model: the settings the interface shows, the start-up switches, the live
// monitor figures of the background tick and one cleaning-session setup per module. Lives on
// the GUI thread; every field is read and written there. Each field announces its change
// through its signal after the new value is stored.
//
// The monitor tick: the timer fires on the GUI thread, which hands the reading of the machine
// (the snapshot, the home volume, the busiest processes) to the sampling lane and publishes
// what comes back; the GUI thread itself never reads the system. At most one sample is on its
// way: a tick that comes while one is being taken or waits to be published is skipped.
#include "design/AppAppearance.h"
#include "design/OMotion.h"
#include "design/core/OLang.h"
#include "domain/DeleteIntent.h"
#include "domain/ModuleID.h"
#include "domain/VolumeCapacity.h"
#include "features/model/MonitorSources.h"
#include "infrastructure/monitoring/AlertEvaluator.h"
#include "infrastructure/monitoring/AlertRule.h"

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
    // Runs one detail job off the GUI thread.
    using DetailRunner = std::function<void(std::function<void()> job)>;

    // What one tick reads of the machine.
    struct TickSample {
        SystemSnapshot snapshot;
        std::optional<VolumeCapacity> capacity;
        std::optional<MachineInfo> machineInfo; // read until the model has it
        TopProcesses top;
        bool failed = false; // a reader threw: the tick publishes nothing
    };
    // Runs `sample` off the GUI thread and hands its result to `publish` on the GUI thread,
    // unless the model is gone by then. Tests may run both at once on the calling thread.
    using SampleRunner = std::function<void(std::function<TickSample()> sample, std::function<void(TickSample)> publish)>;

    static constexpr std::size_t historyCap = 60;
    static constexpr double defaultInterval = 2.0;
    static constexpr const char* intervalKey = "ovra.mb.interval";
    static constexpr const char* themeKey = "ovra.themeID";
    static constexpr const char* fdaDismissedKey = "ovra.fdaDismissed";
    static constexpr const char* onboardedKey = "ovra.onboarded";
    // Completing the onboarding hides the overlay along this spring.
    static constexpr OAnimation onboardingExitSpring = OAnimation::spring(0.45, 0.85);

    struct Dependencies {
        QStringList arguments;                            // the process arguments (switches)
        std::shared_ptr<MonitorSources> monitor;          // empty: the machine's
        DetailRunner runDetail;                           // empty: a serial queue of the model's own
        SampleRunner runSample;                           // empty: a sampling lane of the model's own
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

    // Live monitor figures (written by the tick).
    const std::optional<SystemSnapshot>& liveSnapshot() const { return liveSnapshot_; }
    const std::optional<VolumeCapacity>& capacity() const { return capacity_; }
    const std::optional<MachineInfo>& machineInfo() const { return machineInfo_; }
    const std::vector<double>& cpuHistory() const { return cpuHistory_; }
    const std::vector<double>& memHistory() const { return memHistory_; }
    const std::vector<double>& gpuHistory() const { return gpuHistory_; }
    const std::vector<double>& netDownHistory() const { return netDownHistory_; }
    const std::vector<double>& netUpHistory() const { return netUpHistory_; }
    const std::vector<double>& diskReadHistory() const { return diskReadHistory_; }
    const std::vector<double>& diskWriteHistory() const { return diskWriteHistory_; }
    const std::vector<ProcessUsage>& topByCPU() const { return topByCPU_; }
    const std::vector<ProcessUsage>& topByMemory() const { return topByMemory_; }
    std::optional<double> cpuFreqP() const { return cpuFreqP_; }
    std::optional<double> cpuFreqE() const { return cpuFreqE_; }
    double netDownPeak() const { return netDownPeak_; }
    double netUpPeak() const { return netUpPeak_; }
    std::int64_t sessionDownBytes() const { return sessionDownBytes_; }
    std::int64_t sessionUpBytes() const { return sessionUpBytes_; }
    const std::vector<NetworkInterfaceInfo>& networkInterfaces() const { return networkInterfaces_; }
    const std::vector<TempReading>& sensorTemps() const { return sensorTemps_; }
    const std::vector<FanInfo>& fans() const { return fans_; }
    const std::vector<StorageHealth>& storageVolumes() const { return storageVolumes_; }
    const std::optional<GPUInfo>& gpuInfo() const { return gpuInfo_; }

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
    void completeOnboarding();
    // Stores the interval (seconds) and restarts the timer when it runs.
    void applyRefreshInterval(double seconds);
    void openFullDiskAccessSettings();
    void saveAlertRules();

    // The monitor: starts or restarts the repeating timer; runs one tick now (skipped while
    // the previous tick's sample is still on its way).
    void startMetricsTimer();
    void refreshMetrics();
    bool isSampling() const { return sampleInFlight_; }
    // The interval the timer uses for a stored value: finite values from 0.5 to 60 s, else 2 s.
    static double effectiveInterval(double stored);
    const QTimer* metricsTimer() const { return timer_.get(); }
    std::int64_t detailTick() const { return detailTick_; }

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

private:
    void startUp(const QStringList& arguments);
    void publishTick(TickSample sample);
    void publishDetail(const DetailReading& reading);
    static void push(std::vector<double>& history, double value);

    std::shared_ptr<OvraEnvironment> env_;
    std::shared_ptr<MonitorSources> monitor_;
    DetailRunner runDetail_;
    SampleRunner runSample_;
    std::function<Clock::time_point()> clock_;
    std::function<double()> wallClock_;
    std::function<bool()> fullDiskAccess_;
    std::function<void()> openFullDiskAccessSettings_;
    std::shared_ptr<void> detailQueue_; // owns the default detail queue
    std::shared_ptr<void> sampleLane_;  // owns the default sampling lane
    AlertEvaluator alertEvaluator_;

    std::optional<ModuleID> selection_ = ModuleID::smartScan;
    bool hasFullDiskAccess_ = false;
    bool permissionBannerDismissed_ = false;
    AppAppearance appearance_ = AppAppearance::system;
    std::string themeID_ = "aurora";
    OLang language_ = OLang::system;
    bool showOnboarding_ = false;
    std::vector<AlertRule> alertRules_;

    std::optional<SystemSnapshot> liveSnapshot_;
    std::optional<VolumeCapacity> capacity_;
    std::optional<MachineInfo> machineInfo_;
    std::vector<double> cpuHistory_, memHistory_, gpuHistory_, netDownHistory_, netUpHistory_, diskReadHistory_,
        diskWriteHistory_;
    std::vector<ProcessUsage> topByCPU_, topByMemory_;
    std::optional<double> cpuFreqP_, cpuFreqE_;
    double netDownPeak_ = 0;
    double netUpPeak_ = 0;
    std::int64_t sessionDownBytes_ = 0;
    std::int64_t sessionUpBytes_ = 0;
    std::vector<NetworkInterfaceInfo> networkInterfaces_;
    std::vector<TempReading> sensorTemps_;
    std::vector<FanInfo> fans_;
    std::vector<StorageHealth> storageVolumes_;
    std::optional<GPUInfo> gpuInfo_;

    std::unique_ptr<QTimer> timer_;
    std::int64_t detailTick_ = 0;
    std::optional<Clock::time_point> lastMetricsAt_;
    std::int64_t historyFlushCounter_ = 0;
    bool detailInFlight_ = false;
    bool sampleInFlight_ = false;

    std::function<SessionServices()> sessionServices_;
    std::shared_ptr<Notifier> notifier_;
    std::unordered_map<ModuleID, std::shared_ptr<ModuleSessionViewModel>> moduleSessions_;
    std::shared_ptr<ModuleSessionViewModel> smartScanVM_;
    std::shared_ptr<FailureBox> smartScanFailures_;
};

} // namespace ovra
