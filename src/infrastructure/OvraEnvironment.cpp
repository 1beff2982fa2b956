/*
 * Wires the services into one environment, either directly from given components or through
 * live(), which first fills those components from the running system. startLive() can run that
 * second path on a worker, and the next live() without arguments collects the result through a
 * mutex-guarded future. The constructor settles defaults first, then builds services on top of
 * them, so its order matters. Afterwards the environment hands out shared services, creates the
 * live monitor on demand, and picks scanners: those held in its map come first, and the
 * definition-based ones are built per request.
 */
#include "infrastructure/OvraEnvironment.h"

#include "common/Paths.h"
#include "domain/CleaningEngine.h"
#include "domain/DefaultSafetyEngine.h"
#include "domain/ScanCoordinator.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "infrastructure/cleaning/IgnoreListStore.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/AlertRuleStore.h"
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "infrastructure/monitoring/LiveMonitor.h"
#include "infrastructure/monitoring/MetricsHistoryStore.h"
#include "infrastructure/monitoring/ProcessSampler.h"
#include "infrastructure/monitoring/SensorReader.h"
#include "infrastructure/network/NetworkInfoService.h"
#include "infrastructure/scanning/DeepScanner.h"
#include "infrastructure/scanning/DiskTreeScanner.h"
#include "infrastructure/scanning/DuplicatesScanner.h"
#include "infrastructure/scanning/LargeFilesScanner.h"
#include "infrastructure/scanning/PrivacyScanner.h"
#include "infrastructure/scanning/SimilarImagesScanner.h"
#include "infrastructure/scanning/SystemJunkScanner.h"
#include "infrastructure/scanning/ThreatScanner.h"
#include "infrastructure/scanning/TrashScanner.h"
#include "infrastructure/system/HelperProxy.h"
#include "infrastructure/system/MaintenanceRunner.h"
#include "infrastructure/system/OptimizationService.h"
#include "infrastructure/system/ShredderService.h"
#include "infrastructure/system/SystemApps.h"
#include "infrastructure/system/UninstallerService.h"
#include "infrastructure/updates/AppBundleInfo.h"
#include "infrastructure/updates/AppUpdateService.h"
#include "infrastructure/updates/DefinitionsUpdateService.h"
#include "infrastructure/updates/UpdateChecker.h"
#include "platform/desktop/PermissionsManager.h"
#include "platform/privileged/DpkgDatabase.h"
#include "platform/privileged/FlatpakSystemHelper.h"
#include "platform/privileged/PackageKitClient.h"
#include "platform/settings/Defaults.h"

#include <QCoreApplication>

#include <array>
#include <future>
#include <mutex>
#include <optional>

