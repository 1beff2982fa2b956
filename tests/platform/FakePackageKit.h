#pragma once
// PackageKit played on a private bus: the root object hands out the transaction "/1", whose
// SearchFiles names `owners` (the GIMP package) for the GIMP desktop file and whose
// RemovePackages succeeds, after running `onRemove` (the fake removes nothing itself), or fails
// as a declined polkit request when `refuse` is set. Records what it was asked.
#include "PrivateSessionBus.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>

#include <functional>
#include <mutex>
#include <vector>

namespace ovra::test {

inline const QString kPackageKitService = QStringLiteral("org.freedesktop.PackageKit");
inline const QString kPackageKitTransaction = QStringLiteral("org.freedesktop.PackageKit.Transaction");

// The service's root object and one transaction object, "/1".
class FakePackageKit : public QDBusVirtualObject {
public:
    std::mutex mutex;
    std::vector<QString> calls;        // member names, in order
    QStringList searched, removed;     // the arguments seen
    qulonglong filter = 0, flags = 99; // of SearchFiles, of RemovePackages
    bool allowDeps = true, autoremove = true, interactive = false;
    bool refuse = false; // the user declined in polkit
    // The service quits during the removal: it answers the call, then its connection leaves
    // the bus without finishing the transaction.
    bool leaveDuringRemoval = false;
    // The GIMP package's desktop file, as SearchFiles finds it.
    QString gimpEntry = QStringLiteral("/usr/share/applications/gimp.desktop");
    QStringList owners{QStringLiteral("gimp;2.10.34-1;amd64;installed:debian")};
    // What a successful removal does on the machine (a test's fixture), on the bus's thread.
    std::function<void()> onRemove;

    // Serves the service's two objects on the bus.
    bool serveOn(PrivateSessionBus& bus) {
        return bus.serve(kPackageKitService, QStringLiteral("/org/freedesktop/PackageKit"), this) &&
               bus.serve(kPackageKitService, QStringLiteral("/1"), this);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto args = message.arguments();
        {
            std::lock_guard lock(mutex);
            calls.push_back(message.member());
        }
        if (message.member() == QStringLiteral("CreateTransaction")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/1")))));
        } else if (message.member() == QStringLiteral("SearchFiles") && args.size() == 2) {
            QStringList named;
            {
                std::lock_guard lock(mutex);
                filter = args[0].toULongLong();
                searched = args[1].toStringList();
                if (searched == QStringList{gimpEntry}) named = owners;
            }
            connection.send(message.createReply());
            for (const auto& id : named) emitSignal(connection, "Package", {1u, id, QStringLiteral("GNU Image Manipulation")});
            emitSignal(connection, "Finished", {1u, 12u});
        } else if (message.member() == QStringLiteral("RemovePackages") && args.size() == 4) {
            bool refused = false, leaving = false;
            std::function<void()> removal;
            {
                std::lock_guard lock(mutex);
                flags = args[0].toULongLong();
                removed = args[1].toStringList();
                allowDeps = args[2].toBool();
                autoremove = args[3].toBool();
                interactive = message.isInteractiveAuthorizationAllowed();
                refused = refuse;
                removal = onRemove;
                leaving = leaveDuringRemoval;
            }
            connection.send(message.createReply());
            if (leaving) {
                QDBusConnection(connection).unregisterService(kPackageKitService);
                return true;
            }
            if (refused) {
                emitSignal(connection, "ErrorCode", {4u, QStringLiteral("Not authorized")});
                emitSignal(connection, "Finished", {3u, 5u});
            } else {
                if (removal) removal();
                emitSignal(connection, "Finished", {1u, 800u});
            }
        } else {
            return false;
        }
        return true;
    }

private:
    static void emitSignal(const QDBusConnection& connection, const char* name, const QVariantList& args) {
        auto signal = QDBusMessage::createSignal(QStringLiteral("/1"), kPackageKitTransaction, QString::fromLatin1(name));
        signal.setArguments(args);
        connection.send(signal);
    }
};

} // namespace ovra::test
