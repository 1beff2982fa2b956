#include "platform/network/WifiReader.h"

#include "common/AtomicFile.h"
#include "common/Text.h"
#include "platform/kernel/SysFiles.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {

constexpr int kBusTimeoutMs = 1500;
constexpr std::uint32_t kDeviceTypeWifi = 2;
const QString kNmPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kNmInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kWirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString kApInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");

// Access-point flags of NetworkManager's D-Bus interface.
constexpr std::uint32_t kApPrivacy = 0x1;
constexpr std::uint32_t kKeyPsk = 0x100;
constexpr std::uint32_t kKey8021x = 0x200;
constexpr std::uint32_t kKeySae = 0x400;
constexpr std::uint32_t kKeyOwe = 0x800;
constexpr std::uint32_t kKeyOweTm = 0x1000;
constexpr std::uint32_t kKeySuiteB = 0x2000;

class Bus {
public:
    explicit Bus(QString service) : conn_(QDBusConnection::systemBus()), service_(std::move(service)) {}

    bool serviceReachable() const {
        if (!conn_.isConnected()) return false;
        const auto* iface = conn_.interface();
        if (!iface) return false;
        const auto reply = iface->isServiceRegistered(service_);
        return reply.isValid() && reply.value();
    }

    std::optional<QVariant> property(const QString& path, const QString& iface, const QString& name) const {
        QDBusMessage msg = QDBusMessage::createMethodCall(service_, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        msg << iface << name;
        const QDBusMessage reply = conn_.call(msg, QDBus::Block, kBusTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    std::optional<QList<QDBusObjectPath>> devices() const {
        QDBusMessage msg = QDBusMessage::createMethodCall(service_, kNmPath, kNmInterface, QStringLiteral("GetDevices"));
        const QDBusMessage reply = conn_.call(msg, QDBus::Block, kBusTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        const QVariant arg = reply.arguments().first();
        if (!arg.canConvert<QDBusArgument>()) return std::nullopt;
        return qdbus_cast<QList<QDBusObjectPath>>(arg.value<QDBusArgument>());
    }

private:
    QDBusConnection conn_;
    QString service_;
};

std::uint32_t u32(const std::optional<QVariant>& v) { return v ? v->toUInt() : 0; }

QString objectPath(const std::optional<QVariant>& v) {
    if (!v) return {};
    if (v->canConvert<QDBusObjectPath>()) return v->value<QDBusObjectPath>().path();
    return v->toString();
}

} // namespace

LinuxWifiReader::LinuxWifiReader(std::filesystem::path root, QString busService)
    : root_(std::move(root)), busService_(std::move(busService)) {}

std::optional<WifiReading> LinuxWifiReader::read() {
    if (auto fromBus = readNetworkManager()) return fromBus;
    const auto text = readFile(sysfiles::under(root_, "/proc/net/wireless"), 64 * 1024);
    if (!text) return std::nullopt;
    return parseProcNetWireless(*text);
}

// Absent when NetworkManager cannot be asked or reports no Wi-Fi device; an unjoined device
// gives an empty reading.
std::optional<WifiReading> LinuxWifiReader::readNetworkManager() const {
    if (busService_.isEmpty()) return std::nullopt;
    Bus bus(busService_);
    if (!bus.serviceReachable()) return std::nullopt;
    const auto devices = bus.devices();
    if (!devices) return std::nullopt;

    QString wifiDevice;
    QString activeAp;
    for (const auto& dev : *devices) {
        if (u32(bus.property(dev.path(), kDeviceInterface, QStringLiteral("DeviceType"))) != kDeviceTypeWifi) continue;
        const QString ap = objectPath(bus.property(dev.path(), kWirelessInterface, QStringLiteral("ActiveAccessPoint")));
        if (wifiDevice.isEmpty()) wifiDevice = dev.path();
        if (!ap.isEmpty() && ap != QLatin1String("/")) {
            wifiDevice = dev.path();
            activeAp = ap;
            break;
        }
    }
    if (wifiDevice.isEmpty()) return std::nullopt;

    WifiReading r;
    if (const auto name = bus.property(wifiDevice, kDeviceInterface, QStringLiteral("Interface"));
        name && !name->toString().isEmpty())
        r.interfaceName = name->toString().toStdString();
    if (activeAp.isEmpty()) return r;
    const auto ssid = bus.property(activeAp, kApInterface, QStringLiteral("Ssid"));
    if (ssid && !ssid->toByteArray().isEmpty()) {
        const QByteArray bytes = ssid->toByteArray();
        r.ssid = sanitizeUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    const auto bssid = bus.property(activeAp, kApInterface, QStringLiteral("HwAddress"));
    if (bssid && !bssid->toString().isEmpty()) r.bssid = bssid->toString().toStdString();
    r.rssi = wifiRssiFromStrength(static_cast<int>(u32(bus.property(activeAp, kApInterface, QStringLiteral("Strength")))));
    r.channel = wifiChannelFromFrequency(u32(bus.property(activeAp, kApInterface, QStringLiteral("Frequency"))));
    r.transmitRate = u32(bus.property(wifiDevice, kWirelessInterface, QStringLiteral("Bitrate"))) / 1000.0;
    r.security = wifiSecurityFromFlags(u32(bus.property(activeAp, kApInterface, QStringLiteral("Flags"))),
                                       u32(bus.property(activeAp, kApInterface, QStringLiteral("WpaFlags"))),
                                       u32(bus.property(activeAp, kApInterface, QStringLiteral("RsnFlags"))));
    return r;
}

std::optional<int> wifiChannelFromFrequency(std::uint32_t mhz) {
    if (mhz == 2484) return 14;
    if (mhz >= 2412 && mhz <= 2472) return static_cast<int>((mhz - 2407) / 5);
    if (mhz >= 5955 && mhz <= 7115) return static_cast<int>((mhz - 5950) / 5);
    if (mhz >= 5160 && mhz <= 5885) return static_cast<int>((mhz - 5000) / 5);
    return std::nullopt;
}

int wifiRssiFromStrength(int strength) {
    if (strength <= 0) return 0;
    if (strength > 100) strength = 100;
    // NetworkManager maps -90..-20 dBm linearly onto 30..100 %, i.e. % = dBm + 120.
    return std::max(strength - 120, -90);
}

WifiSecurity wifiSecurityFromFlags(std::uint32_t apFlags, std::uint32_t wpa, std::uint32_t rsn) {
    const std::uint32_t any = wpa | rsn;
    if (any & kKeyOweTm) return WifiSecurity::oweTransition;
    if (any & kKeyOwe) return WifiSecurity::owe;
    if (any & kKeySuiteB) return WifiSecurity::wpa3Enterprise;
    if (rsn & kKeySae) return (rsn & kKeyPsk) ? WifiSecurity::wpa3Transition : WifiSecurity::wpa3Personal;
    if (rsn & kKey8021x) return (wpa & kKey8021x) ? WifiSecurity::wpaEnterpriseMixed : WifiSecurity::wpa2Enterprise;
    if (wpa & kKey8021x) return WifiSecurity::wpaEnterprise;
    if (rsn & kKeyPsk) return (wpa & kKeyPsk) ? WifiSecurity::wpaPersonalMixed : WifiSecurity::wpa2Personal;
    if (wpa & kKeyPsk) return WifiSecurity::wpaPersonal;
    if (any == 0) return (apFlags & kApPrivacy) ? WifiSecurity::wep : WifiSecurity::none;
    return WifiSecurity::unknown;
}

std::optional<WifiReading> parseProcNetWireless(std::string_view text) {
    for (const auto line : sysfiles::lines(text)) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || line.find('|') != std::string_view::npos) continue;
        if (trimAscii(line.substr(0, colon)).empty()) continue;
        // status, link quality, signal level, noise level
        const auto f = sysfiles::fields(line.substr(colon + 1));
        WifiReading r;
        r.interfaceName = std::string(trimAscii(line.substr(0, colon)));
        if (f.size() >= 3) {
            std::string_view level = f[2];
            if (!level.empty() && level.back() == '.') level.remove_suffix(1);
            if (const auto dbm = sysfiles::parseDouble(level); dbm && *dbm < 0 && *dbm > -120)
                r.rssi = static_cast<int>(std::lround(*dbm));
        }
        return r;
    }
    return std::nullopt;
}

} // namespace ovra
