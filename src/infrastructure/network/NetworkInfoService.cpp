/*
 * Joins byte counters, addresses and link kinds into one sorted interface list, and also answers
 * for Wi-Fi, latency and the public address. Each listing reads the counters anew, and their names
 * decide which interfaces exist and whether the kept details still fit. Only interfaces() advances
 * the rate meter, so its rates span the time between two such calls. Meter, details and public
 * address share one State under one mutex, which is free while the sources or the network are
 * being asked.
 */
#include "infrastructure/network/NetworkInfoService.h"

#include "common/Text.h"
#include "design/locale/Localization.h"
#include "infrastructure/monitoring/RateMeter.h"
#include "platform/network/HttpFetcher.h"
#include "platform/network/TcpLatencyProbe.h"

#include <QUrl>

#include <algorithm>
#include <arpa/inet.h>
#include <map>
#include <mutex>

namespace ovra {

using Kind = NetworkInterfaceInfo::Kind;

namespace {

struct AddressPair {
    std::optional<std::string> ipv4;
    std::optional<std::string> ipv6;
};

// Both maps are keyed by interface name. An entry in ip may hold neither address, when the
// interface has only a link-local IPv6 one.
struct FoldedAddresses {
    std::map<std::string, AddressPair> ip;
    std::map<std::string, std::string> mac;
};

// Folds the flat address list, which may name an interface several times, into one record per
// interface: the first IPv4 and the first IPv6 address that is not link-local win, while a later
// hardware address replaces an earlier one.
FoldedAddresses foldAddresses(const std::vector<InterfaceAddressEntry>& entries) {
    static constexpr char hex[] = "0123456789abcdef";
    FoldedAddresses out;
    for (const auto& e : entries) {
        if (e.family == InterfaceAddressEntry::Family::link) {
            // all_of is true for an empty range, so an entry without hardware bytes is skipped
            // along with an all-zero one.
            if (std::all_of(e.hardware.begin(), e.hardware.end(), [](auto b) { return b == 0; })) continue;
            std::string text;
            for (size_t i = 0; i < e.hardware.size(); ++i) {
                if (i) text += ':';
                // High half of the byte first, so 0x0a is written "0a" and keeps its leading zero.
                text += hex[e.hardware[i] >> 4];
                text += hex[e.hardware[i] & 0xf];
            }
            out.mac[e.name] = text;
            continue;
        }
        // Drops the scope suffix: "fe80::1%eth0" becomes "fe80::1". Without a '%' find gives npos
        // and the whole text stays.
        std::string text = e.text.substr(0, e.text.find('%'));
        AddressPair& pair = out.ip[e.name];
        if (e.family == InterfaceAddressEntry::Family::ipv4) {
            if (!pair.ipv4) pair.ipv4 = text;
        } else if (!pair.ipv6 && !startsWith(asciiLower(text), "fe80")) {
            pair.ipv6 = text;
        }
    }
    return out;
}

} // namespace

// What interfaces() reads besides the byte counters, as of one moment.
struct NetworkInfoService::Details {
    std::vector<std::string> names; // the counters' interface names they were read for
    FoldedAddresses addresses;
    std::map<std::string, NetLinkInfo> links;
    std::chrono::steady_clock::time_point readAt;
};

struct NetworkInfoService::State {
    std::mutex lock; // guards everything below; never held across a platform query
    RateMeter rates;
    // Replaced as a whole and never changed once stored, so a caller can go on reading its copy of
    // the pointer after the lock is released.
    std::shared_ptr<const Details> details;
    std::optional<std::string> cachedPublicIP;
    std::optional<std::chrono::steady_clock::time_point> publicIPFetchedAt;
};

namespace {

std::vector<std::string> namesOf(const InterfaceCounterMap& counters) {
    std::vector<std::string> names;
    names.reserve(counters.size());
    for (const auto& [name, _] : counters) names.push_back(name);
    return names;
}

Kind kindOf(NetLinkKind k) {
    switch (k) {
    case NetLinkKind::wifi: return Kind::wifi;
    case NetLinkKind::ethernet: return Kind::ethernet;
    case NetLinkKind::cellular: return Kind::cellular;
    case NetLinkKind::loopback: return Kind::loopback;
    case NetLinkKind::vpn: return Kind::vpn;
    case NetLinkKind::other: break;
    }
    return Kind::other;
}

// Helper links of the system that mean nothing to the user unless they carry an address.
bool hiddenUnlessAddressed(const std::string& name, const NetLinkInfo& link) {
    static constexpr std::string_view prefixes[] = {"anpi", "awdl", "llw", "gif", "stf", "pktap", "bridge", "ap", "XHC", "utun"};
    if (link.isVirtual) return true;
    // A prefix is enough, so "utun3" is caught by "utun".
    return std::any_of(std::begin(prefixes), std::end(prefixes), [&](auto p) { return startsWith(name, p); });
}

bool isNumericAddress(const std::string& text) {
    unsigned char buf[16];
    // inet_pton gives 1 only when the whole text is a valid address; 16 bytes hold the larger of
    // the two results, IPv6.
    return inet_pton(AF_INET, text.c_str(), buf) == 1 || inet_pton(AF_INET6, text.c_str(), buf) == 1;
}

} // namespace

NetworkInfoService::NetworkInfoService(NetworkEndpoints endpoints, NetworkSources sources, Clock clock)
    : endpoints_(std::move(endpoints)),
      sources_(std::move(sources)),
      clock_(std::move(clock)),
      state_(std::make_shared<State>()) {}

std::vector<NetworkInterfaceInfo> NetworkInfoService::interfaces() { return listed(true); }

std::vector<NetworkInterfaceInfo> NetworkInfoService::links() { return listed(false); }

std::vector<NetworkInterfaceInfo> NetworkInfoService::listed(bool withRates) {
    // A source that was not set counts as a failed read.
    auto sample = sources_.counters ? sources_.counters() : std::nullopt;
    // Taken right after the counters, so one moment serves both the rate interval and the age of
    // the details.
    const auto now = clock_();
    // A failed read keeps the previous baseline, so the next good sample shows no spike.
    if (!sample) return {};

    RateMeter::Rates rates;
    if (withRates) {
        RateMeter::Reading reading;
        for (const auto& [name, c] : *sample) reading[name] = {c.received, c.sent};
        // Must be released at the end of this block: interfaceDetails locks the same mutex, which
        // a thread cannot lock twice.
        std::lock_guard guard(state_->lock);
        // When the meter has no rates to give, the empty map leaves the interfaces at 0.
        rates = state_->rates.take(reading, now).value_or(RateMeter::Rates{});
    }
    const std::shared_ptr<const Details> details = interfaceDetails(*sample, now);
    const FoldedAddresses& addresses = details->addresses;

    std::vector<NetworkInterfaceInfo> list;
    for (const auto& [name, counters] : *sample) {
        // interfaceDetails looks up no link for these names, so they have to go before the kind is
        // tested.
        if (startsWith(name, "lo")) continue;
        const auto found = details->links.find(name);
        const NetLinkInfo link = found != details->links.end() ? found->second : NetLinkInfo{};
        if (link.kind == NetLinkKind::loopback) continue;

        NetworkInterfaceInfo info;
        info.id = name;
        info.type = kindOf(link.kind);
        const auto ip = addresses.ip.find(name);
        if (ip != addresses.ip.end()) {
            info.ipv4 = ip->second.ipv4;
            info.ipv6 = ip->second.ipv6;
        }
        // foldAddresses left out link-local IPv6, so an interface with nothing else counts as
        // inactive.
        info.isActive = info.ipv4 || info.ipv6;
        // Needs isActive from the line above: a virtual link with an address stays in the list.
        if (!info.isActive && hiddenUnlessAddressed(name, link)) continue;

        if (const auto rate = rates.find(name); rate != rates.end()) {
            info.downBytesPerSec = rate->second.in;
            info.upBytesPerSec = rate->second.out;
        }
        info.displayName = friendlyName(name, info.type);
        if (auto mac = addresses.mac.find(name); mac != addresses.mac.end()) info.macAddress = mac->second;
        list.push_back(std::move(info));
    }

    // Kinds compare by their raw text, not by enumerator order: among active interfaces "ethernet"
    // comes before "wifi", yet an active Wi-Fi link still precedes an inactive Ethernet one.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a.isActive != b.isActive) return a.isActive;
        if (a.type != b.type) return NetworkInterfaceInfo::rawValue(a.type) < NetworkInterfaceInfo::rawValue(b.type);
        return a.id < b.id;
    });
    return list;
}

