/*
 * Holds the app's shared state and announces changes by signal. The constructor picks the live
 * monitor, fills in the functions Dependencies left empty and only then runs startUp(), which
 * restores the stored settings and lets the command line override them. The setters change their
 * field and emit, and several also write the setting to the defaults. Scan sessions are made on
 * first request and kept, so later requests get the same object.
 */
#include "features/model/AppModel.h"

#include "design/locale/Localization.h"
#include "design/locale/OLocale.h"
#include "design/motion/OTransaction.h"
#include "design/tokens/AppPalette.h"
#include "design/tokens/OTheme.h"
#include "domain/SafetyEngine.h"
#include "features/model/AppEvents.h"
#include "features/model/FailureBox.h"
#include "features/model/ModuleSessionViewModel.h"
#include "features/model/SessionServices.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/ThreatRemediation.h"
#include "infrastructure/monitoring/AlertRuleStore.h"
#include "infrastructure/system/Notifier.h"
#include "platform/desktop/DBusNotificationCenter.h"
#include "platform/desktop/PermissionsManager.h"
#include "platform/settings/Defaults.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace ovra {

namespace {

// The rest of the first argument that begins with `prefix`.
std::optional<QString> firstWithPrefix(const QStringList& arguments, const QString& prefix) {
    for (const auto& a : arguments)
        if (a.startsWith(prefix)) return a.mid(prefix.size());
    return std::nullopt;
}

} // namespace

AppModel& AppModel::shared() {
    // Allocated and never deleted, so its destructor does not run during static teardown.
    static AppModel* model = [] {
        Dependencies deps;
        deps.arguments = QCoreApplication::arguments();
        return new AppModel(OvraEnvironment::live(), std::move(deps));
    }();
    return *model;
}

AppModel::AppModel(std::shared_ptr<OvraEnvironment> env, Dependencies deps, QObject* parent)
    : QObject(parent),
      env_(std::move(env)),
      clock_(std::move(deps.clock)),
      wallClock_(std::move(deps.wallClock)),
      fullDiskAccess_(std::move(deps.fullDiskAccess)),
      openFullDiskAccessSettings_(std::move(deps.openFullDiskAccessSettings)),
      alertEvaluator_([this](const std::string& title, const std::string& body, const std::string& identifier) {
          // monitor_ is set in the constructor's body, after this lambda is made, so it is read
          // when an alert fires.
          monitor_->sources().notifyAlert(title, body, identifier);
      }),
      sessionServices_(std::move(deps.sessionServices)) {
    // Samplers passed in are wrapped in a monitor owned here; otherwise monitor_ only points at
    // the environment's.
    if (deps.monitor) {
        ownMonitor_ = std::make_unique<LiveMonitor>(std::move(deps.monitor),
                                                    LiveMonitor::Lanes{std::move(deps.runSample), std::move(deps.runDetail)});
        monitor_ = ownMonitor_.get();
    } else {
        monitor_ = &env_->liveMonitor();
    }
    connect(monitor_, &LiveMonitor::changed, this, &AppModel::publishTick);
    connect(monitor_, &LiveMonitor::detailChanged, this, &AppModel::detailChanged);
    connect(monitor_, &LiveMonitor::processesChanged, this, [this] {
        // Taken in before the signal, so slots that read the model see the new processes.
        takeProcesses();
        emit processesChanged();
    });
    if (!clock_) clock_ = [] { return Clock::now(); };
    if (!wallClock_)
        wallClock_ = [] {
            using namespace std::chrono;
            return duration<double>(system_clock::now().time_since_epoch()).count();
        };
    if (!fullDiskAccess_) fullDiskAccess_ = [p = env_->permissions()] { return p->hasFullDiskAccess(); };
    if (!openFullDiskAccessSettings_)
        openFullDiskAccessSettings_ = [p = env_->permissions()] { p->openFullDiskAccessSettings(); };
    startUp(deps.arguments);
}

AppModel::~AppModel() = default;

void AppModel::startUp(const QStringList& arguments) {
    auto& defaults = *env_->defaults();

    // setAppearance() writes the setting back, so contains() keeps a value read for a missing key
    // from being stored as a choice.
    if (const auto a = AppAppearanceInfo::fromRaw(defaults.stringValue(OAppearance::settingsKey).toStdString());
        a && defaults.contains(OAppearance::settingsKey))
        setAppearance(*a);

    if (defaults.contains(themeKey)) setThemeID(defaults.stringValue(themeKey).toStdString());
    // Needed when no theme is stored: the initial themeID_ takes effect without being written,
    // unlike through setThemeID().
    OThemeStore::setCurrent(OTheme::byID(themeID_));
    AppPalette::apply();

    // The language and the banner's state are restored here and stored once the first frame
    // is painted (storeRestoredSettings): a first start, which stores both, does not wait for
    // the disk before it.
    OLocale::load();
    language_ = OLocale::current();

    setAlertRules(env_->alertRuleStore()->load());
    // Assigned directly, since the setter would write the defaults at once.
    permissionBannerDismissed_ = defaults.boolValue(fdaDismissedKey, false);
    setShowOnboarding(!defaults.boolValue(onboardedKey, false));

    // After the stored values, so that the switches win; an appearance given here is also stored
    // by its setter.
    applySwitches(arguments);

    setHasFullDiskAccess(fullDiskAccess_());

    refreshMetrics();

    // Queued, so the refresh runs from the event loop and not inside the call that posts didClean.
    connect(&AppEvents::shared(), &AppEvents::didClean, this, &AppModel::refreshMetrics, Qt::QueuedConnection);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) refreshPermissions();
        });
}

