/*
 * Translates interface kinds to raw texts and back through one table, and to symbol names through
 * a separate switch.
 */
#include "infrastructure/network/NetworkInterfaceInfo.h"

#include <array>
#include <utility>

namespace ovra {

namespace {

using Kind = NetworkInterfaceInfo::Kind;

// A new kind needs a row here and a larger array size. Without a row, rawValue writes it as
// "other", and it reads back as Kind::other.
constexpr std::array<std::pair<Kind, std::string_view>, 6> kRaw{{
    {Kind::wifi, "wifi"},
    {Kind::ethernet, "ethernet"},
    {Kind::cellular, "cellular"},
    {Kind::loopback, "loopback"},
    {Kind::vpn, "vpn"},
    {Kind::other, "other"},
}};

} // namespace

std::string_view NetworkInterfaceInfo::rawValue(Kind kind) {
    for (const auto& [k, raw] : kRaw)
        if (k == kind) return raw;
    return "other";
}

std::optional<Kind> NetworkInterfaceInfo::kindFromRawValue(std::string_view raw) {
    for (const auto& [k, text] : kRaw)
        if (text == raw) return k;
    // The match is exact, so "WiFi" gives nothing; unknown text is not turned into Kind::other.
    return std::nullopt;
}

std::string_view NetworkInterfaceInfo::icon(Kind kind) {
    switch (kind) {
    case Kind::wifi: return "wifi";
    case Kind::ethernet: return "cable.connector";
    case Kind::cellular: return "antenna.radiowaves.left.and.right";
    case Kind::loopback: return "arrow.triangle.2.circlepath";
    case Kind::vpn: return "lock.shield";
    case Kind::other: break;
    }
    return "network";
}

} // namespace ovra
