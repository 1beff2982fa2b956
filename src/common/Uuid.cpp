#include "common/Uuid.h"

#include <random>
#include <sys/random.h>

namespace ovra {

Uuid Uuid::random() {
    Uuid u;
    size_t got = 0;
    while (got < u.bytes_.size()) {
        ssize_t n = getrandom(u.bytes_.data() + got, u.bytes_.size() - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got < u.bytes_.size()) {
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
