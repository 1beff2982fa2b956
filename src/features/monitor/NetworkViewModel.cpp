/*
 * Holds the network page's readings and keeps them current between start() and stop(). Interfaces
 * and rates are read straight from the monitor while running and from copies taken by stop()
 * afterwards; the Wi-Fi link is copied at each detail change. The timer drives refreshSlow, which
 * probes latency and public address in the background, and retryPublicIP asks for the address
 * alone. Results land in the members first, then changed() tells the page to read them.
 */
#include "features/monitor/NetworkViewModel.h"

#include "infrastructure/BackgroundCall.h"
#include "infrastructure/monitoring/LiveMonitor.h"
#include "infrastructure/network/NetworkInfoService.h"

namespace ovra {

// Both lambdas hold the service by shared pointer, so it lives as long as the reads do. Without a
// service the host is empty and the probes find nothing.
NetworkReads NetworkReads::of(std::shared_ptr<NetworkInfoService> service) {
    NetworkReads r;
    r.pingHost = service ? service->pingHost() : std::string{};
    r.ping = [service] { return service ? service->ping() : std::nullopt; };
    r.publicIP = [service] { return service ? service->publicIP() : std::nullopt; };
    return r;
}

NetworkViewModel::NetworkViewModel(NetworkReads reads, LiveMonitor* monitor, Options options, QObject* parent)
    : QObject(parent), reads_(std::make_shared<const NetworkReads>(std::move(reads))), monitor_(monitor), options_(options) {
    timer_.setInterval(probeIntervalMs);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &NetworkViewModel::timerFired);
    if (monitor)
        connect(monitor, &LiveMonitor::detailChanged, this, [this] {
            // Ignored once stopped, so the Wi-Fi link stays as it was then.
            if (running_) takeDetail();
        });
}

NetworkViewModel::~NetworkViewModel() = default;

void NetworkViewModel::start() {
    if (running_) return;
    // Set before takeDetail, whose changed() makes listeners read interfaces() and the totals, and
    // these go to the monitor only while running.
    running_ = true;
    takeDetail();
    if (!options_.inline_) timer_.start();
    refreshSlow();
}

void NetworkViewModel::stop() {
    if (!running_) return;
    // Copied while running_ is still true, as these getters return the stored values once it is
    // false.
    interfaces_ = interfaces();
    totalDown_ = totalDown();
    totalUp_ = totalUp();
    running_ = false;
    timer_.stop();
}

void NetworkViewModel::timerFired() {
    if (running_) refreshSlow();
}

void NetworkViewModel::takeDetail() {
    if (!monitor_) return;
    wifi_ = monitor_->detail().wifi;
    emit changed();
}

void NetworkViewModel::refreshSlow() {
    if (options_.inline_) {
        // Counts rounds, not single probes: a round that starts one or both adds one.
        ++slowProbes_;
        ping_ = reads_->ping ? reads_->ping() : std::nullopt;
        takePublicIP(reads_->publicIP ? reads_->publicIP() : std::nullopt);
        emit changed();
        return;
    }
    // Each probe runs on its own and publishes when it ends; one still running (an unanswered
    // ping, a slow address service) is not started again until it ends or times out.
    if (pingPending_ && addressPending_) return;
    ++slowProbes_;
    if (!pingPending_) {
        pingPending_ = true;
        runInBackground(
            this, [reads = reads_](std::stop_token) { return reads->ping ? reads->ping() : std::nullopt; },
            [this](std::optional<double> ms) {
                pingPending_ = false;
                ping_ = ms;
                emit changed();
            });
    }
    if (!addressPending_) {
        addressPending_ = true;
        runInBackground(
            this, [reads = reads_](std::stop_token) { return reads->publicIP ? reads->publicIP() : std::nullopt; },
            [this](std::optional<std::string> address) {
                addressPending_ = false;
                takePublicIP(std::move(address));
                emit changed();
            });
    }
}

// A failed lookup never clears a known address: the state turns to failed only when there is none,
// and otherwise stays as it was.
void NetworkViewModel::takePublicIP(std::optional<std::string> address) {
    if (address) {
        publicIP_ = std::move(address);
        publicIPState_ = PublicIPState::found;
    } else if (!publicIP_) {
        publicIPState_ = PublicIPState::failed;
    }
}

void NetworkViewModel::retryPublicIP() {
    if (retrying_) return;
    retrying_ = true;
    if (!publicIP_) publicIPState_ = PublicIPState::fetching;
    emit changed();
    const auto done = [this](std::optional<std::string> address) {
        // Cleared before changed(), so a listener may ask for another retry at once.
        retrying_ = false;
        takePublicIP(std::move(address));
        emit changed();
    };
    if (options_.inline_) {
        done(reads_->publicIP ? reads_->publicIP() : std::nullopt);
        return;
    }
    runInBackground(
        this, [reads = reads_](std::stop_token) { return reads->publicIP ? reads->publicIP() : std::nullopt; }, done);
}

// If the monitor is gone, this falls back to the last stored list, empty if stop() never filled
// it.
const std::vector<NetworkInterfaceInfo>& NetworkViewModel::interfaces() const {
    return running_ && monitor_ ? monitor_->interfaces() : interfaces_;
}

double NetworkViewModel::totalDown() const {
    if (!running_ || !monitor_) return totalDown_;
    // Before the first snapshot the rate reads as zero.
    return monitor_->snapshot() ? monitor_->snapshot()->netDownBytesPerSec : 0;
}

double NetworkViewModel::totalUp() const {
    if (!running_ || !monitor_) return totalUp_;
    return monitor_->snapshot() ? monitor_->snapshot()->netUpBytesPerSec : 0;
}

// The first active interface with an IPv4 address wins, in list order; inactive ones are passed
// over even if they have one.
std::optional<std::string> NetworkViewModel::primaryIPv4() const {
    for (const auto& i : interfaces())
        if (i.isActive && i.ipv4) return i.ipv4;
    return std::nullopt;
}

} // namespace ovra
