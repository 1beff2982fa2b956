/*
 * Passes the probe on to the network module; without the module the latency is absent, as for an
 * unanswered probe.
 */
#include "platform/network/TcpLatencyProbe.h"

#include "platform/network/NetworkModule.h"

namespace ovra {

std::optional<double> probeTcpLatency(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
    if (const auto* network = network_module::calls()) return network->tcpLatency(host, port, timeout);
    return std::nullopt;
}

} // namespace ovra
