/*
 * Passes one hold from lease to lease by emptying the source, so whichever object holds it last
 * gives the id to endLease(), unless the monitor has already gone.
 */
#include "infrastructure/monitoring/MetricsLease.h"

#include "infrastructure/monitoring/LiveMonitor.h"

#include <utility>

namespace ovra {

MetricsLease::MetricsLease(LiveMonitor* engine, int id) : engine_(engine), id_(id) {}

MetricsLease::MetricsLease(MetricsLease&& other) noexcept : engine_(std::exchange(other.engine_, nullptr)), id_(other.id_) {}

MetricsLease& MetricsLease::operator=(MetricsLease&& other) noexcept {
    if (this != &other) {
        reset();
        engine_ = std::exchange(other.engine_, nullptr);
        id_ = other.id_;
    }
    return *this;
}

MetricsLease::~MetricsLease() { reset(); }

MetricsLease::operator bool() const { return !engine_.isNull(); }

void MetricsLease::reset() {
    if (auto* engine = engine_.data()) {
        // Cleared before the call, so a reset() reached from within endLease() finds nothing left
        // to end.
        engine_ = nullptr;
        engine->endLease(id_);
    }
}

} // namespace ovra
