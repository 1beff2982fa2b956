#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// A random (version 4) identifier; its text is upper case "8-4-4-4-12" hex.
class Uuid {
public:
    Uuid() = default; // the nil identifier
    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text); // either case

    std::string text() const;
    bool isNil() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace ovra

template <>
struct std::hash<ovra::Uuid> {
    size_t operator()(const ovra::Uuid& u) const noexcept {
        size_t h = 0;
        for (auto b : u.bytes()) h = h * 131 + b;
        return h;
    }
};
