#pragma once
// Frames on the daemon's stream socket: a 4-byte big-endian body length, then the body
// (one JSON message). Bodies above the reader's limit are refused without being read; the
// buffer grows as the body arrives.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

struct HelperFrame {
    // Large enough for a maintenance command's whole output (which the daemon caps lower).
    // Replies only: the daemon reads requests with HelperProtocol::maxRequestBytes.
    static constexpr std::uint32_t maxBodyBytes = 32u << 20;
    // A body is read in steps of this size, so the buffer follows the bytes that arrived.
    static constexpr std::size_t growthStepBytes = 64u << 10;

    enum class ReadStatus { ok, closed, oversized, failed, timedOut };

    // Writes one frame; false when the peer is gone or the deadline passed. Never raises SIGPIPE.
    static bool write(int fd, std::string_view body,
                      std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    // Reads one frame into `body`. `closed` = the peer ended the stream before a new frame.
    static ReadStatus read(int fd, std::string& body,
                           std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt,
                           std::uint32_t maxBody = maxBodyBytes);
};

} // namespace ovra
