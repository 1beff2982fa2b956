/*
 * Parses the host as numeric IPv4, then IPv6, without any name lookup.
 */
#include "platform/network/LoopbackAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace ovra {

bool isLoopbackAddress(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

} // namespace ovra
