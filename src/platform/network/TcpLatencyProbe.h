#pragma once
// Time to open a plain TCP connection (no data sent).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ovra {

// Milliseconds from the start of the connection (name lookup included) until the handshake
// completes; absent when it fails or does not complete within `timeout`. Blocks the calling
// thread on a private event loop: call it from a worker thread.
std::optional<double> probeTcpLatency(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);

} // namespace ovra
