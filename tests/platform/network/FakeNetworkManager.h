#pragma once
// NetworkManager played on a private bus: the root object's GetDevices and the standard
// Properties.Get / GetAll on any object below it, from a table of objects the test edits while
// the fake serves. A missing object answers UnknownObject and a missing interface InvalidArgs,
// as the service does. Records every call it answers.
#include "../PrivateSessionBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <map>
#include <mutex>
#include <vector>

namespace ovra::test {

inline const QString kNetworkManagerService = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString kNetworkManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
inline const QString kNmDevice = QStringLiteral("org.freedesktop.NetworkManager.Device");
inline const QString kNmWireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
inline const QString kNmAccessPoint = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");

class FakeNetworkManager : public QDBusVirtualObject {
public:
    // Serves the root object and everything below it.
    bool serveOn(PrivateSessionBus& bus) {
        return bus.serve(kNetworkManagerService, kNetworkManagerPath, this, QDBusConnection::SubPath);
    }

    // A device as GetDevices lists it: its type (2 is Wi-Fi) and kernel name; a Wi-Fi device
    // also has the wireless interface, with no access point joined.
    QString addDevice(int number, std::uint32_t type, const QString& name) {
        const QString path = kNetworkManagerPath + QStringLiteral("/Devices/") + QString::number(number);
        std::lock_guard lock(mutex_);
        objects_[path][kNmDevice] = {{"DeviceType", type}, {"Interface", name}, {"Driver", QStringLiteral("fake")}};
        if (type == 2)
            objects_[path][kNmWireless] = {
                {"ActiveAccessPoint", QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))}, {"Bitrate", 0u}, {"Mode", 2u}};
        devices_.push_back(path);
        return path;
    }
    // Gone from GetDevices and from the bus.
    void removeDevice(const QString& path) {
        std::lock_guard lock(mutex_);
        objects_.erase(path);
        std::erase(devices_, path);
    }
    void set(const QString& path, const QString& interface, const QString& name, const QVariant& value) {
        std::lock_guard lock(mutex_);
        objects_[path][interface][name] = value;
    }
    void dropInterface(const QString& path, const QString& interface) {
        std::lock_guard lock(mutex_);
        objects_[path].erase(interface);
    }
    // Joins `device` to a new access point `number` with `properties` and `bitrateKbps`.
    QString join(const QString& device, int number, const QVariantMap& properties, std::uint32_t bitrateKbps) {
        const QString ap = kNetworkManagerPath + QStringLiteral("/AccessPoint/") + QString::number(number);
        std::lock_guard lock(mutex_);
        objects_[ap][kNmAccessPoint] = properties;
        objects_[device][kNmWireless]["ActiveAccessPoint"] = QVariant::fromValue(QDBusObjectPath(ap));
        objects_[device][kNmWireless]["Bitrate"] = bitrateKbps;
        return ap;
    }

    // "Member interface path" of each call since the previous take, in order.
    std::vector<QString> takeCalls() {
        std::lock_guard lock(mutex_);
        return std::exchange(calls_, {});
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto args = message.arguments();
        std::lock_guard lock(mutex_);
        const QString target = args.isEmpty() ? message.interface() : args[0].toString();
        calls_.push_back(message.member() + QLatin1Char(' ') + target + QLatin1Char(' ') + message.path());
        if (message.path() == kNetworkManagerPath && message.member() == QStringLiteral("GetDevices")) {
            QList<QDBusObjectPath> list;
            for (const auto& path : devices_) list << QDBusObjectPath(path);
            connection.send(message.createReply(QVariant::fromValue(list)));
            return true;
        }
        const auto object = objects_.find(message.path());
        if (object == objects_.end()) {
            connection.send(message.createErrorReply(QDBusError::UnknownObject, QStringLiteral("No such object path")));
            return true;
        }
        if (message.interface() != QStringLiteral("org.freedesktop.DBus.Properties") || args.isEmpty()) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method")));
            return true;
        }
        const auto interface = object->second.find(args[0].toString());
        if (interface == object->second.end()) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such interface")));
            return true;
        }
        if (message.member() == QStringLiteral("GetAll")) {
            connection.send(message.createReply(QVariant(interface->second)));
        } else if (message.member() == QStringLiteral("Get") && args.size() == 2 &&
                   interface->second.contains(args[1].toString())) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(interface->second.value(args[1].toString())))));
        } else {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such property")));
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::map<QString, std::map<QString, QVariantMap>> objects_;
    std::vector<QString> devices_;
    std::vector<QString> calls_;
};

} // namespace ovra::test
