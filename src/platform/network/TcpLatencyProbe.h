#pragma once
// The round trip to a TLS host: a hello sent over a fresh TCP connection and the first byte of
// its answer.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ovra {

// Milliseconds from the hello to the first byte of the host's answer, once the connection is
// open; absent when nothing answers with a TLS record within `timeout` (a connection refused,
// closed or taken by something on the way that does not speak for the host, such as a proxy
// that accepts every connection). Blocks the calling thread on a private event loop: call it
// from a worker thread.
std::optional<double> probeTcpLatency(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);

} // namespace ovra
