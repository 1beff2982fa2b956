#pragma once
// Network details for the monitor, network and hardware pages: interfaces with their rates,
// the Wi-Fi association, the latency to a fixed host and the machine's public address.
// Each instance keeps its own previous counter sample and its own public-address cache.
#include "infrastructure/network/NetworkEndpoints.h"
#include "infrastructure/network/NetworkInterfaceInfo.h"
#include "infrastructure/network/NetworkSources.h"
#include "infrastructure/network/WiFiInfo.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class NetworkInfoService {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::seconds publicIPCacheLifetime{300};
    // How long the addresses and link kinds of one reading serve interfaces(); the byte
    // counters are read on every call.
    static constexpr std::chrono::seconds detailLifetime{10};
    static constexpr std::size_t longestPublicIP = 63;
    static constexpr std::size_t publicIPBodyCap = 4096;

    explicit NetworkInfoService(NetworkEndpoints endpoints, NetworkSources sources = NetworkSources::system(),
                                Clock clock = &std::chrono::steady_clock::now);
    NetworkInfoService(const NetworkInfoService&) = delete;
    NetworkInfoService& operator=(const NetworkInfoService&) = delete;

    const std::string& pingHost() const { return endpoints_.pingHost; }

    // Listed interfaces with the byte rates since the previous call of interfaces() on this
    // instance, active first, then by kind and name. The addresses and link kinds are read again
    // once they are `detailLifetime` old, and at once when an interface comes or goes. Any
    // thread; never fails (a failed read gives a shorter list).
    std::vector<NetworkInterfaceInfo> interfaces();
    // As interfaces(), without rates and leaving their baseline alone: the live monitor gives
    // the interfaces the rates of its own ticks.
    std::vector<NetworkInterfaceInfo> links();

    // The Wi-Fi association, absent without Wi-Fi or when not joined. Any thread; may block on
    // the system bus for a moment.
    std::optional<WiFiInfo> wifi();

    // The round trip to the ping host (probeTcpLatency), absent when the host did not answer.
    // Blocks; called off the GUI thread.
    std::optional<double> ping() const;

    // The machine's public address, from this instance's cache while it is fresh. Blocks; called
    // off the GUI thread, from any thread.
    std::optional<std::string> publicIP() const;

    static std::string friendlyName(const std::string& id, NetworkInterfaceInfo::Kind kind);
    // The address an echo answer carries: a 2xx status and a body that is, trimmed, one numeric
    // IPv4 or IPv6 address of at most 63 characters.
    static std::optional<std::string> addressFromEcho(int status, const std::string& body);

private:
    struct State;
    struct Details;
    std::vector<NetworkInterfaceInfo> listed(bool withRates);
    std::shared_ptr<const Details> interfaceDetails(const InterfaceCounterMap& sample, std::chrono::steady_clock::time_point now);
    NetworkEndpoints endpoints_;
    NetworkSources sources_;
    Clock clock_;
    std::shared_ptr<State> state_;
};

} // namespace ovra
