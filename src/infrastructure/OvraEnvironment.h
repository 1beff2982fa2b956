#pragma once
// The composition root: builds every service once, owns it for the life of the process and
// hands it out. It also decides which scanner serves which cleaning module and which scanners
// the smart scan runs. No lock: every field is set by the constructor and never replaced
// (except the metrics engine, made on first read on the GUI thread); each service guards its
// own state.
//
#include "domain/DefinitionsLibrary.h"
#include "domain/ModuleID.h"
#include "infrastructure/network/NetworkSources.h"
#include "platform/files/PropertyList.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace ovra {

class AlertRuleStore;
class AppUpdateService;
class CleaningEngine;
class Defaults;
class DefinitionsUpdateService;
class DiskTreeScanner;
class DuplicatesScanner;
class FileSystemService;
class HardwareProfileService;
class HelperProxy;
class HistoryStore;
class HttpFetcher;
class IgnoreListStore;
class LiveMetricsSampler;
class MaintenanceRunner;
class LiveMonitor;
class MetricsHistoryStore;
class NetworkInfoService;
class OptimizationService;
class PermissionsManager;
class ProcessSampler;
class SafetyEngine;
class ScanCoordinator;
class ScannerModule;
class SensorReader;
class ShredderService;
class SimilarImagesScanner;
class SystemAppRemover;
class SystemApps;
class UninstallerService;
class UpdateChecker;

class OvraEnvironment {
public:
    struct Components {
        std::shared_ptr<Defaults> defaults; // the user's settings store
        std::filesystem::path home;         // the signed-in user's home folder
        DefinitionsLibrary definitions;     // the library active at start-up
        // Empty: an updater over `definitions` with no endpoint, no trusted keys and the
        // default cache file.
        std::shared_ptr<DefinitionsUpdateService> definitionsUpdater;
        std::shared_ptr<FileSystemService> fs;    // empty: the local file system
        std::shared_ptr<SafetyEngine> safety;     // empty: the default safety engine over `home`
        std::shared_ptr<HelperProxy> helper;      // the privileged daemon's client; may stay empty
        std::filesystem::path historyDirectory;   // empty: the app's data folder
        std::filesystem::path metricsHistoryFile; // empty: the default file
        // The app's own information dictionary; empty: the compiled-in one.
        std::optional<PlistValue> bundleInfo;
        // The session update checks share; empty: a new feed session.
        std::shared_ptr<HttpFetcher> feedSession;
        // Scanners handed out by module in place of the ones built here: an entry takes the
        // place of a fixed scanner or of one otherwise built per scan (tests hand in fakes
        // this way). Missing fixed scanners are built.
        std::unordered_map<ModuleID, std::shared_ptr<ScannerModule>> scanners;
        // Where the machine's /proc, /sys and /run are read; empty: the running system.
        std::filesystem::path systemRoot;
        // The network adapters' sources; empty: the running system's, below `systemRoot`.
        std::optional<NetworkSources> networkSources;
        // The bus PackageKit and Flatpak's system helper are reached on; empty: the system bus.
        std::string systemBusAddress;
    };

    // The scanners shared for the life of the process: large files (100 MiB, 200 items) and Trash.
    static std::unordered_map<ModuleID, std::shared_ptr<ScannerModule>>
    fixedScanners(const std::shared_ptr<FileSystemService>& fs, const std::shared_ptr<SafetyEngine>& safety,
                  const std::filesystem::path& home);

    // The system configuration files live() reads; empty: the system's own
    // (DefinitionsUpdateService::systemConfigurationFile, AppBundleInfo::systemConfigurationFile).
    struct LiveOptions {
        std::filesystem::path definitionsConfig;
        std::filesystem::path appConfig;
        // The user's settings store; empty: opened here.
        std::shared_ptr<Defaults> defaults;
        // The installed program the privileged daemon admits; empty: the application object's.
        std::filesystem::path program;
        // The live monitor holds back the readings no view asked for until the app releases
        // them (LiveMonitor::holdUnaskedReadings): the normal start, once its window is painted.
        bool holdUnaskedReadings = false;
    };

    // The user's settings, home folder and active definitions, every service wired. Takes what
    // startLive() built when it was called.
    static std::shared_ptr<OvraEnvironment> live();
    static std::shared_ptr<OvraEnvironment> live(const LiveOptions& options);
    // Starts building live(options) on a worker, so that the services are wired while the
    // application object connects to the display; the next live() takes the result, waiting
    // for it when needed. The settings store is made by the caller (its signals belong to the
    // GUI thread), and the program is named when no application object exists yet.
    static void startLive(LiveOptions options);
    // Waits for a build that startLive() began and live() never took, and drops it: a process
    // that ends without the app model (a second copy) calls it before it returns.
    static void dropStartedLive();
    explicit OvraEnvironment(Components components);
    ~OvraEnvironment();

    const std::shared_ptr<Defaults>& defaults() const { return defaults_; }
    const std::filesystem::path& home() const { return home_; }
    const std::filesystem::path& systemRoot() const { return systemRoot_; }
    // The sources a network service of the app reads adapters from.
    const NetworkSources& networkSources() const { return networkSources_; }

