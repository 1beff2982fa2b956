#pragma once
#include <QPointer>

namespace ovra {

class LiveMonitor;

// A hold on the live monitor that asks for a tick at an interval. The monitor ticks while
// at least one lease lives, at the shortest interval its leases ask for: the first lease
// starts the timer and, unless it asks otherwise, takes a sample at once; a lease that asks for a shorter interval, or
// the end of the one that did, restarts the timer at the shortest interval still asked for
// (no immediate sample); the end of the last one stops it. Movable; an empty lease holds
// nothing. It may outlive the monitor. The same hold stands for a process watch
// (LiveMonitor::watchProcesses), which asks for the process readings and no tick. GUI thread only.
class MetricsLease {
public:
    MetricsLease() = default;
    MetricsLease(MetricsLease&& other) noexcept;
    MetricsLease& operator=(MetricsLease&& other) noexcept;
    MetricsLease(const MetricsLease&) = delete;
    MetricsLease& operator=(const MetricsLease&) = delete;
    ~MetricsLease();
    explicit operator bool() const;
    // Ends the hold now.
    void reset();

private:
    friend class LiveMonitor;
    MetricsLease(LiveMonitor* monitor, int id);
    QPointer<LiveMonitor> engine_;
    int id_ = 0;
};

} // namespace ovra
