#include "shared/HelperFrame.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ovra {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until fd is ready for `events`; false on time-out or error.
bool waitReady(int fd, short events, std::optional<Clock::time_point> deadline) {
    if (!deadline) return true;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60'000)));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// 1 = all read, 0 = end of stream before anything was read, -1 = error/short, -2 = time-out.
int readExactly(int fd, char* out, size_t size, std::optional<Clock::time_point> deadline) {
    size_t done = 0;
    while (done < size) {
        if (!waitReady(fd, POLLIN, deadline)) return -2;
        const ssize_t n = ::recv(fd, out + done, size - done, deadline ? MSG_DONTWAIT : 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n == 0) {
            return done == 0 ? 0 : -1;
        } else if (errno != EINTR && errno != EAGAIN) {
            return -1;
        }
    }
    return 1;
}

} // namespace

bool HelperFrame::write(int fd, std::string_view body, std::optional<Clock::time_point> deadline) {
    if (body.size() > maxBodyBytes) return false;
    const auto n = static_cast<std::uint32_t>(body.size());
    std::string frame;
    frame.reserve(4 + body.size());
    frame.push_back(static_cast<char>((n >> 24) & 0xff));
    frame.push_back(static_cast<char>((n >> 16) & 0xff));
    frame.push_back(static_cast<char>((n >> 8) & 0xff));
    frame.push_back(static_cast<char>(n & 0xff));
    frame.append(body);
    size_t done = 0;
    while (done < frame.size()) {
        if (!waitReady(fd, POLLOUT, deadline)) return false;
        // With a deadline, never block inside send: a peer that stops reading would hold a
        // blocking send of a large frame for ever, past any deadline.
        const int flags = MSG_NOSIGNAL | (deadline ? MSG_DONTWAIT : 0);
        const ssize_t w = ::send(fd, frame.data() + done, frame.size() - done, flags);
        if (w > 0)
            done += static_cast<size_t>(w);
        else if (w < 0 && errno != EINTR && errno != EAGAIN)
            return false;
    }
    return true;
}

HelperFrame::ReadStatus HelperFrame::read(int fd, std::string& body, std::optional<Clock::time_point> deadline,
                                          std::uint32_t maxBody) {
    unsigned char header[4];
    const int h = readExactly(fd, reinterpret_cast<char*>(header), 4, deadline);
    if (h == 0) return ReadStatus::closed;
    if (h == -2) return ReadStatus::timedOut;
    if (h < 0) return ReadStatus::failed;
    const std::uint32_t n = (std::uint32_t(header[0]) << 24) | (std::uint32_t(header[1]) << 16) |
                            (std::uint32_t(header[2]) << 8) | std::uint32_t(header[3]);
    if (n > maxBody) return ReadStatus::oversized;
    // The buffer grows with what arrives, never ahead of it by more than one step: a length
    // announced and not sent costs nothing.
    body.clear();
    body.shrink_to_fit();
    std::size_t done = 0;
    while (done < n) {
        const std::size_t step = std::min<std::size_t>(n - done, growthStepBytes);
        body.resize(done + step);
        const int b = readExactly(fd, body.data() + done, step, deadline);
        if (b == -2) return ReadStatus::timedOut;
        if (b != 1) return ReadStatus::failed;
        done += step;
    }
    return ReadStatus::ok;
}

} // namespace ovra