namespace ovra {

namespace {

// Built per scan so that a definitions refresh takes effect at the next scan; each scanner
// keeps the definitions of its own categories.
bool isLibraryScanner(const ModuleID& id) {
    // An id added here also needs a branch in libraryScanner(). Otherwise scanner() returns null
    // for it while isImplemented() answers true.
    return id == ModuleID::systemJunk || id == ModuleID::privacy || id == ModuleID::malware;
}

// The junk and privacy scanners are given the library's cleaning definitions, the threat scanner
// its signatures. Null comes back only for ids that isLibraryScanner() rejects, and callers test
// that first.
std::shared_ptr<ScannerModule> libraryScanner(const ModuleID& id, const DefinitionsLibrary& library,
                                              const std::shared_ptr<FileSystemService>& fs,
                                              const std::shared_ptr<SafetyEngine>& safety, const std::filesystem::path& home) {
    if (id == ModuleID::systemJunk) return std::make_shared<SystemJunkScanner>(library.definitions, fs, safety, home);
    if (id == ModuleID::privacy) return std::make_shared<PrivacyScanner>(library.definitions, fs, safety, home);
    if (id == ModuleID::malware) return std::make_shared<ThreatScanner>(fs, safety, home, library.threatSignatures);
    return nullptr;
}

} // namespace

namespace {

// The build startLive() began, until live() takes it.
struct StartedLive {
    // Guards only the hand-over of the future, not the build itself.
    std::mutex mutex;
    std::future<std::shared_ptr<OvraEnvironment>> environment;
};

// A function-local static is created on first use, and that creation is thread-safe, so
// startLive() and the takers see the same slot.
StartedLive& startedLive() {
    static StartedLive started;
    return started;
}

// Moving the future out leaves the slot invalid, so one caller at most gets a given build and
// later callers see valid() as false. The lock is released on return, so waiting for the build
// happens outside it.
std::future<std::shared_ptr<OvraEnvironment>> takeStartedLive() {
    auto& started = startedLive();
    const std::lock_guard lock(started.mutex);
    return std::move(started.environment);
}

} // namespace

std::shared_ptr<OvraEnvironment> OvraEnvironment::live() {
    // get() blocks until the worker is done and rethrows here whatever exception the build ended
    // with.
    if (auto started = takeStartedLive(); started.valid()) return started.get();
    return live(LiveOptions{});
}

// Call it once per build to be taken: assigning over a future from std::async whose build is still
// running blocks until that build ends, here with the mutex held.
void OvraEnvironment::startLive(LiveOptions options) {
    auto& started = startedLive();
    const std::lock_guard lock(started.mutex);
    // std::launch::async forces a separate thread; the default policy may put the work off until
    // get(). The call with options picks the overload that never looks at the pending future, so
    // the worker cannot wait for itself.
    started.environment = std::async(std::launch::async, [options = std::move(options)] { return live(options); });
}

void OvraEnvironment::dropStartedLive() {
    // wait() does not rethrow a failed build, unlike get(). The finished environment is released
    // when the local future goes out of scope.
    if (auto started = takeStartedLive(); started.valid()) started.wait();
}

// Fills in the components that depend on the machine and leaves the rest empty for the constructor
// to complete. The home folder is set before the safety engine that is built over it.
std::shared_ptr<OvraEnvironment> OvraEnvironment::live(const LiveOptions& options) {
    Components components;
    components.defaults = options.defaults ? options.defaults : Defaults::openUserDefaults();
    const auto orSystem = [](const std::filesystem::path& file, const char* system) {
        return file.empty() ? std::filesystem::path(system) : file;
    };
    components.definitionsUpdater = DefinitionsUpdateService::live(
        DefinitionsLibrary::bundled(), orSystem(options.definitionsConfig, DefinitionsUpdateService::systemConfigurationFile));
    // Taken from the updater, so definitions() starts out with the same library the updater holds
    // as current.
    components.definitions = components.definitionsUpdater->currentLibrary();
    components.home = homeFolder();
    components.safety = std::make_shared<DefaultSafetyEngine>(components.home);
    components.fs = std::make_shared<LocalFileSystemService>();
    components.bundleInfo = AppBundleInfo::load(orSystem(options.appConfig, AppBundleInfo::systemConfigurationFile));
    // The daemon admits only the installed program beside which its units lie.
    const std::filesystem::path program = !options.program.empty() ? options.program
                                          : QCoreApplication::instance()
                                              ? std::filesystem::path(QCoreApplication::applicationFilePath().toStdString())
                                              : std::filesystem::path();
    // With neither a named program nor an application object the path is empty and the helper
    // stays null, which the cleaning engine then receives.
    if (!program.empty()) components.helper = HelperProxy::makeSystem(program);
    auto environment = std::make_shared<OvraEnvironment>(std::move(components));
    // Set after construction because Components has no such field. This is early enough, since
    // liveMonitor() reads it only when called.
    environment->holdUnaskedReadings_ = options.holdUnaskedReadings;
    return environment;
}

// Members are initialised in the order the class declares them: systemRoot_ must stay declared
// before networkSources_, which reads it. Only single fields are moved out of components, so the
// body can still use those left untouched, such as systemBusAddress and historyDirectory.
OvraEnvironment::OvraEnvironment(Components components)
    : defaults_(std::move(components.defaults)),
      home_(std::move(components.home)),
      systemRoot_(components.systemRoot.empty() ? std::filesystem::path("/") : std::move(components.systemRoot)),
      networkSources_(components.networkSources ? std::move(*components.networkSources) : NetworkSources::system(systemRoot_)),
      fs_(std::move(components.fs)),
      safety_(std::move(components.safety)),
      definitions_(std::move(components.definitions)),
      definitionsUpdater_(std::move(components.definitionsUpdater)),
      helper_(std::move(components.helper)),
      scanners_(std::move(components.scanners)),
      bundleInfo_(components.bundleInfo ? std::move(*components.bundleInfo) : AppBundleInfo::compiled()),
      feedSession_(components.feedSession ? std::move(components.feedSession) : makeFeedSession()) {
    // Must come before the stores and network endpoints below, which are given defaults_ or
    // dereference it.
    if (!defaults_) defaults_ = Defaults::openUserDefaults();
    updateChecker_ = std::make_shared<const UpdateChecker>(std::nullopt, std::nullopt, feedSession_, bundleInfo_);
    // Has to be settled before the safety engine, the uninstaller and the other services that are
    // given the home folder.
    if (home_.empty()) home_ = homeFolder();
    // currentLibrary() dereferences the updater without a test, so it may never stay null.
    if (!definitionsUpdater_)
        definitionsUpdater_ =
            std::make_shared<DefinitionsUpdateService>(definitions_, std::nullopt, DefinitionsUpdateService::TrustedKeys{});
    if (!fs_) fs_ = std::make_shared<LocalFileSystemService>();
    if (!safety_) safety_ = std::make_shared<DefaultSafetyEngine>(home_);
    // Built only after fs_ and safety_ have their fallbacks; earlier it could be given null
    // pointers.
    cleaningEngine_ = std::make_shared<CleaningEngine>(safety_, fs_, helper_);
    LiveMetricsSampler::Options sampling;
    sampling.root = systemRoot_;
    diskTreeScanner_ =
        std::make_shared<DiskTreeScanner>(fs_, DiskTreeScanner::Limits{.maxChildrenPerNode = 12, .minVisibleFraction = 0.005});
    // The default roots supply the user's side, and the system side is replaced by paths under
    // systemRoot_. The uninstaller, the system app list and the package database thus look at the
    // same tree, also when a test hands in another root. The roots are passed without a move
    // because the statements below still read them.
    auto uninstallerRoots = UninstallerService::defaultRoots(home_);
    uninstallerRoots.system = SystemApps::Roots::under(systemRoot_);
    uninstaller_ = std::make_shared<UninstallerService>(fs_, safety_, home_, uninstallerRoots);
    systemApps_ = std::make_shared<const SystemApps>(*uninstallerRoots.system);
    systemAppRemover_ = std::make_shared<const SystemAppRemover>(
        std::make_shared<PackageKitClient>(components.systemBusAddress),
        std::make_shared<FlatpakSystemHelper>(components.systemBusAddress),
        std::make_shared<const DpkgDatabase>(DpkgDatabase::under(uninstallerRoots.system->packages)));
    optimization_ = std::make_shared<OptimizationService>(OptimizationService::defaultSources(home_, systemRoot_));
    maintenanceRunner_ = std::make_shared<MaintenanceRunner>();
    permissions_ = std::make_shared<PermissionsManager>(home_);
    hardware_ = std::make_shared<HardwareProfileService>(systemRoot_);
    sensors_ = std::make_shared<SensorReader>(systemRoot_);
    // The sampler gets the same sensor and hardware readers the rest of the app uses, so both must
    // exist before liveMetrics_ is made.
    sampling.sensors = sensors_;
    sampling.hardware = hardware_;
    liveMetrics_ = std::make_shared<LiveMetricsSampler>(sampling);
    history_ = std::make_shared<HistoryStore>(
        components.historyDirectory.empty() ? std::nullopt : std::optional<std::filesystem::path>(components.historyDirectory));
    ignoreList_ = std::make_shared<IgnoreListStore>(defaults_);
    processes_ = std::make_shared<ProcessSampler>(
        systemRoot_, [] { return ProcessSampler::Clock::now(); }, ProcessSampler::sharedReuseWindow);
    network_ = std::make_shared<NetworkInfoService>(NetworkEndpoints::fromDefaults(*defaults_), networkSources_);
    metricsHistory_ = std::make_shared<MetricsHistoryStore>(components.metricsHistoryFile);
    alertRuleStore_ = std::make_shared<AlertRuleStore>(defaults_);
    // try_emplace leaves an existing entry alone: a scanner handed in for largeFiles stays, and
    // the one just built for it is discarded.
    for (auto& [id, scanner] : fixedScanners(fs_, safety_, home_)) scanners_.try_emplace(id, std::move(scanner));
}

// Defined here because the header only forward-declares LiveMonitor, and unique_ptr needs the
// complete type to delete it. The monitor is declared after the readers it uses, so it is
// destroyed while this object still holds them.
OvraEnvironment::~OvraEnvironment() = default;

std::unordered_map<ModuleID, std::shared_ptr<ScannerModule>>
OvraEnvironment::fixedScanners(const std::shared_ptr<FileSystemService>& fs, const std::shared_ptr<SafetyEngine>& safety,
                               const std::filesystem::path& home) {
    std::unordered_map<ModuleID, std::shared_ptr<ScannerModule>> scanners;
    scanners.emplace(ModuleID::largeFiles, std::make_shared<LargeFilesScanner>(fs, safety, home));
    scanners.emplace(ModuleID::trash, std::make_shared<TrashScanner>(fs, home));
    return scanners;
}

// Const, yet it fills the mutable liveMonitor_ on first use without a lock, hence the
// single-thread rule. The endpoints are read from the settings at that moment, not reused from
// those network_ was built with.
LiveMonitor& OvraEnvironment::liveMonitor() const {
    if (!liveMonitor_)
        liveMonitor_ =
            std::make_unique<LiveMonitor>(MonitorSources::live({.live = liveMetrics_,
                                                                .processes = processes_,
                                                                .sensors = sensors_,
                                                                .hardware = hardware_,
                                                                .history = metricsHistory_,
                                                                .fs = fs_,
                                                                .home = home_,
                                                                .endpoints = NetworkEndpoints::fromDefaults(*defaults_),
                                                                .network = networkSources_}));
    if (holdUnaskedReadings_) liveMonitor_->holdUnaskedReadings();
    return *liveMonitor_;
}

DefinitionsLibrary OvraEnvironment::currentLibrary() const { return definitionsUpdater_->currentLibrary(); }

// The map is asked first, so an entry handed in also overrides a definition-based scanner. A
// module with its own factory, such as duplicates, gets null here unless one was handed in.
std::shared_ptr<ScannerModule> OvraEnvironment::scanner(const ModuleID& id) const {
    if (const auto it = scanners_.find(id); it != scanners_.end()) return it->second;
    if (!isLibraryScanner(id)) return nullptr;
    return libraryScanner(id, currentLibrary(), fs_, safety_, home_);
}

std::shared_ptr<ScanCoordinator> OvraEnvironment::smartScanCoordinator() const {
    std::vector<std::shared_ptr<ScannerModule>> modules;
    // The library is read and verified once for all the scanners that need it.
    std::optional<DefinitionsLibrary> library;
    for (const auto* id : {&ModuleID::systemJunk, &ModuleID::privacy, &ModuleID::trash}) {
        // Without overrides, systemJunk loads the library, privacy reuses it and trash comes from
        // the map; with the deep scanner that makes four modules. If both definition-based
        // scanners were handed in, the library is not read at all.
        if (const auto it = scanners_.find(*id); it != scanners_.end()) {
            modules.push_back(it->second);
        } else if (isLibraryScanner(*id)) {
            if (!library) library = currentLibrary();
            modules.push_back(libraryScanner(*id, *library, fs_, safety_, home_));
        }
    }
    modules.push_back(std::make_shared<DeepScanner>(fs_, safety_, home_));
    return std::make_shared<ScanCoordinator>(std::move(modules));
}

// True for modules served by a scanner and for those listed below, which work without a
// ScannerModule. Privacy therefore counts although the catalogue has no row for it.
bool OvraEnvironment::isImplemented(const ModuleID& id) const {
    if (scanners_.count(id) || isLibraryScanner(id)) return true;
    // Keep the size equal to the number of entries: too small does not compile, too large leaves
    // null pointers that the loop would dereference.
    static const std::array<const ModuleID*, 11> pages{&ModuleID::smartScan,     &ModuleID::spaceMap,     &ModuleID::duplicates,
                                                       &ModuleID::similarImages, &ModuleID::uninstaller,  &ModuleID::appUpdater,
                                                       &ModuleID::shredder,      &ModuleID::optimization, &ModuleID::maintenance,
                                                       &ModuleID::monitor,       &ModuleID::hardware};
    for (const auto* p : pages)
        if (*p == id) return true;
    return false;
}

std::shared_ptr<DuplicatesScanner> OvraEnvironment::duplicatesScanner(const std::filesystem::path& root) const {
    // The scanner's standard limits, which the duplicates page states: files from 1 MiB, the
    // 200 sets that free the most.
    return std::make_shared<DuplicatesScanner>(fs_, safety_, root, DuplicatesScanner::Limits{});
}

std::shared_ptr<SimilarImagesScanner> OvraEnvironment::similarImagesScanner() const {
    // No roots given: the scanner takes the user's folders as the desktop names them now.
    return std::make_shared<SimilarImagesScanner>(
        fs_, safety_, std::nullopt, SimilarImagesScanner::Limits{.minSizeBytes = 51'200, .distanceThreshold = 0.28f});
}

// Shares its feed session with updateChecker_, so a session handed in through the components
// serves both kinds of update check.
std::shared_ptr<AppUpdateService> OvraEnvironment::appUpdateService() const {
    return std::make_shared<AppUpdateService>(uninstaller_, feedSession_);
}

// Receives the safety engine but not fs_, so a replacement file system is not passed on to the
// shredder.
std::shared_ptr<ShredderService> OvraEnvironment::shredderService() const {
    return std::make_shared<ShredderService>(safety_, 3);
}

} // namespace ovra
