#include "common/Uuid.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <pthread.h>
#include <random>
#include <span>
#include <sys/random.h>

namespace ovra {

namespace {

// The kernel's random bytes, taken a few hundred at a time: a scan names thousands of items,
// and one call to the kernel for each name was a visible part of its time. Each thread has its
// own pool; a child process made by fork drops the pool it inherited, so that it never hands
// out the names its parent hands out.
std::atomic<unsigned> forks{0};
[[maybe_unused]] const int forksCounted = pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1, std::memory_order_relaxed); });

struct Pool {
    std::array<std::uint8_t, 512> bytes;
    std::size_t left = 0;
    unsigned forks = 0;
};

// Fills `out` from the pool; false when the kernel gives no bytes.
bool take(std::span<std::uint8_t> out) {
    thread_local Pool pool;
    const unsigned now = forks.load(std::memory_order_relaxed);
    if (pool.forks != now) {
        pool.left = 0;
        pool.forks = now;
    }
    if (pool.left < out.size()) {
        std::size_t got = 0;
        while (got < pool.bytes.size()) {
            const ssize_t n = getrandom(pool.bytes.data() + got, pool.bytes.size() - got, 0);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        pool.left = pool.bytes.size();
    }
    pool.left -= out.size();
    std::memcpy(out.data(), pool.bytes.data() + pool.left, out.size());
    return true;
}

} // namespace

Uuid Uuid::random() {
    Uuid u;
    if (!take(u.bytes_)) {
        std::random_device rd;
        for (auto& b : u.bytes_) b = static_cast<std::uint8_t>(rd());
    }
    u.bytes_[6] = static_cast<std::uint8_t>((u.bytes_[6] & 0x0F) | 0x40);
    u.bytes_[8] = static_cast<std::uint8_t>((u.bytes_[8] & 0x3F) | 0x80);
    return u;
}

std::optional<Uuid> Uuid::parse(std::string_view t) {
    if (t.size() != 36) return std::nullopt;
    Uuid u;
    size_t bi = 0;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < t.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (t[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int hi = hex(t[i]), lo = hex(t[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        u.bytes_[bi++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return u;
}

std::string Uuid::text() const {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(digits[bytes_[i] >> 4]);
        s.push_back(digits[bytes_[i] & 0xF]);
    }
    return s;
}

bool Uuid::isNil() const {
    for (auto b : bytes_)
        if (b) return false;
    return true;
}

} // namespace ovra
