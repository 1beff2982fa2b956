#pragma once
// The network calls (HTTP fetches, the latency probe) live in a module of their own, opened the
// first time one is asked for: the window opens without loading and relocating the toolkit's
// network library and the libraries it brings (Kerberos, proxy lookup). The module is built
// from this tree and installed beside the program. Any thread.
#include "platform/network/HttpFetcher.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ovra {

// What the module's entry point (`ovra_network_calls`) hands out.
struct NetworkCalls {
    HttpFetchResult (*httpGet)(const std::string& url, std::chrono::milliseconds timeout, std::size_t maxBodyBytes);
    std::optional<double> (*tcpLatency)(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);
};

namespace network_module {
// The module, opened on the first call; null when it is missing or unusable (said once in the
// log): nothing is fetched then.
const NetworkCalls* calls();
} // namespace network_module

} // namespace ovra
