// The module's entry point: the calls the program looks up when it opens the module.
#include "platform/network/NetworkModule.h"

namespace ovra {
HttpFetchResult httpGet(const std::string& url, std::chrono::milliseconds timeout, std::size_t maxBodyBytes);
std::optional<double> tcpLatency(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);
} // namespace ovra

extern "C" __attribute__((visibility("default"))) const ovra::NetworkCalls* ovra_network_calls() {
    static const ovra::NetworkCalls calls{.httpGet = &ovra::httpGet, .tcpLatency = &ovra::tcpLatency};
    return &calls;
}
