#pragma once
// The app's one live monitor. Leased: while at least one lease lives, it ticks at the shortest
// interval its leases ask for (the tray every 2 s, a page every second), reads the machine on
// its own sampling lane and publishes on the GUI thread the latest snapshot, the 60-value
// histories, the home volume, the CPU cluster frequencies and, about every 6 s, the slow
// readings of the detail lane (sensors, fans, storage, interfaces, the battery and the Wi-Fi
// link); a page that shows those readings asks for a faster detail pace through its lease. The
// busiest processes are read only while a view that lists them holds a process watch. Each tick
// is announced with changed(), each detail pass with detailChanged(). The pages read the
// machine's live figures only here.
// Everything except the sources runs on the GUI thread, which never reads the system itself.
// At most one sample is on its way at a time: a tick that comes while one is still being
// taken or waits to be published is skipped, so a slow machine or a busy GUI thread never
// builds up a backlog of samples; a detail pass still running is not queued again either.
#include "infrastructure/monitoring/MetricsLease.h"
#include "infrastructure/monitoring/MonitorSources.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ovra {

class LiveMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int historyLength = 60;
    // The interval of a page's lease, seconds.
    static constexpr double pageInterval = 1.0;

    // One reading step: runs off the GUI thread and returns its publication, which runs on the
    // GUI thread.
    using Step = std::function<std::function<void()>()>;
    using Lane = std::function<void(Step step)>;
    // Where the steps run; empty: serial queues of the monitor's own. Tests may run a step and
    // its publication at once on the calling thread.
    struct Lanes {
        Lane sample;
        Lane detail;
    };

    explicit LiveMonitor(std::shared_ptr<MonitorSources> sources, Lanes lanes = {}, QObject* parent = nullptr);
    ~LiveMonitor() override;

    // What the tick numbered `tick` (from 0) reads besides the snapshot and the home volume, at
    // `interval` seconds: the slow readings about every 2 s (processes, while watched) and every
    // 6 s (detail),
    // whatever the rate, or the detail about every `detail` seconds when a lease asks for that
    // pace (on every tick when it is not longer than the interval); below 2 s the frequencies
    // are measured on the ticks between two process readings (at slower rates the detail pass
    // measures them).
    struct Reads {
        bool processes = false;
        bool frequency = false;
        bool detail = false;
        bool operator==(const Reads&) const = default;
    };
    static Reads readsOf(std::int64_t tick, double interval, std::optional<double> detail = std::nullopt);

    // A hold on the monitor that asks for a tick every `seconds` and, when given, a detail pass
    // about every `detailSeconds` (see MetricsLease). The first lease ticks at once unless
    // `tickNow` is false.
    [[nodiscard]] MetricsLease lease(double seconds = pageInterval, bool tickNow = true,
                                     std::optional<double> detailSeconds = std::nullopt);
    int leaseCount() const { return static_cast<int>(leases_.size()); }
    // A hold that asks for the busiest processes: the ticks read them (about every 2 s, see
    // readsOf) only while at least one such hold lives, and on the monitor's first tick, as
    // reading every process costs more than the rest of a tick. The first hold has them read at
    // once, apart from the ticks, and published with processesChanged(): a view that comes on
    // screen lists processes as they are then, not as they were when the last one left (until
    // that reading comes, the lists are the last ones read). It does not make the monitor tick;
    // see MetricsLease.
    [[nodiscard]] MetricsLease watchProcesses();
    int processWatchCount() const { return static_cast<int>(processWatches_.size()); }
    // Holds back the slow readings no view asked for (the first tick's processes and machine
    // facts, a detail pass no lease asked a pace for) until release, which takes the ones held
    // back at once: the app's first window shows none of them, and a start-up that reads them
    // beside it waits for them on a busy or single processor. A watch, and a lease that asks
    // for a detail pace, take theirs as before. The machine facts read on release are not
    // announced: the next tick's changed() is.
    void holdUnaskedReadings() { holding_ = true; }
    void releaseUnaskedReadings();
    bool isRunning() const { return timer_.isActive(); }
    const QTimer& timer() const { return timer_; }
    // Seconds: the shortest interval a lease asks for (the last one while none lives).
    double interval() const { return interval_; }
    // Seconds: the shortest detail pace a living lease asks for; none: the monitor's own.
    std::optional<double> detailInterval() const { return detailInterval_; }

    // One tick, as the timer runs it; the result is published asynchronously. Skipped
    // (returns false) while the previous tick has not been published yet.
    bool tick();
    // Whether a tick is on its way (taken on the lane or waiting for the GUI thread).
    bool isSampling() const { return sampling_; }
    // The ticks taken so far.
    std::int64_t tickCount() const { return ticks_; }

    const std::optional<SystemSnapshot>& snapshot() const { return snapshot_; }
    const std::optional<VolumeCapacity>& capacity() const { return capacity_; }
    const std::optional<MachineInfo>& machineInfo() const { return machineInfo_; }
    const std::vector<double>& cpuHistory() const { return cpuHistory_; }
    const std::vector<double>& memHistory() const { return memHistory_; }
    const std::vector<double>& gpuHistory() const { return gpuHistory_; }
    const std::vector<double>& netDownHistory() const { return netDownHistory_; }
    const std::vector<double>& netUpHistory() const { return netUpHistory_; }
    const std::vector<double>& diskReadHistory() const { return diskReadHistory_; }
    const std::vector<double>& diskWriteHistory() const { return diskWriteHistory_; }
    const std::vector<std::vector<double>>& perCoreHistory() const { return perCoreHistory_; }
    const std::vector<ProcessUsage>& topByCPU() const { return topByCPU_; }
    const std::vector<ProcessUsage>& topByMemory() const { return topByMemory_; }
    std::optional<double> cpuFreqP() const { return cpuFreqP_; }
    std::optional<double> cpuFreqE() const { return cpuFreqE_; }
    // What the monitor reads; GUI thread calls only (the history and alert calls).
    MonitorSources& sources() const { return *sources_; }
    // The last detail pass.
    const DetailReading& detail() const { return detail_; }
    // The last detail pass's interfaces with the rates of the latest tick, so each row moves with
    // the machine's rates and the counted rows add up to them (see SystemSnapshot::netInterfaces).
    const std::vector<NetworkInterfaceInfo>& interfaces() const { return interfaces_; }
    // `list` with the rates of `snapshot`'s reading: an interface it has no reading of shows none.
    static std::vector<NetworkInterfaceInfo> withRates(std::vector<NetworkInterfaceInfo> list,
                                                       const std::optional<SystemSnapshot>& snapshot);

    // Fixed figures shown in place of the machine's (renders with sample data); a field left
    // empty keeps what the ticks read. Not announced: the caller tells its readers.
    struct Figures {
        std::optional<std::vector<double>> cpuHistory, memHistory, gpuHistory, netDownHistory, netUpHistory;
        std::optional<double> cpuFreqP, cpuFreqE;
        std::optional<std::vector<NetworkInterfaceInfo>> networkInterfaces;
    };
    void showFigures(const Figures& figures);

