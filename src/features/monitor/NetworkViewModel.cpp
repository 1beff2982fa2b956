#include "features/monitor/NetworkViewModel.h"

#include "infrastructure/BackgroundCall.h"
#include "infrastructure/network/NetworkInfoService.h"

#include <QPointer>

namespace ovra {

NetworkReads NetworkReads::of(std::shared_ptr<NetworkInfoService> service) {
    NetworkReads r;
    r.pingHost = service ? service->pingHost() : std::string{};
    r.interfaces = [service] { return service ? service->interfaces() : std::vector<NetworkInterfaceInfo>{}; };
    r.wifi = [service] { return service ? service->wifi() : std::nullopt; };
    r.ping = [service] { return service ? service->ping() : std::nullopt; };
    r.publicIP = [service] { return service ? service->publicIP() : std::nullopt; };
    return r;
}

NetworkViewModel::NetworkViewModel(NetworkReads reads, QObject* parent) : NetworkViewModel(std::move(reads), Options{}, parent) {}

NetworkViewModel::NetworkViewModel(NetworkReads reads, Options options, QObject* parent)
    : QObject(parent), reads_(std::make_shared<const NetworkReads>(std::move(reads))), options_(options) {
    if (!options_.inline_) lane_ = std::make_unique<BackgroundLane>("app.ovra.network");
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &NetworkViewModel::timerFired);
}

// The lane finishes what is queued on a worker, not here; its results find no model and are
// dropped.
NetworkViewModel::~NetworkViewModel() { endLaneInBackground(std::move(lane_)); }

void NetworkViewModel::start() {
    if (running_) return;
    running_ = true;
    // The first read only seeds the service's counters, so the next rates cover this moment on.
    if (options_.inline_) {
        if (reads_->interfaces) reads_->interfaces();
    } else {
        lane_->submit([reads = reads_] {
            if (reads->interfaces) reads->interfaces();
        });
    }
    refresh();
    if (!options_.inline_) timer_.start();
    refreshSlow();
}

void NetworkViewModel::stop() {
    if (!running_) return;
    running_ = false;
    timer_.stop();
}

void NetworkViewModel::timerFired() {
    if (running_) refresh();
}

void NetworkViewModel::publish(std::vector<NetworkInterfaceInfo> list, std::optional<WiFiInfo> wifi) {
    interfaces_ = std::move(list);
    wifi_ = std::move(wifi);
    emit changed();
}

void NetworkViewModel::refresh() {
    ++slowTick_;
    const bool probe = slowTick_ % 10 == 0;
    const auto read = [reads = reads_] {
        auto list = reads->interfaces ? reads->interfaces() : std::vector<NetworkInterfaceInfo>{};
        auto wifi = reads->wifi ? reads->wifi() : std::nullopt;
        return std::make_pair(std::move(list), std::move(wifi));
    };
    if (options_.inline_) {
        auto [list, wifi] = read();
        publish(std::move(list), std::move(wifi));
    } else if (!readPending_) {
        // A read still under way (a slow driver) is not queued behind: this second is skipped.
        readPending_ = true;
        QPointer<NetworkViewModel> guard(this);
        lane_->submit([read, guard] {
            auto result = std::make_shared<decltype(read())>(read());
            postToGui(guard, [guard, result] {
                guard->readPending_ = false;
                guard->publish(std::move(result->first), std::move(result->second));
            });
        });
    }
    if (probe) refreshSlow();
}

void NetworkViewModel::refreshSlow() {
    if (options_.inline_) {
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

double NetworkViewModel::totalDown() const {
    double sum = 0;
    for (const auto& i : interfaces_) sum += i.downBytesPerSec;
    return sum;
}

double NetworkViewModel::totalUp() const {
    double sum = 0;
    for (const auto& i : interfaces_) sum += i.upBytesPerSec;
    return sum;
}

std::optional<std::string> NetworkViewModel::primaryIPv4() const {
    for (const auto& i : interfaces_)
        if (i.isActive && i.ipv4) return i.ipv4;
    return std::nullopt;
}

} // namespace ovra
