/*
 * Keeps the monitor page's state and ties the use of the live engine to the time the page is on
 * screen. Engine signals are copied into engine_ and allTemps_ and passed on as the model's own
 * signals, which the page answers by reading the model again. appear() and disappear() bracket the
 * engine lease, the process watch and the network model; shown_ makes repeated calls harmless. A
 * null engine is accepted throughout and leaves the live values at their defaults.
 */
#include "features/monitor/MonitorViewModel.h"

#include "features/model/PageContext.h"
#include "features/model/SettingsKeys.h"
#include "infrastructure/BackgroundCall.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "infrastructure/monitoring/LiveMonitor.h"
#include "infrastructure/monitoring/MetricsHistoryStore.h"
#include "infrastructure/network/NetworkInfoService.h"
#include "platform/settings/Defaults.h"

namespace ovra {

// Collects what the model needs as plain functions and pointers, each with an empty result when
// its source is absent. The lambdas capture their own handles by value, and keepAlive holds env
// next to the raw engine pointer taken from it.
MonitorServices MonitorServices::of(const PageContext& context) {
    MonitorServices s;
    const auto env = context.env;
    s.keepAlive = env;
    s.engine = &env->liveMonitor();
    s.settings = context.settings ? context.settings : env->defaults();
    auto live = env->liveMetrics();
    s.machineInfo = [live] { return live ? live->machineInfo() : MachineInfo{}; };
    auto hardware = env->hardware();
    s.clusterCounts = [hardware]() -> std::pair<int, int> {
        if (!hardware) return {0, 0};
        const auto p = hardware->staticProfile();
        return {p.performanceCores, p.efficiencyCores};
    };
    auto store = env->metricsHistory();
    s.history = [store](MetricsHistoryStore::Range r, double now) {
        return store ? store->points(r, now) : std::vector<MetricsHistoryPoint>{};
    };
    s.wallNow = &MetricsHistoryStore::wallNow;
    s.network = NetworkReads::of(env->network());
    return s;
}

MonitorViewModel::MonitorViewModel(MonitorServices services, MonitorTab initialTab, QObject* parent)
    : QObject(parent), services_(std::move(services)), tab_(initialTab) {
    network_ = std::make_unique<NetworkViewModel>(services_.network, services_.engine,
                                                  NetworkViewModel::Options{.inline_ = services_.inlineReads});
    connect(network_.get(), &NetworkViewModel::changed, this, &MonitorViewModel::networkChanged);
    if (services_.engine) {
        // Copies the current state right away, so a page built before the next engine signal has
        // values to draw.
        engine_ = EngineState::of(*services_.engine);
        connect(services_.engine, &LiveMonitor::changed, this, [this] {
            engine_ = EngineState::of(*services_.engine);
            emit engineChanged();
        });
        connect(services_.engine, &LiveMonitor::processesChanged, this, [this] {
            // Replaces the two process lists only; the rest of engine_ stays as of the last
            // changed signal.
            engine_.topByCPU = services_.engine->topByCPU();
            engine_.topByMemory = services_.engine->topByMemory();
            emit processesChanged();
        });
        connect(services_.engine, &LiveMonitor::detailChanged, this, [this] {
            if (shown_) takeTemperatures();
        });
    }
}

MonitorViewModel::~MonitorViewModel() {
    // A page destroyed while on screen gives its lease back.
    disappear();
}

double MonitorViewModel::detailInterval(MonitorTab tab) {
    // The network tab shows the interfaces' addresses and the Wi-Fi link, which follow the detail
    // passes (their rates follow the ticks).
    return tab == MonitorTab::network ? 1.0 : 3.0;
}

bool MonitorViewModel::listsProcesses(MonitorTab tab) { return tab == MonitorTab::cpu || tab == MonitorTab::memory; }

// Brings the process watch in line with shown_ and tab_, so it must run after either changes.
// Going from cpu to memory keeps the existing watch; going on to network drops it.
void MonitorViewModel::followProcesses() {
    if (shown_ && services_.engine && listsProcesses(tab_)) {
        if (!processWatch_) processWatch_ = services_.engine->watchProcesses();
    } else {
        processWatch_.reset();
    }
}

void MonitorViewModel::appear() {
    if (shown_) return;
    // Set before the calls below, because followProcesses() takes a watch only when shown_ is
    // true.
    shown_ = true;
    readMachineFacts();
    followProcesses();
    if (services_.engine) lease_ = services_.engine->lease(LiveMonitor::pageInterval, true, detailInterval(tab_));
    network_->start();
    // Shows the temperatures the engine already holds instead of waiting for the next detail pass.
    takeTemperatures();
}

void MonitorViewModel::disappear() {
    if (!shown_) return;
    // Cleared first, so that followProcesses() takes its release branch.
    shown_ = false;
    lease_.reset();
    followProcesses();
    network_->stop();
}

void MonitorViewModel::readMachineFacts() {
    // Cluster counts are read until a result has been stored, while the machine info is read again
    // at every appearance.
    const bool wantCounts = !clusterCounts_;
    // Captures copies of the functions and no this, so the worker never touches the model.
    const auto read = [machineInfo = services_.machineInfo, counts = services_.clusterCounts, wantCounts] {
        MachineFacts facts;
        if (machineInfo) facts.info = machineInfo();
        // A missing function yields {0, 0}, which counts as a result and is not asked for again.
        if (wantCounts) facts.clusterCounts = counts ? counts() : std::pair{0, 0};
        return facts;
    };
    if (services_.inlineReads) {
        applyMachineFacts(read());
        return;
    }
    // The facts come from /proc, /sys and /etc: read on a worker apart from the sensors (a
    // drive waking up does not hold them back); the page draws with what it has until then.
    if (factsReadPending_) return;
    factsReadPending_ = true;
    runInBackground(
        this, [read](std::stop_token) { return read(); },
        [this](MachineFacts facts) {
            factsReadPending_ = false;
            applyMachineFacts(std::move(facts));
        });
}

// The first cluster counts win, and absent info leaves the earlier info in place.
void MonitorViewModel::applyMachineFacts(MachineFacts facts) {
    if (facts.clusterCounts && !clusterCounts_) clusterCounts_ = facts.clusterCounts;
    if (facts.info) info_ = std::move(facts.info);
    emit infoChanged();
}

void MonitorViewModel::takeTemperatures() {
    if (!services_.engine) return;
    allTemps_ = services_.engine->detail().temperatures;
    emit tempsChanged();
}

void MonitorViewModel::setTab(MonitorTab tab) {
    if (tab == tab_) return;
    // Only a change of interval needs a new lease: cpu to memory stays at 3.0 and keeps it, cpu to
    // network goes from 3.0 to 1.0 and replaces it. While hidden no lease is taken, as appear()
    // picks the interval from tab_ later.
    const bool newPace = detailInterval(tab) != detailInterval(tab_);
    // Stored before tabChanged goes out, since the page's handlers read tab() to choose what to
    // build.
    tab_ = tab;
    // The new lease is taken before the old one ends: the engine keeps ticking throughout.
    if (shown_ && newPace && services_.engine)
        lease_ = services_.engine->lease(LiveMonitor::pageInterval, true, detailInterval(tab_));
    emit tabChanged();
    // After the tab's widgets were built: the reading a new watch takes finds them.
    followProcesses();
}

void MonitorViewModel::setHistoryRange(MetricsHistoryStore::Range range) {
    if (range == historyRange_) return;
    historyRange_ = range;
    emit historyRangeChanged();
}

namespace {
QString coreVizKey() {
    const auto k = SettingsKeys::monitorCoreViz.name;
    return QString::fromLatin1(k.data(), static_cast<qsizetype>(k.size()));
}
} // namespace

// Reads the setting on every call and keeps no copy, so a value changed elsewhere is seen at the
// next refresh. Bars is the result without a settings store or a stored value.
CoreViz MonitorViewModel::coreViz() const {
    if (!services_.settings) return CoreViz::bars;
    return CoreVizInfo::fromStored(services_.settings->stringValue(coreVizKey(), QStringLiteral("bars")).toStdString());
}

void MonitorViewModel::setCoreViz(CoreViz viz) {
    // Being equal is not enough to skip the write: with nothing stored coreViz() already gives
    // bars, and choosing bars must still save it as an explicit choice.
    if (viz == coreViz() && services_.settings && services_.settings->contains(coreVizKey())) return;
    if (services_.settings) {
        const auto raw = CoreVizInfo::rawValue(viz);
        services_.settings->setValue(coreVizKey(), QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())));
    }
    emit coreVizChanged();
}

// {0, 0} means either not read yet or not known; callers cannot tell the two apart.
std::pair<int, int> MonitorViewModel::clusterCounts() const { return clusterCounts_.value_or(std::pair{0, 0}); }

std::vector<MetricsHistoryPoint> MonitorViewModel::storedHistory(MetricsHistoryStore::Range range, double now) const {
    return services_.history ? services_.history(range, now) : std::vector<MetricsHistoryPoint>{};
}

// Falls back to the history store's own clock, so the time passed to storedHistory() stays on the
// same scale.
double MonitorViewModel::wallNow() const { return services_.wallNow ? services_.wallNow() : MetricsHistoryStore::wallNow(); }

} // namespace ovra
