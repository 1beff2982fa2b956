#pragma once
// The network page's live state: the interfaces and the Wi-Fi link of the live monitor's detail
// passes (the page's lease sets their pace), the rates of its latest tick (each interface's and
// the machine's, from one reading), and the latency and public address, probed at start and then
// every ten seconds off the GUI thread. A probe still
// running is never started again: a slow service skips its turns instead of piling up work,
// and each probe publishes on its own. Members are used on the GUI thread; changed() announces
// every publication.
#include "infrastructure/network/NetworkInterfaceInfo.h"
#include "infrastructure/network/WiFiInfo.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class LiveMonitor;
class NetworkInfoService;

// The blocking probes the model makes; any thread. The live set wraps one NetworkInfoService.
struct NetworkReads {
    std::function<std::optional<double>()> ping;
    std::function<std::optional<std::string>()> publicIP;
    std::string pingHost;

    static NetworkReads of(std::shared_ptr<NetworkInfoService> service);
};

class NetworkViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr int probeIntervalMs = 10'000;

    struct Options {
        // Run every probe on the calling thread (tests); the timer is then driven by hand.
        bool inline_ = false;
    };

    // `monitor` (may be none, and may go before the model) gives the interfaces and the link.
    NetworkViewModel(NetworkReads reads, LiveMonitor* monitor, Options options, QObject* parent = nullptr);
    ~NetworkViewModel() override;

    // Shows the monitor's readings and follows them, and probes; nothing when already running.
    void start();
    // Ends following and probing; nothing when not running. Probes under way still publish.
    void stop();
    bool running() const { return running_; }

    // One firing of the ten-second probe timer.
    void timerFired();
    // Looks the public address up again now (the user asked to after a failure); nothing while
    // a lookup is under way.
    void retryPublicIP();

    // Where the public address lookup stands: under way with nothing found yet, found (the
    // last address found stays shown), or failed with nothing to show.
    enum class PublicIPState { fetching, found, failed };
    PublicIPState publicIPState() const { return publicIPState_; }

    // While running, the monitor's latest (LiveMonitor::interfaces); after stop(), those of then.
    const std::vector<NetworkInterfaceInfo>& interfaces() const;
    const std::optional<WiFiInfo>& wifi() const { return wifi_; }
    const std::optional<std::string>& publicIP() const { return publicIP_; }
    const std::optional<double>& ping() const { return ping_; }
    const std::string& pingHost() const { return reads_->pingHost; }
    int slowProbesStarted() const { return slowProbes_; }

    // The machine's rates of the same tick as the interfaces' (SystemSnapshot::netDownBytesPerSec).
    double totalDown() const;
    double totalUp() const;
    std::optional<std::string> primaryIPv4() const;

signals:
    void changed();

private:
    void takeDetail();
    void refreshSlow();
    void takePublicIP(std::optional<std::string> address);

    std::shared_ptr<const NetworkReads> reads_;
    QPointer<LiveMonitor> monitor_;
    Options options_;
    QTimer timer_;
    bool running_ = false;
    bool pingPending_ = false;
    bool addressPending_ = false;
    int slowProbes_ = 0;

    // What the model showed when it stopped.
    std::vector<NetworkInterfaceInfo> interfaces_;
    double totalDown_ = 0, totalUp_ = 0;
    std::optional<WiFiInfo> wifi_;
    std::optional<std::string> publicIP_;
    PublicIPState publicIPState_ = PublicIPState::fetching;
    bool retrying_ = false;
    std::optional<double> ping_;
};

} // namespace ovra
