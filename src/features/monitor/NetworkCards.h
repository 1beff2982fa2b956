#pragma once
// What the network page shows, computed from the network view model's fields: texts in the
// interface language, colour tokens and the lit signal bars. No widgets.
#include "design/tokens/ODynColor.h"
#include "infrastructure/network/NetworkInterfaceInfo.h"
#include "infrastructure/network/WiFiInfo.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace ovra {

class NetworkViewModel;

struct NetRowData {
    enum class Kind { text, signal, latency, note };
    Kind kind = Kind::text;
    QString label;
    QString value;
    int barsLit = 0;          // signal rows
    ODynColor dot = {};       // latency rows: the latency colour
    bool placeholder = false; // latency rows without a figure ("—" in the tertiary colour)
};

struct InterfaceEntryData {
    std::string id;
    std::string symbol;
    bool active = false;
    QString name;
    QString rates; // active: "↓… ↑…"; inactive: the badge text
    std::optional<QString> ipv4, ipv6;
};

struct NetworkPageData {
    QString down, up;
    std::optional<std::vector<NetRowData>> wifi; // absent: no Wi-Fi card
    std::vector<NetRowData> connectivity;
    bool offerPublicIPRetry = false;            // the lookup failed: a retry button under the rows
    std::vector<InterfaceEntryData> interfaces; // empty: "正在读取…"
};

// How many of the four bars light for a signal fraction: bar i from (i + 1) × 0.25.
int signalBarsLit(double fraction);
// danger above 200 ms, warning above 80 ms, else success (strict, unrounded).
ODynColor latencyColor(double ms);
std::vector<NetRowData> wifiRows(const WiFiInfo& wifi);
// The public address row reads "获取中…" while the first lookup runs and "获取失败" when it
// failed with no address to show (`publicIPFailed`).
std::vector<NetRowData> connectivityRows(const std::optional<std::string>& publicIP, const std::optional<std::string>& lanIPv4,
                                         const std::optional<double>& ping, const std::string& pingHost,
                                         bool publicIPFailed = false);
InterfaceEntryData interfaceEntry(const NetworkInterfaceInfo& info);
NetworkPageData networkPageData(const NetworkViewModel& vm);

} // namespace ovra
