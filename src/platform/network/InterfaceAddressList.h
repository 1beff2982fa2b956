#pragma once
// The machine's interface addresses as getifaddrs lists them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ovra {

struct InterfaceAddressEntry {
    enum class Family { ipv4, ipv6, link };
    std::string name;
    Family family = Family::ipv4;
    std::string text;                       // numeric address (ipv4 / ipv6, zone included)
    std::array<std::uint8_t, 6> hardware{}; // link entries with a 6-byte address only
};

// Every IPv4, IPv6 and 6-byte link-level entry in the system's order; empty when the list
// cannot be read. An address that cannot be formatted is left out. Any thread.
std::vector<InterfaceAddressEntry> listInterfaceAddresses();

} // namespace ovra
