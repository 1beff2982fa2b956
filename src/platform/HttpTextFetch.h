#pragma once
// One small HTTP(S) GET with a hard time-out and a cap on the body.
#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <cstddef>
#include <optional>

namespace ovra {

struct HttpTextResponse {
    int status = 0;  // HTTP status code
    QByteArray body;
};

// Absent on any transport error, when the whole exchange takes longer than `timeout`, or when
// the body exceeds `maxBodyBytes` (the transfer is aborted as soon as it does). Blocks the
// calling thread on a private event loop: call it from a worker thread.
std::optional<HttpTextResponse> fetchSmallText(const QUrl& url, std::chrono::milliseconds timeout,
                                               std::size_t maxBodyBytes);

} // namespace ovra
