/*
 * Publishes tray items over D-Bus and registers them with the status notifier watcher. Each item
 * has a bus connection of its own, while control_ serves to follow the watcher and ask about it.
 * add() exports an item, connects its signals and then registers it; when a watcher appears, all
 * items are registered again in their order. Before registering, the name of the watcher's program
 * decides how the item's menu and activation are set.
 */
#include "platform/desktop/SniHost.h"

#include "common/OvraLog.h"
#include "platform/desktop/SniItem.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QFile>

#include <unistd.h>

namespace ovra {

namespace {

const Logger& trayLog() {
    static const Logger log{std::string(OvraLog::subsystem), "tray"};
    return log;
}

// Qt keeps connections by name and hands back the existing one for a name in use, so a separate
// connection needs a name of its own. Callers build theirs from the host's address.
QDBusConnection connectNamed(const QString& address, const QString& name) {
    if (address.isEmpty()) return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    return QDBusConnection::connectToBus(address, name);
}

} // namespace

SniHost::SniHost(Options options, QObject* parent)
    : StatusItemHost(parent),
      options_(std::move(options)),
      control_(connectNamed(options_.busAddress, QStringLiteral("ovra-sni-control-%1").arg(reinterpret_cast<quintptr>(this)))) {
    registerSniTypes();
    watcher_ = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(watcherService), control_,
                                                     QDBusServiceWatcher::WatchForRegistration);
    // A watcher that starts (or restarts) after us knows none of our items.
    connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, this, [this] {
        // The new watcher may belong to a different program, so both settings are worked out
        // afresh before each item is registered.
        const QString program = watcherProgram();
        for (const auto& id : order_) {
            items_.value(id)->setMenuExported(menuForHost(program));
            items_.value(id)->setActivationAnswered(activationAnswered(program));
            registerWithWatcher(id);
        }
    });
}

SniHost::~SniHost() {
    // Loops over a copy, because remove() takes the id out of order_.
    for (const auto& id : QStringList(order_)) remove(id);
    const QString name = control_.name();
    // Lets go of this object's handle first: Qt keeps a connection open while QDBusConnection
    // objects still refer to it. The name was saved above because the handle is replaced here.
    control_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
}

// A program that could not be determined has an empty name and is treated like any host other than
// GNOME Shell.
bool SniHost::menuForHost(const QString& program) { return program != u"gnome-shell"; }

bool SniHost::activationAnswered(const QString& program) { return program != u"gnome-shell"; }

// An override in the options wins; otherwise the bus gives the process id of the watcher's owner
// and /proc its name. The kernel's limit of 15 characters leaves "gnome-shell" whole.
QString SniHost::watcherProgram() const {
    if (options_.watcherProgram) return options_.watcherProgram();
    if (!control_.isConnected() || !control_.interface()) return {};
    const QDBusReply<uint> pid = control_.interface()->servicePid(QString::fromLatin1(watcherService));
    if (!pid.isValid()) return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.value()));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(comm.readLine(64).trimmed());
}

bool SniHost::watcherPresent(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    // A failed reply yields false, so a bus error reads as no watcher.
    return bus.interface()->isServiceRegistered(QString::fromLatin1(watcherService)).value();
}

QString SniHost::serviceName(const QString& id) const {
    const auto it = items_.constFind(id);
    return it == items_.constEnd() ? QString() : (*it)->service();
}

void SniHost::add(const QString& id) {
    if (items_.contains(id)) return;
    // The number only grows, so an id that is removed and added again gets a fresh service name
    // and connection.
    const int n = ++serial_;
    const QString service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(n);
    const QString connectionName = QStringLiteral("ovra-sni-%1-%2").arg(reinterpret_cast<quintptr>(this)).arg(n);
    auto* item = new SniItem(options_.idPrefix + id, options_.title, service, connectNamed(options_.busAddress, connectionName),
                             &menu_, this);
    const QString program = watcherProgram();
    item->setMenuExported(menuForHost(program));
    item->setActivationAnswered(activationAnswered(program));
    if (!item->exported()) trayLog().error("cannot export the status item %{public}s", {id.toStdString()});
    // The handlers capture the id by value and pass it on, so listeners deal in ids and never see
    // the SniItem.
    connect(item, &SniItem::activated, this, [this, id](int x, int y) { emit clicked(id, StatusClick::primary, QPoint(x, y)); });
    connect(item, &SniItem::menuOpened, this, [this, id] { emit menuOpened(id); });
    connect(item, &SniItem::contextMenuRequested, this,
            [this, id](int x, int y) { emit clicked(id, StatusClick::context, QPoint(x, y)); });
    items_.insert(id, item);
    order_ << id;
    registerWithWatcher(id);
}

void SniHost::remove(const QString& id) {
    // take() gives null for an unknown id, so removing twice does nothing.
    auto* item = items_.take(id);
    if (!item) return;
    order_.removeAll(id);
    // Read before the delete, as the name is still needed to close the connection.
    const QString name = item->connection().name();
    delete item;
    // Closing the item's connection drops its name, which tells the watcher it is gone.
    QDBusConnection::disconnectFromBus(name);
}

void SniHost::registerWithWatcher(const QString& id) {
    auto* item = items_.value(id);
    if (!item) return;
    auto message =
        QDBusMessage::createMethodCall(QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
                                       QString::fromLatin1(watcherService), QStringLiteral("RegisterStatusNotifierItem"));
    // The item's unique connection name: every host then matches the item's signals, whose
    // sender is that name, to the item (the well-known name stays owned as well).
    message << item->connection().baseService();
    // Sent on the item's own connection without waiting for the answer. The reply handler holds
    // the id rather than the item, which may be gone by then. A failure is only logged; the next
    // attempt comes when a watcher registers on the bus.
    auto* pending = new QDBusPendingCallWatcher(item->connection().asyncCall(message), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, id, pending] {
        pending->deleteLater();
        if (pending->isError()) {
            trayLog().info("status item %{public}s not registered: %{public}s",
                           {id.toStdString(), pending->error().message().toStdString()});
            return;
        }
        ++registrations_;
        emit registered(id);
    });
}

void SniHost::setImage(const QString& id, const StatusItemIcon& icon) {
    auto* item = items_.value(id);
    if (!item) return;
    SniPixmaps pixmaps;
    // Sizes without an image are left out; when both are null, the item is given an empty list.
    for (const QImage* image : {&icon.small, &icon.large})
        if (!image->isNull()) pixmaps << toSniPixmap(*image);
    item->setIcon(pixmaps);
}

void SniHost::setToolTip(const QString& id, const QString& title, const QString& text) {
    if (auto* item = items_.value(id)) item->setToolTip(title, text);
}

void SniHost::setLabel(const QString& id, const QString& text) {
    if (auto* item = items_.value(id)) item->setLabel(text);
}

QDBusConnection SniHost::bus() const { return control_; }

} // namespace ovra
