#include "features/monitor/NetworkCards.h"

#include "common/Format.h"
#include "design/locale/Localization.h"
#include "design/paint/OFinite.h"
#include "design/tokens/OColor.h"
#include "features/monitor/NetworkViewModel.h"
#include "infrastructure/monitoring/SystemSnapshot.h"

#include <cmath>

namespace ovra {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
QString L(const char* key) { return oLoc(QString::fromUtf8(key)); }
} // namespace

int signalBarsLit(double fraction) {
    const double f = oFinite(fraction);
    int lit = 0;
    for (int i = 0; i < 4; ++i)
        if (f >= (i + 1) * 0.25) ++lit;
    return lit;
}

// The higher limit is tested first, since 250 passes both tests. Exactly 200 is still warning and
// exactly 80 still success.
ODynColor latencyColor(double ms) {
    if (ms > 200) return OColor::danger;
    if (ms > 80) return OColor::warning;
    return OColor::success;
}

// Fields the link doesn't report leave no row, so the list may be empty.
std::vector<NetRowData> wifiRows(const WiFiInfo& w) {
    std::vector<NetRowData> rows;
    if (w.ssid) rows.push_back({NetRowData::Kind::text, L("网络"), q(*w.ssid)});
    if (w.rssi) {
        NetRowData r{NetRowData::Kind::signal, L("信号"), q(formatInt(*w.rssi)) + QStringLiteral(" dBm")};
        // With no fraction to go by, the dBm figure still shows, with no bars lit.
        r.barsLit = signalBarsLit(w.signalFraction().value_or(0.0));
        rows.push_back(r);
    }
    if (w.channel) rows.push_back({NetRowData::Kind::text, L("信道"), q(formatInt(*w.channel))});
    if (w.txRate)
        rows.push_back(
            {NetRowData::Kind::text, L("速率"), q(formatInt(truncatedWhole(oFinite(*w.txRate)))) + QStringLiteral(" Mbps")});
    if (w.security) rows.push_back({NetRowData::Kind::text, L("加密"), q(*w.security)});
    return rows;
}

// Gives the same three rows in the same order whatever is missing, so the card keeps its shape
// while lookups run.
std::vector<NetRowData> connectivityRows(const std::optional<std::string>& publicIP, const std::optional<std::string>& lan,
                                         const std::optional<double>& ping, const std::string& pingHost, bool publicIPFailed) {
    std::vector<NetRowData> rows;
    rows.push_back({NetRowData::Kind::text, L("公网 IP"), publicIP ? q(*publicIP) : L(publicIPFailed ? "获取失败" : "获取中…")});
    rows.push_back({NetRowData::Kind::text, L("内网 IP"), lan ? q(*lan) : QStringLiteral("—")});
    NetRowData p{NetRowData::Kind::latency, oLocF(QStringLiteral("往返 %@"), q(pingHost)), {}};
    if (ping) {
        p.value = q(formatFixed(oFinite(*ping), 0)) + QStringLiteral(" ms");
        p.dot = latencyColor(*ping);
    } else {
        p.value = oLoc(QStringLiteral("—"));
        p.placeholder = true;
    }
    rows.push_back(p);
    return rows;
}

InterfaceEntryData interfaceEntry(const NetworkInterfaceInfo& i) {
    InterfaceEntryData e;
    e.id = i.id;
    e.symbol = std::string(NetworkInterfaceInfo::icon(i.type));
    e.active = i.isActive;
    // An interface without a display name goes by its id.
    e.name = q(i.displayName.empty() ? i.id : i.displayName);
    e.rates = i.isActive ? QStringLiteral("↓") + q(compactRate(i.downBytesPerSec)) + QStringLiteral("  ↑") +
                               q(compactRate(i.upBytesPerSec))
                         : L("未连接");
    if (i.ipv4) e.ipv4 = q(*i.ipv4);
    if (i.ipv6) e.ipv6 = q(*i.ipv6);
    return e;
}

NetworkPageData networkPageData(const NetworkViewModel& vm) {
    NetworkPageData d;
    d.down = q(formattedRate(vm.totalDown()));
    d.up = q(formattedRate(vm.totalUp()));
    // Without a link the field stays unset, which differs from a card with no rows.
    if (vm.wifi()) d.wifi = wifiRows(*vm.wifi());
    const bool failed = vm.publicIPState() == NetworkViewModel::PublicIPState::failed;
    d.connectivity = connectivityRows(vm.publicIP(), vm.primaryIPv4(), vm.ping(), vm.pingHost(), failed && !vm.publicIP());
    // Same condition as the failure text above, so the button and that text appear together.
    d.offerPublicIPRetry = failed && !vm.publicIP();
    for (const auto& i : vm.interfaces()) d.interfaces.push_back(interfaceEntry(i));
    return d;
}

} // namespace ovra
