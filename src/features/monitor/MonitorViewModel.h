#pragma once
// The monitor page's state and lifecycle, apart from its widgets: the shared live monitor it
// leases while shown (and whose process readings it watches while a tab that lists processes
// shows), the machine facts read off the GUI thread on every showing, the
// temperature list and the network model of the monitor's detail passes (every three seconds,
// every second on the network tab), the selected tab, the history range and the per-core view
// setting. GUI thread only; changed() announces every change the page draws.
#include "features/monitor/EngineState.h"
#include "features/monitor/MonitorTab.h"
#include "features/monitor/NetworkViewModel.h"
#include "infrastructure/monitoring/MetricsHistoryStore.h"
#include "infrastructure/monitoring/MetricsLease.h"
#include "infrastructure/monitoring/SensorReader.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ovra {

class Defaults;
class LiveMonitor;
struct PageContext;

// What the page reads. The live set comes from the composition root; tests hand in fakes.
struct MonitorServices {
    LiveMonitor* engine = nullptr; // shared; outlives the page
    std::function<MachineInfo()> machineInfo;
    // Performance and efficiency core counts of the hardware profile.
    std::function<std::pair<int, int>()> clusterCounts;
    std::function<std::vector<MetricsHistoryPoint>(MetricsHistoryStore::Range, double)> history;
    std::function<double()> wallNow; // seconds since 1970
    NetworkReads network;
    std::shared_ptr<Defaults> settings;
    // Read the machine facts and run the network model's probes on the calling thread (tests).
    bool inlineReads = false;
    // Keeps the services above alive as long as the page.
    std::shared_ptr<void> keepAlive;

    static MonitorServices of(const PageContext& context);
};

class MonitorViewModel : public QObject {
    Q_OBJECT
public:
    // Seconds between the monitor's detail passes while the page is shown on `tab`.
    static double detailInterval(MonitorTab tab);
    // Whether `tab` lists the busiest processes (its processes card).
    static bool listsProcesses(MonitorTab tab);

    MonitorViewModel(MonitorServices services, MonitorTab initialTab, QObject* parent = nullptr);
    ~MonitorViewModel() override;

    // The page came on screen / left it. Balanced: a second appear without a disappear between
    // them changes nothing, so the page never holds more than one lease.
    void appear();
    void disappear();
    bool shown() const { return shown_; }

    MonitorTab tab() const { return tab_; }
    void setTab(MonitorTab tab);
    MetricsHistoryStore::Range historyRange() const { return historyRange_; }
    void setHistoryRange(MetricsHistoryStore::Range range);
    CoreViz coreViz() const;
    void setCoreViz(CoreViz viz);

    const EngineState& engine() const { return engine_; }
    const std::optional<MachineInfo>& info() const { return info_; }
    const std::vector<TempReading>& allTemps() const { return allTemps_; }
    NetworkViewModel& network() { return *network_; }
    const NetworkViewModel& network() const { return *network_; }
    LiveMonitor* liveMonitor() const { return services_.engine; }

    std::pair<int, int> clusterCounts() const;
    std::vector<MetricsHistoryPoint> storedHistory(MetricsHistoryStore::Range range, double now) const;
    double wallNow() const;

signals:
    void engineChanged();
    // The engine's copy took a reading of the processes made apart from the ticks.
    void processesChanged();
    void networkChanged();
    void tempsChanged();
    void infoChanged();
    void tabChanged();
    void historyRangeChanged();
    void coreVizChanged();

private:
    struct MachineFacts {
        std::optional<MachineInfo> info;
        std::optional<std::pair<int, int>> clusterCounts;
    };
    void takeTemperatures();
    // Holds the process watch while the page is shown on a tab that lists processes.
    void followProcesses();
    void readMachineFacts();
    void applyMachineFacts(MachineFacts facts);

    MonitorServices services_;
    std::unique_ptr<NetworkViewModel> network_;
    bool shown_ = false;
    MetricsLease lease_; // on the engine while shown
    MetricsLease processWatch_;
    MonitorTab tab_;
    MetricsHistoryStore::Range historyRange_ = MetricsHistoryStore::Range::minute;
    EngineState engine_;
    std::optional<MachineInfo> info_;
    std::vector<TempReading> allTemps_;
    bool factsReadPending_ = false;
    std::optional<std::pair<int, int>> clusterCounts_;
};

} // namespace ovra