std::shared_ptr<const NetworkInfoService::Details>
NetworkInfoService::interfaceDetails(const InterfaceCounterMap& sample, std::chrono::steady_clock::time_point now) {
    auto names = namesOf(sample);
    {
        std::lock_guard guard(state_->lock);
        const auto& d = state_->details;
        // Details 9 seconds old are served, those of 10 are read again. The test on now >= readAt
        // rejects details stamped later than this call's moment, which another thread may have
        // stored meanwhile.
        if (d && d->names == names && now >= d->readAt && now - d->readAt < detailLifetime) return d;
    }
    auto fresh = std::make_shared<Details>();
    // Runs without the lock, so two threads may both read; each returns its own result and the
    // last to store is kept.
    fresh->addresses = foldAddresses(sources_.addresses ? sources_.addresses() : std::vector<InterfaceAddressEntry>{});
    for (const auto& name : names)
        if (!startsWith(name, "lo")) fresh->links[name] = sources_.linkInfo ? sources_.linkInfo(name) : NetLinkInfo{};
    // Moved only here, after the loop above has used the names.
    fresh->names = std::move(names);
    fresh->readAt = now;
    std::lock_guard guard(state_->lock);
    state_->details = fresh;
    return fresh;
}

std::optional<WiFiInfo> NetworkInfoService::wifi() {
    if (!sources_.wifi) return std::nullopt;
    const auto reading = sources_.wifi->read();
    if (!reading) return std::nullopt;
    return WiFiInfo::fromReading(*reading);
}

