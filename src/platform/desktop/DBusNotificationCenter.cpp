/*
 * Sends notifications to the desktop's notification server with blocking D-Bus calls made from
 * queued work. Authorization is judged by whether the server answers at all, while add() leads to
 * deliver(), which builds the Notify call. The id the server returns is remembered under the
 * request's identifier, so a later request with that identifier replaces the notification on
 * screen. The queued work uses this object, so the destructor drains the queue before anything is
 * torn down.
 */
#include "platform/desktop/DBusNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>

namespace ovra {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The installed desktop entry's id (without ".desktop") and the icon it names in the theme.
const QString kDesktopEntry = QStringLiteral("com.ovra.app");
const QString kAppIcon = QStringLiteral("com.ovra.app");

QString escapeMarkup(const QString& text) { return text.toHtmlEscaped(); }

// Qt keeps bus connections by name, so a number in the name, from 1 up, keeps two centres from
// sharing one.
std::atomic<unsigned> connectionCounter{0};

} // namespace

DBusNotificationCenter::DBusNotificationCenter(std::string busAddress, int callTimeoutMs)
    : busAddress_(std::move(busAddress)),
      callTimeoutMs_(callTimeoutMs),
      connectionName_("ovra-notifications-" + std::to_string(++connectionCounter)),
      queue_("ovra-notify") {}

DBusNotificationCenter::~DBusNotificationCenter() {
    // The calls still queued go out on the connection before it closes.
    queue_.drain();
    // Only a connection opened under its own name is closed; the session bus is shared with the
    // rest of the process.
    if (!busAddress_.empty()) QDBusConnection::disconnectFromBus(QString::fromStdString(connectionName_));
}

void DBusNotificationCenter::drain() { queue_.drain(); }

static QDBusConnection busFor(const std::string& address, const std::string& name) {
    if (address.empty()) return QDBusConnection::sessionBus();
    // Once a connection of this name exists, Qt hands back the same one, so calling this for every
    // request does not open more.
    return QDBusConnection::connectToBus(QString::fromStdString(address), QString::fromStdString(name));
}

bool DBusNotificationCenter::serverAnswers() {
    auto bus = busFor(busAddress_, connectionName_);
    if (!bus.isConnected()) return false;
    const auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetServerInformation"));
    // An error reply and a timeout both count as no answer.
    return bus.call(call, QDBus::Block, callTimeoutMs_).type() == QDBusMessage::ReplyMessage;
}

// Servers that speak markup would read "<" and "&" in a body as tags; outside names in alert
// texts must show as written.
bool DBusNotificationCenter::serverShowsMarkup() {
    // Below zero means not yet known. A failed query returns false without storing anything, so
    // the next notification asks again; a good reply is kept as 0 or 1.
    if (markup_ < 0) {
        auto bus = busFor(busAddress_, connectionName_);
        const auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
        const auto reply = bus.call(call, QDBus::Block, callTimeoutMs_);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
        markup_ = reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup")) ? 1 : 0;
    }
    return markup_ == 1;
}

// The handler is called from the queued work, after a wait of up to the call timeout, so it must
// not assume the caller's thread.
void DBusNotificationCenter::getAuthorizationStatus(std::function<void(NotificationAuthorizationStatus)> handler) {
    queue_.submit([this, handler = std::move(handler)] {
        handler(serverAnswers() ? NotificationAuthorizationStatus::authorized : NotificationAuthorizationStatus::denied);
    });
}

// The requested options are ignored and the user is not prompted: the result is the same check as
// for the status.
void DBusNotificationCenter::requestAuthorization(unsigned, std::function<void(bool)> handler) {
    queue_.submit([this, handler = std::move(handler)] { handler(serverAnswers()); });
}

void DBusNotificationCenter::add(NotificationRequest request) {
    queue_.submit([this, request = std::move(request)] { deliver(request); });
}

void DBusNotificationCenter::deliver(const NotificationRequest& request) {
    auto bus = busFor(busAddress_, connectionName_);
    if (!bus.isConnected()) return;
    const auto previous = replaces_.find(request.identifier);
    // Zero asks the server for a new notification; any other value names the one to replace.
    const unsigned replacesId = previous == replaces_.end() ? 0u : previous->second;
    QString body = QString::fromStdString(request.body);
    // With markup, "a < b" is sent as "a &lt; b" and shows as written; without it, the escapes
    // themselves would show.
    if (serverShowsMarkup()) body = escapeMarkup(body);
    QVariantMap hints;
    // Ties the notification to the app's desktop entry, whose name and icon the notification
    // centre shows beside it.
    hints.insert(QStringLiteral("desktop-entry"), kDesktopEntry);
    if (request.playsDefaultSound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);

    auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The argument types must add up to the signature susssasa{sv}i, hence the unsigned id. The
    // empty list offers no actions, and -1 leaves the display time to the server.
    call << QStringLiteral("Ovra") << replacesId << kAppIcon << QString::fromStdString(request.title) << body << QStringList()
         << hints << -1;
    const auto reply = bus.call(call, QDBus::Block, callTimeoutMs_);
    // When the call fails the earlier id stays, so the next request with this identifier still
    // tries to replace that notification.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        replaces_[request.identifier] = reply.arguments().constFirst().toUInt();
}

} // namespace ovra