    const std::shared_ptr<FileSystemService>& fs() const { return fs_; }
    const std::shared_ptr<SafetyEngine>& safety() const { return safety_; }
    const DefinitionsLibrary& definitions() const { return definitions_; }
    const std::shared_ptr<DefinitionsUpdateService>& definitionsUpdater() const { return definitionsUpdater_; }
    const std::shared_ptr<CleaningEngine>& cleaningEngine() const { return cleaningEngine_; }
    const std::shared_ptr<PermissionsManager>& permissions() const { return permissions_; }
    const std::shared_ptr<DiskTreeScanner>& diskTreeScanner() const { return diskTreeScanner_; }
    const std::shared_ptr<UninstallerService>& uninstaller() const { return uninstaller_; }
    // The apps installed for every user (below `systemRoot`) and the services that remove them.
    const std::shared_ptr<const SystemApps>& systemApps() const { return systemApps_; }
    const std::shared_ptr<const SystemAppRemover>& systemAppRemover() const { return systemAppRemover_; }
    const std::shared_ptr<OptimizationService>& optimization() const { return optimization_; }
    const std::shared_ptr<MaintenanceRunner>& maintenanceRunner() const { return maintenanceRunner_; }
    // The one sampler of the whole machine (below `systemRoot`), which the live monitor reads.
    const std::shared_ptr<LiveMetricsSampler>& liveMetrics() const { return liveMetrics_; }
    const std::shared_ptr<HelperProxy>& helper() const { return helper_; }
    const std::shared_ptr<HistoryStore>& history() const { return history_; }
    const std::shared_ptr<IgnoreListStore>& ignoreList() const { return ignoreList_; }
    const std::shared_ptr<HardwareProfileService>& hardware() const { return hardware_; }
    const std::shared_ptr<SensorReader>& sensors() const { return sensors_; }
    // The one process sampler of the app (below `systemRoot`): the live monitor and the
    // optimization page share its readings (a reading answers the calls of the next 1.5 s).
    const std::shared_ptr<ProcessSampler>& processes() const { return processes_; }
    const std::shared_ptr<NetworkInfoService>& network() const { return network_; }
    const std::shared_ptr<MetricsHistoryStore>& metricsHistory() const { return metricsHistory_; }
    const std::shared_ptr<AlertRuleStore>& alertRuleStore() const { return alertRuleStore_; }
    // The app's one live monitor, over the readers above; made on the first read, then the
    // same one every time. GUI thread only.
    LiveMonitor& liveMonitor() const;
    bool hasLiveMonitor() const { return liveMonitor_ != nullptr; }
    // The shared scanners by module (large files and Trash, or what was handed in).
    const std::unordered_map<ModuleID, std::shared_ptr<ScannerModule>>& scanners() const { return scanners_; }
    // The app's own version and update feed ("CFBundleShortVersionString", "SUFeedURL").
    const PlistValue& bundleInfo() const { return bundleInfo_; }
    // The one check of the app's own feed: the bundle's feed and version over the shared feed
    // session. Immutable; checks may run at once from any thread.
    const std::shared_ptr<const UpdateChecker>& updateChecker() const { return updateChecker_; }

    // The scanner of one cleaning module, or null for a module that has none. The system-junk,
    // privacy and threat scanners are built anew on every call from the current definitions.
    std::shared_ptr<ScannerModule> scanner(const ModuleID& id) const;
    // A new coordinator for one smart scan: system junk, privacy, Trash (those that exist) and
    // a new deep scanner, in this order.
    std::shared_ptr<ScanCoordinator> smartScanCoordinator() const;
    bool isImplemented(const ModuleID& id) const;

    // Per use: each call builds a new tool for the caller.
    std::shared_ptr<DuplicatesScanner> duplicatesScanner(const std::filesystem::path& root) const;
    // The user's Pictures, Desktop and Downloads folders; 50 KiB and more; distance 0.28.
    std::shared_ptr<SimilarImagesScanner> similarImagesScanner() const;
    // Over the installed apps of `uninstaller` and the shared feed session.
    std::shared_ptr<AppUpdateService> appUpdateService() const;
    std::shared_ptr<ShredderService> shredderService() const;

private:
    // The definitions the per-scan scanners are built from: the verified cache as it is on
    // disk now, else the updater's built-in library.
    DefinitionsLibrary currentLibrary() const;

    std::shared_ptr<Defaults> defaults_;
    std::filesystem::path home_;
    std::filesystem::path systemRoot_;
    NetworkSources networkSources_;
    std::shared_ptr<FileSystemService> fs_;
    std::shared_ptr<SafetyEngine> safety_;
    DefinitionsLibrary definitions_;
    std::shared_ptr<DefinitionsUpdateService> definitionsUpdater_;
    std::shared_ptr<HelperProxy> helper_;
    std::shared_ptr<CleaningEngine> cleaningEngine_;
    std::shared_ptr<DiskTreeScanner> diskTreeScanner_;
    std::shared_ptr<UninstallerService> uninstaller_;
    std::shared_ptr<const SystemApps> systemApps_;
    std::shared_ptr<const SystemAppRemover> systemAppRemover_;
    std::shared_ptr<OptimizationService> optimization_;
    std::shared_ptr<MaintenanceRunner> maintenanceRunner_;
    std::shared_ptr<PermissionsManager> permissions_;
    std::shared_ptr<LiveMetricsSampler> liveMetrics_;
    std::shared_ptr<HistoryStore> history_;
    std::shared_ptr<IgnoreListStore> ignoreList_;
    std::shared_ptr<HardwareProfileService> hardware_;
    std::shared_ptr<SensorReader> sensors_;
    std::shared_ptr<ProcessSampler> processes_;
    std::shared_ptr<NetworkInfoService> network_;
    std::shared_ptr<MetricsHistoryStore> metricsHistory_;
    std::shared_ptr<AlertRuleStore> alertRuleStore_;
    mutable std::unique_ptr<LiveMonitor> liveMonitor_;
    bool holdUnaskedReadings_ = false; // given to the live monitor when it is made
    // The shared scanners (large files, Trash).
    std::unordered_map<ModuleID, std::shared_ptr<ScannerModule>> scanners_;
    PlistValue bundleInfo_;
    std::shared_ptr<HttpFetcher> feedSession_;
    std::shared_ptr<const UpdateChecker> updateChecker_;
};

} // namespace ovra
