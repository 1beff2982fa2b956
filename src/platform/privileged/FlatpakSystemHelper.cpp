/*
 * Asks Flatpak's system helper over D-Bus whether it can be reached, and has it uninstall a ref.
 * Each call opens a connection of its own, blocks for the answers and closes the connection by
 * name, so the object itself keeps only the address and the time-out.
 */
#include "platform/privileged/FlatpakSystemHelper.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <algorithm>
#include <atomic>

namespace ovra {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Flatpak.SystemHelper");
// Makes connection names unique: connectToBus returns the existing connection for a name in use,
// so two overlapping calls would share one and the first to finish would close it for the other.
std::atomic<unsigned> connectionCounter{0};

QDBusConnection connect(const std::string& address, const QString& name) {
    return address.empty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                           : QDBusConnection::connectToBus(QString::fromStdString(address), name);
}

} // namespace

// At least 1 ms: Qt reads a time-out of -1 as its own default, not as a short wait.
FlatpakSystemHelper::FlatpakSystemHelper(std::string busAddress, int timeoutMs)
    : busAddress_(std::move(busAddress)), timeoutMs_(std::max(timeoutMs, 1)) {}

bool FlatpakSystemHelper::available() const {
    const QString name = QStringLiteral("ovra-flatpak-%1").arg(++connectionCounter);
    bool found = false;
    {
        QDBusConnection bus = connect(busAddress_, name);
        if (QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr) {
            const auto registered = daemon->isServiceRegistered(kService);
            const auto activatable = daemon->activatableServiceNames();
            // A service the bus can start counts as available before it runs. A failed query
            // counts as a no.
            found =
                (registered.isValid() && registered.value()) || (activatable.isValid() && activatable.value().contains(kService));
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return found;
}

Expected<void> FlatpakSystemHelper::uninstall(const std::string& ref) const {
    const QString name = QStringLiteral("ovra-flatpak-%1").arg(++connectionCounter);
    QDBusConnection bus = connect(busAddress_, name);
    // Stands as the error when the bus cannot be reached.
    Expected<void> result = DomainError{"Flatpak"};
    if (bus.isConnected()) {
        auto call =
            QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Flatpak/SystemHelper"),
                                           QStringLiteral("org.freedesktop.Flatpak.SystemHelper"), QStringLiteral("Uninstall"));
        // No flags; the empty installation name is the default system installation.
        call << 0u << QString::fromStdString(ref) << QString();
        // Lets the helper have polkit show its dialog; the time-out therefore has to cover the
        // user's answer as well.
        call.setInteractiveAuthorizationAllowed(true);
        const auto reply = bus.call(call, QDBus::Block, timeoutMs_);
        if (reply.type() == QDBusMessage::ReplyMessage)
            result = Expected<void>();
        else
            result = DomainError{reply.errorMessage().toStdString()};
    }
    QDBusConnection::disconnectFromBus(name);
    return result;
}

} // namespace ovra
