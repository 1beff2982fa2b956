#pragma once
#include <QPointer>

namespace ovra {

class MetricsEngine;

// A hold on the metrics engine that asks for a sample at an interval. The engine samples while
// at least one lease lives, at the shortest interval its leases ask for: the first lease
// starts the timer and takes a sample at once; a lease that asks for a shorter interval, or
// the end of the one that did, restarts the timer at the shortest interval still asked for
// (no immediate sample); the end of the last one stops it. Movable; an empty lease holds
// nothing. It may outlive the engine. GUI thread only.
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
    friend class MetricsEngine;
    MetricsLease(MetricsEngine* engine, int id);
    QPointer<MetricsEngine> engine_;
    int id_ = 0;
};

} // namespace ovra