signals:
    // Every tick's publication, also of equal values.
    void changed();
    // A detail pass published its readings.
    void detailChanged();
    // A reading of the processes taken apart from the ticks (a first watch began) was
    // published; the ticks' own readings come with changed().
    void processesChanged();

private:
    struct TickResult;
    friend class MetricsLease;
    void endLease(int id);
    // Restarts the timer when the shortest interval asked for changed.
    void followLeases();
    void startTimer();
    void apply(const TickResult& r);
    void readDetail();
    void applyDetail(DetailReading reading);
    void readProcesses();
    // Merges a frequency measurement: a cluster without a value keeps its last one; one the
    // machine lacks stays absent.
    void takeFrequency(const CpuFrequencyPair& f);
    static void push(std::vector<double>& history, double value);

    std::shared_ptr<MonitorSources> sources_;
    Lanes lanes_;
    std::shared_ptr<void> sampleQueue_, detailQueue_; // own the default lanes
    QTimer timer_;
    struct Pace {
        double seconds;
        std::optional<double> detail;
    };
    std::map<int, Pace> leases_; // by lease
    std::set<int> processWatches_;
    int nextLease_ = 0; // the last identifier given to a lease or a watch
    bool sampling_ = false;
    bool detailInFlight_ = false;
    bool processesInFlight_ = false;
    bool holding_ = false;
    bool processesHeld_ = false, detailHeld_ = false; // left out while held, read on release
    std::int64_t ticks_ = 0;
    // Before any lease, ticks come only when asked for (after a clean) and read at the tray's pace.
    double interval_ = 2.0;
    std::optional<double> detailInterval_;

    std::optional<SystemSnapshot> snapshot_;
    std::optional<VolumeCapacity> capacity_;
    std::optional<MachineInfo> machineInfo_;
    std::vector<double> cpuHistory_, memHistory_, gpuHistory_, netDownHistory_, netUpHistory_, diskReadHistory_,
        diskWriteHistory_;
    std::vector<std::vector<double>> perCoreHistory_;
    std::vector<ProcessUsage> topByCPU_, topByMemory_;
    std::optional<double> cpuFreqP_, cpuFreqE_;
    DetailReading detail_;
    std::vector<NetworkInterfaceInfo> interfaces_;
    bool fixedInterfaces_ = false; // shown figures: the ticks leave their rates alone
};

} // namespace ovra
