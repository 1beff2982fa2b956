/*
 * Reads the state of the Wi-Fi link from NetworkManager over D-Bus and falls back to
 * /proc/net/wireless when that gives nothing. read() holds lock_ while readNetworkManager() works
 * with the remembered device, its name, the time of the last search and the end of the pause; the
 * file is read after the lock is released. Bus wraps the blocking calls, and the free functions at
 * the end turn raw numbers and text into channel, signal and security. After a bus failure the
 * file alone serves readings until the pause is over.
 */
#include "platform/network/WifiReader.h"

#include "common/AtomicFile.h"
#include "common/Text.h"
#include "platform/kernel/SysFiles.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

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
// The key-management bits below are looked up in the WpaFlags and RsnFlags values, whereas the
// privacy bit above belongs to Flags.
constexpr std::uint32_t kKeyPsk = 0x100;
constexpr std::uint32_t kKey8021x = 0x200;
constexpr std::uint32_t kKeySae = 0x400;
constexpr std::uint32_t kKeyOwe = 0x800;
constexpr std::uint32_t kKeyOweTm = 0x1000;
constexpr std::uint32_t kKeySuiteB = 0x2000;

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Failures that say the object asked is gone or lacks the interface (a device unplugged, or one
// that is no longer Wi-Fi): the devices are listed again. Any other failure (no such service, no
// answer, no bus) leaves the bus alone for a while.
bool objectGone(const QString& errorName) {
    static const QString gone[] = {
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
        QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
    };
    return std::find(std::begin(gone), std::end(gone), errorName) != std::end(gone);
}

// One interface's properties of an object, or the name of the error that came instead.
struct Properties {
    QVariantMap values;
    // Empty means success, so all() must put some text here for every failure, even when the reply
    // names no error.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// An empty path is a valid answer (the list was read and held no Wi-Fi device), unlike an absent
// FoundDevice, which makes the caller pause the bus.
struct FoundDevice {
    QString path; // empty: no Wi-Fi device
    std::optional<std::string> name;
    QVariantMap wireless;
};

class Bus {
public:
    Bus(QDBusConnection conn, const QString& service) : conn_(std::move(conn)), service_(service) {}

    Properties all(const QString& path, const QString& iface) const {
        const QDBusMessage reply = call(path, kPropertiesInterface, QStringLiteral("GetAll"), {iface});
        if (reply.type() == QDBusMessage::ErrorMessage)
            return {{}, reply.errorName().isEmpty() ? QStringLiteral("failed") : reply.errorName()};
        // value(0) gives an invalid variant for a reply without arguments, which the next test
        // turns into "malformed". The map arrives as a still packed QDBusArgument and has to be
        // cast out.
        const QVariant arg = reply.arguments().value(0);
        if (reply.type() != QDBusMessage::ReplyMessage || !arg.canConvert<QDBusArgument>())
            return {{}, QStringLiteral("malformed")};
        return {qdbus_cast<QVariantMap>(arg.value<QDBusArgument>()), {}};
    }

    std::optional<QVariant> property(const QString& path, const QString& iface, const QString& name) const {
        const QDBusMessage reply = call(path, kPropertiesInterface, QStringLiteral("Get"), {iface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        // Get wraps its result in a D-Bus variant, so the value is unpacked twice.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // The Wi-Fi device to read: the first one with an access point, else the first one.
    // Absent when the device list cannot be had.
    std::optional<FoundDevice> findWifiDevice() const {
        const QDBusMessage reply = call(kNmPath, kNmInterface, QStringLiteral("GetDevices"), {});
        const QVariant arg = reply.arguments().value(0);
        if (reply.type() != QDBusMessage::ReplyMessage || !arg.canConvert<QDBusArgument>()) return std::nullopt;
        FoundDevice found;
        for (const auto& dev : qdbus_cast<QList<QDBusObjectPath>>(arg.value<QDBusArgument>())) {
            const auto type = property(dev.path(), kDeviceInterface, QStringLiteral("DeviceType"));
            if (!type || type->toUInt() != kDeviceTypeWifi) continue;
            auto wireless = all(dev.path(), kWirelessInterface);
            if (!wireless.ok()) continue;
            // Worked out before the map is moved from below. With two devices, the first unjoined
            // and the second joined, the second replaces the first; if both are unjoined the first
            // stays.
            const bool joined = hasAccessPoint(wireless.values);
            if (found.path.isEmpty() || joined) {
                found.path = dev.path();
                found.wireless = std::move(wireless.values);
            }
            if (joined) break;
        }
        if (found.path.isEmpty()) return found;
        if (const auto name = property(found.path, kDeviceInterface, QStringLiteral("Interface"));
            name && !name->toString().isEmpty())
            found.name = name->toString().toStdString();
        return found;
    }

    static QString accessPoint(const QVariantMap& wireless) {
        const QVariant v = wireless.value(QStringLiteral("ActiveAccessPoint"));
        return v.canConvert<QDBusObjectPath>() ? v.value<QDBusObjectPath>().path() : v.toString();
    }
    // NetworkManager gives the path "/" when there is no access point, so an empty check alone
    // would not do.
    static bool hasAccessPoint(const QVariantMap& wireless) {
        const QString ap = accessPoint(wireless);
        return !ap.isEmpty() && ap != QLatin1String("/");
    }

private:
    // Never starts the service: a machine without NetworkManager answers at once.
    QDBusMessage call(const QString& path, const QString& iface, const QString& member, const QVariantList& args) const {
        QDBusMessage msg = QDBusMessage::createMethodCall(service_, path, iface, member);
        msg.setArguments(args);
        msg.setAutoStartService(false);
        // Waits up to 1.5 seconds for an answer. read() holds its lock meanwhile, so other readers
        // wait as well.
        return conn_.call(msg, QDBus::Block, kBusTimeoutMs);
    }

    QDBusConnection conn_;
    QString service_;
};

// A property that is missing or not a number reads as 0.
std::uint32_t u32(const QVariantMap& values, const char* name) { return values.value(QLatin1String(name)).toUInt(); }

// Qt keeps connections by name for the whole process. Two readers under one name would share a
// connection, and the first one destroyed would close it for the other.
QString nextConnectionName() {
    static std::atomic<int> next{0};
    return QStringLiteral("ovra-wifi-reader-") + QString::number(next++);
}

} // namespace

// connectionName_ is worked out from the member busAddress_, since the parameter has been moved
// from by then; busAddress_ must stay declared before it. An empty clock is replaced by the steady
// clock.
LinuxWifiReader::LinuxWifiReader(std::filesystem::path root, QString busService, std::string busAddress, Clock clock)
    : root_(std::move(root)),
      busService_(std::move(busService)),
      busAddress_(std::move(busAddress)),
      connectionName_(busAddress_.empty() ? QString() : nextConnectionName()),
      clock_(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)) {}

LinuxWifiReader::~LinuxWifiReader() {
    // A name exists only for a private bus address. The shared system bus is left connected for
    // its other users.
    if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

std::optional<WifiReading> LinuxWifiReader::read() {
    {
        std::lock_guard guard(lock_);
        // An unjoined device also yields a reading, so the file is not consulted in that case.
        if (auto fromBus = readNetworkManager(clock_())) return fromBus;
    }
    const auto text = readFile(sysfiles::under(root_, "/proc/net/wireless"), 64 * 1024);
    if (!text) return std::nullopt;
    return parseProcNetWireless(*text);
}

// Clearing the search time is what forces a new device search at the next reading that reaches the
// bus.
void LinuxWifiReader::forgetDevice() {
    device_.clear();
    deviceName_.reset();
    searchedAt_.reset();
}

// Absent when NetworkManager cannot be asked or reports no Wi-Fi device; an unjoined device
// gives an empty reading. A reading with the device remembered is one call, two when joined.
std::optional<WifiReading> LinuxWifiReader::readNetworkManager(std::chrono::steady_clock::time_point now) {
    if (busService_.isEmpty()) return std::nullopt;
    if (quietUntil_ && now < *quietUntil_) return std::nullopt;
    quietUntil_.reset();
    // The delay counts from the time taken at the start of the reading, so time spent waiting for
    // a reply is part of it.
    const auto pause = [&] {
        forgetDevice();
        quietUntil_ = now + busRetryDelay;
        return std::nullopt;
    };

    // Connecting again under the same name returns the connection already held, so later readings
    // reuse it. That is also why a dead one has to be dropped by name before the pause.
    QDBusConnection conn = busAddress_.empty()
                               ? QDBusConnection::systemBus()
                               : QDBusConnection::connectToBus(QString::fromStdString(busAddress_), connectionName_);
    if (!conn.isConnected()) {
        // Connected afresh after the pause.
        if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
        return pause();
    }
    const Bus bus(conn, busService_);

    QVariantMap wireless;
    // The search is repeated after a while even if the remembered device still answers, so another
    // adapter that has joined a network since can take over.
    bool search = !searchedAt_ || now - *searchedAt_ >= deviceSearchPeriod;
    if (!search) {
        if (device_.isEmpty()) return std::nullopt; // none at the last search
        auto props = bus.all(device_, kWirelessInterface);
        if (props.ok())
            wireless = std::move(props.values);
        else if (objectGone(props.error))
            search = true;
        else
            return pause();
    }
    // Also reached when the remembered device has just turned out to be gone, so a replacement
    // shows up in this same reading.
    if (search) {
        auto found = bus.findWifiDevice();
        if (!found) return pause();
        device_ = found->path;
        deviceName_ = std::move(found->name);
        // Set even when no device was found: until the period ends, further readings then return
        // early without a bus call.
        searchedAt_ = now;
        wireless = std::move(found->wireless);
        if (device_.isEmpty()) return std::nullopt;
    }

    WifiReading r;
    r.interfaceName = deviceName_;
    if (!Bus::hasAccessPoint(wireless)) return r;
    const auto ap = bus.all(Bus::accessPoint(wireless), kApInterface);
    if (!ap.ok()) return r; // left between the two calls
    const QByteArray ssid = ap.values.value(QStringLiteral("Ssid")).toByteArray();
    // A network name is raw bytes with no promised encoding, so it is cleaned before it is used as
    // text.
    if (!ssid.isEmpty()) r.ssid = sanitizeUtf8(std::string_view(ssid.constData(), static_cast<size_t>(ssid.size())));
    if (const QString bssid = ap.values.value(QStringLiteral("HwAddress")).toString(); !bssid.isEmpty())
        r.bssid = bssid.toStdString();
    r.rssi = wifiRssiFromStrength(static_cast<int>(u32(ap.values, "Strength")));
    r.channel = wifiChannelFromFrequency(u32(ap.values, "Frequency"));
    // The rate comes from the device, not the access point, in kbit/s: 866700 becomes 866.7.
    r.transmitRate = u32(wireless, "Bitrate") / 1000.0;
    r.security = wifiSecurityFromFlags(u32(ap.values, "Flags"), u32(ap.values, "WpaFlags"), u32(ap.values, "RsnFlags"));
    return r;
}

// Works from centre frequencies in MHz: 2437 gives channel 6, 5180 gives 36 and 5955 gives 1.
// Numbers repeat between bands (2412 is also 1), so the result alone does not tell the band. The
// ranges do not overlap; a frequency outside them has no channel.
std::optional<int> wifiChannelFromFrequency(std::uint32_t mhz) {
    if (mhz == 2484) return 14;
    if (mhz >= 2412 && mhz <= 2472) return static_cast<int>((mhz - 2407) / 5);
    if (mhz >= 5955 && mhz <= 7115) return static_cast<int>((mhz - 5950) / 5);
    if (mhz >= 5160 && mhz <= 5885) return static_cast<int>((mhz - 5000) / 5);
    return std::nullopt;
}

int wifiRssiFromStrength(int strength) {
    // 0 stands for no usable strength, which includes a property that was missing.
    if (strength <= 0) return 0;
    if (strength > 100) strength = 100;
    // NetworkManager maps -90..-20 dBm linearly onto 30..100 %, i.e. % = dBm + 120.
    return std::max(strength - 120, -90);
}

// Tests run from the more specific key management to the more general, and the first match wins,
// so reordering them changes results. For example, rsn 0x500 has both the SAE and PSK bits and is
// a WPA3 transition network; PSK tested first would make it WPA2.
WifiSecurity wifiSecurityFromFlags(std::uint32_t apFlags, std::uint32_t wpa, std::uint32_t rsn) {
    const std::uint32_t any = wpa | rsn;
    if (any & kKeyOweTm) return WifiSecurity::oweTransition;
    if (any & kKeyOwe) return WifiSecurity::owe;
    if (any & kKeySuiteB) return WifiSecurity::wpa3Enterprise;
    if (rsn & kKeySae) return (rsn & kKeyPsk) ? WifiSecurity::wpa3Transition : WifiSecurity::wpa3Personal;
    // Enterprise comes before the PSK tests, so a network offering both counts as enterprise. The
    // same bit in both sets means old and new WPA are offered side by side.
    if (rsn & kKey8021x) return (wpa & kKey8021x) ? WifiSecurity::wpaEnterpriseMixed : WifiSecurity::wpa2Enterprise;
    if (wpa & kKey8021x) return WifiSecurity::wpaEnterprise;
    if (rsn & kKeyPsk) return (wpa & kKeyPsk) ? WifiSecurity::wpaPersonalMixed : WifiSecurity::wpa2Personal;
    if (wpa & kKeyPsk) return WifiSecurity::wpaPersonal;
    // Without any WPA or RSN bits the privacy bit alone separates WEP from an open network. Bits
    // that match no test above fall through to unknown.
    if (any == 0) return (apFlags & kApPrivacy) ? WifiSecurity::wep : WifiSecurity::none;
    return WifiSecurity::unknown;
}

// Returns the first interface row and ignores later ones; absent when there is none. The header
// rows are recognised by their "|" separators.
std::optional<WifiReading> parseProcNetWireless(std::string_view text) {
    for (const auto line : sysfiles::lines(text)) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || line.find('|') != std::string_view::npos) continue;
        if (trimAscii(line.substr(0, colon)).empty()) continue;
        // status, link quality, signal level, noise level
        const auto f = sysfiles::fields(line.substr(colon + 1));
        WifiReading r;
        r.interfaceName = std::string(trimAscii(line.substr(0, colon)));
        // A row with too few columns still gives a reading with the interface name.
        if (f.size() >= 3) {
            std::string_view level = f[2];
            if (!level.empty() && level.back() == '.') level.remove_suffix(1);
            // A level written "-56." loses its dot above and is stored as -56. Values from 0 up or
            // at -120 and below are not taken as dBm, and the signal is then left out.
            if (const auto dbm = sysfiles::parseDouble(level); dbm && *dbm < 0 && *dbm > -120)
                r.rssi = static_cast<int>(std::lround(*dbm));
        }
        return r;
    }
    return std::nullopt;
}

} // namespace ovra