std::optional<double> NetworkInfoService::ping() const {
    return probeTcpLatency(endpoints_.pingHost, endpoints_.pingPort, endpoints_.probeTimeout);
}

std::optional<std::string> NetworkInfoService::publicIP() const {
    {
        std::lock_guard guard(state_->lock);
        // Fresh below 300 seconds; at exactly 300 the address is fetched again.
        if (state_->cachedPublicIP && state_->publicIPFetchedAt && clock_() - *state_->publicIPFetchedAt < publicIPCacheLifetime)
            return state_->cachedPublicIP;
    }
    // Fetched with the lock released, so a slow answer does not hold up interfaces(). Callers
    // arriving together may each send a request. A failure leaves the cache as it was and does not
    // fall back on the expired address.
    const auto response = QtHttpFetcher(endpoints_.publicIPTimeout, publicIPBodyCap).get(endpoints_.publicIPURL);
    if (!response.transferred) return std::nullopt;
    auto address = addressFromEcho(response.status, response.body);
    if (!address) return std::nullopt;
    std::lock_guard guard(state_->lock);
    state_->cachedPublicIP = address;
    // The lifetime counts from the arrival of the answer, not from the start of the request.
    state_->publicIPFetchedAt = clock_();
    return address;
}

std::string NetworkInfoService::friendlyName(const std::string& id, Kind kind) {
    switch (kind) {
    case Kind::wifi: return "Wi-Fi (" + id + ")";
    case Kind::ethernet: return oLocF("以太网 (%@)", {id});
    case Kind::cellular: return oLocF("蜂窝 (%@)", {id});
    case Kind::vpn: return "VPN (" + id + ")";
    case Kind::loopback:
    case Kind::other: break;
    }
    return id;
}

std::optional<std::string> NetworkInfoService::addressFromEcho(int status, const std::string& body) {
    // UTF-8 is checked on the raw bytes, because the conversion to QString would put replacement
    // characters in place of invalid ones.
    if (status < 200 || status > 299 || !isValidUtf8(body)) return std::nullopt;
    // Blanks and line breaks around the address, Unicode or ASCII, do not count.
    const QString trimmed = QString::fromStdString(body).trimmed();
    const std::string text = trimmed.toStdString();
    // The size is in UTF-16 units, which equals the character count for the ASCII text that can
    // pass the numeric test.
    if (text.empty() || static_cast<std::size_t>(trimmed.size()) > longestPublicIP) return std::nullopt;
    if (!isNumericAddress(text)) return std::nullopt;
    return text;
}

} // namespace ovra