void AppModel::applySwitches(const QStringList& arguments) {
    // The order matters: with both --onboarding and --open=, the module is selected and onboarding
    // stays hidden.
    if (arguments.contains(QStringLiteral("--onboarding"))) setShowOnboarding(true);
    if (const auto open = firstWithPrefix(arguments, QStringLiteral("--open="))) {
        setShowOnboarding(false);
        setSelection(ModuleID(open->toStdString()));
    }
    if (const auto mode = firstWithPrefix(arguments, QStringLiteral("--appearance=")))
        if (const auto a = AppAppearanceInfo::fromRaw(mode->toStdString())) setAppearance(*a);
}

void AppModel::followOptions(const QStringList& options) {
    applySwitches(options);
    if (const auto lang = firstWithPrefix(options, QStringLiteral("--lang=")))
        if (const auto l = OLang::fromRawValue(lang->toStdString())) setLanguage(*l);
}

// Emits even when the value is the same, as the other setters here do, so a slot that calls the
// setter back without a check would recurse.
void AppModel::setSelection(std::optional<ModuleID> id) {
    selection_ = std::move(id);
    emit selectionChanged();
}

void AppModel::setHasFullDiskAccess(bool granted) {
    hasFullDiskAccess_ = granted;
    emit hasFullDiskAccessChanged();
}

void AppModel::setPermissionBannerDismissed(bool dismissed) {
    permissionBannerDismissed_ = dismissed;
    emit permissionBannerDismissedChanged();
    env_->defaults()->setValue(fdaDismissedKey, dismissed);
}

void AppModel::setAppearance(AppAppearance appearance) {
    appearance_ = appearance;
    emit appearanceChanged();
    env_->defaults()->setValue(OAppearance::settingsKey, QString::fromStdString(AppAppearanceInfo::rawValue(appearance)));
    OAppearance::setChoice(appearance);
}

void AppModel::setThemeID(const std::string& id) {
    themeID_ = id;
    // Slots connected directly run before OThemeStore switches, so inside them the model has the
    // new theme and the store still the old one.
    emit themeIDChanged();
    OThemeStore::setCurrent(OTheme::byID(id));
    AppPalette::apply(); // the accent of the toolkit's own widgets
    env_->defaults()->setValue(themeKey, QString::fromStdString(id));
}

void AppModel::setLanguage(OLang lang) {
    language_ = lang;
    emit languageChanged();
    OLocale::setCurrent(lang);
}

void AppModel::setShowOnboarding(bool show) {
    showOnboarding_ = show;
    emit showOnboardingChanged();
}

// Changes memory only; saveAlertRules() writes the list, so loading at startup does not store it
// again.
void AppModel::setAlertRules(std::vector<AlertRule> rules) {
    alertRules_ = std::move(rules);
    emit alertRulesChanged();
}

void AppModel::refreshPermissions() { setHasFullDiskAccess(fullDiskAccess_()); }

void AppModel::storeRestoredSettings() {
    OLocale::setCurrent(language_);
    env_->defaults()->setValue(fdaDismissedKey, permissionBannerDismissed_);
}

void AppModel::completeOnboarding() {
    env_->defaults()->setValue(onboardedKey, true);
    // The flag changes inside the transaction, so that the exit spring applies to what follows
    // from it; the stored key is written before, outside it.
    OTransaction::withAnimation(onboardingExitSpring, [this] { setShowOnboarding(false); });
    refreshPermissions();
}

void AppModel::applyRefreshInterval(double seconds) {
    env_->defaults()->setValue(intervalKey, seconds);
    // Without a lease the new interval is only stored; no timer is started for it.
    if (lease_) startMetricsTimer();
}

void AppModel::openFullDiskAccessSettings() { openFullDiskAccessSettings_(); }

void AppModel::saveAlertRules() { env_->alertRuleStore()->save(alertRules_); }

SessionServices AppModel::makeSessionServices() {
    if (sessionServices_) return sessionServices_();
    // One notifier serves the sessions built here, created when the first is needed.
    if (!notifier_) notifier_ = std::make_shared<Notifier>(std::make_shared<DBusNotificationCenter>());
    auto services = SessionServices::live(env_, notifier_);
    // Sessions use the model's own check, so one passed in through Dependencies holds for them
    // too.
    services.hasFullDiskAccess = fullDiskAccess_;
    return services;
}

std::shared_ptr<ModuleSessionViewModel> AppModel::moduleSession(const ModuleID& id, DeleteIntent intent,
                                                                const std::string& title) {
    // A kept session is returned as it is: intent and title count only on the first call for an
    // id.
    if (const auto it = moduleSessions_.find(id); it != moduleSessions_.end()) return it->second;
    auto session =
        std::make_shared<ModuleSessionViewModel>(title, intent, makeModuleScanProvider(env_, id), makeSessionServices());
    // The closure owns a share of the safety engine, so the engine lives as long as the session
    // keeps the closure, whatever becomes of the model.
    if (id == ModuleID::malware)
        session->setBeforeClean(
            [safety = std::shared_ptr<const SafetyEngine>(env_->safety())](const std::vector<std::filesystem::path>& locations) {
                ThreatRemediation(safety).stopUserUnits(locations);
            });
    moduleSessions_.emplace(id, session);
    return session;
}

std::shared_ptr<ModuleSessionViewModel> AppModel::smartScanSession() {
    if (smartScanVM_) return smartScanVM_;
    // Provider and warning share this box, so it must exist before both; the closure holds the box
    // itself, not the model.
    smartScanFailures_ = std::make_shared<FailureBox>();
    smartScanVM_ = std::make_shared<ModuleSessionViewModel>(
        oLoc("智能扫描"), DeleteIntent::trash, makeSmartScanProvider(env_, smartScanFailures_), makeSessionServices());
    smartScanVM_->setPostScanWarning([box = smartScanFailures_] { return box->summary(); });
    return smartScanVM_;
}

} // namespace ovra
