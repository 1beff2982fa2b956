/*
 * Copies the entries of the linked list that getifaddrs allocates into self-contained values, one
 * per address, so an interface with several addresses appears several times under the same name.
 */
#include "platform/network/InterfaceAddressList.h"

#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <memory>
#include <net/if_arp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace ovra {

namespace {

struct IfAddrsFree {
    void operator()(ifaddrs* p) const { freeifaddrs(p); }
};

} // namespace

std::vector<InterfaceAddressEntry> listInterfaceAddresses() {
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) return {};
    // Owns the list from here on, so it is freed on every way out of the function.
    std::unique_ptr<ifaddrs, IfAddrsFree> list(raw);

    std::vector<InterfaceAddressEntry> out;
    for (ifaddrs* it = raw; it; it = it->ifa_next) {
        // An interface without an address is listed with a null ifa_addr.
        if (!it->ifa_addr || !it->ifa_name) continue;
        const int family = it->ifa_addr->sa_family;
        InterfaceAddressEntry e;
        e.name = it->ifa_name;
        if (family == AF_INET || family == AF_INET6) {
            const socklen_t len = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
            char host[NI_MAXHOST] = {};
            // The numeric flag prevents a name lookup.
            if (getnameinfo(it->ifa_addr, len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) continue;
            e.family = family == AF_INET ? InterfaceAddressEntry::Family::ipv4 : InterfaceAddressEntry::Family::ipv6;
            e.text = host;
        } else if (family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
            // The target array holds six bytes; longer and shorter hardware addresses are skipped.
            if (ll->sll_halen != 6) continue;
            e.family = InterfaceAddressEntry::Family::link;
            std::memcpy(e.hardware.data(), ll->sll_addr, 6);
        } else {
            continue;
        }
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace ovra
