/*
 * Talks to the package service over D-Bus, with a fresh bus connection for each call. Queries and
 * removals both go through transact(), which creates a transaction, subscribes to its signals,
 * calls one method on it and blocks until the transaction finishes, the service leaves the bus or
 * the time runs out. The signals arrive on a short-lived thread and fill a receiver that the
 * blocked caller reads under a mutex, so subscribing must come before the method call, and the
 * thread must have ended before transact() returns.
 */
#include "platform/privileged/PackageKitClient.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ovra {

namespace {

const QString kService = QStringLiteral("org.freedesktop.PackageKit");
const QString kPath = QStringLiteral("/org/freedesktop/PackageKit");
const QString kInterface = QStringLiteral("org.freedesktop.PackageKit");
const QString kTransaction = QStringLiteral("org.freedesktop.PackageKit.Transaction");
// The service's enumerations: the "installed" filter bit and the successful exit.
constexpr qulonglong kFilterInstalled = 1ull << 2;
constexpr uint kExitSuccess = 1;

// QtDBus hands back the existing connection when a name is reused, so each Bus needs a number of
// its own; atomic because calls may come from several threads at once.
std::atomic<unsigned> connectionCounter{0};

// One connection per client call, closed with it.
class Bus {
public:
    explicit Bus(const std::string& address)
        : name_(QStringLiteral("ovra-packagekit-%1").arg(++connectionCounter)),
          bus_(address.empty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name_)
                               : QDBusConnection::connectToBus(QString::fromStdString(address), name_)) {}
    // This only drops the name; the connection itself closes when bus_, the last reference, is
    // destroyed right after.
    ~Bus() { QDBusConnection::disconnectFromBus(name_); }
    QDBusConnection& get() { return bus_; }

private:
    QString name_;
    QDBusConnection bus_;
};

} // namespace

// Receives one transaction's signals on a thread with an event loop, as QtDBus requires.
class PackageKitSignals : public QObject {
    Q_OBJECT
public:
    // Guards the fields below: the slots write them on the listening thread while transact() reads
    // them on the caller's.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> packages;
    std::string error;
    // Empty until Finished arrives, which is how a finished transaction is told from one whose
    // service left.
    std::optional<uint> exit;
    QString owner;     // the unique name of the service's connection that runs the transaction
    bool left = false; // that connection left the bus: no signal of the transaction will come

public slots:
    void package(uint, const QString& id, const QString&) {
        std::lock_guard lock(mutex);
        packages.push_back(id.toStdString());
    }
    void errorCode(uint, const QString& details) {
        std::lock_guard lock(mutex);
        error = details.toStdString();
    }
    void finished(uint code, uint) {
        {
            std::lock_guard lock(mutex);
            exit = code;
        }
        changed.notify_all();
    }
    void ownerChanged(const QString& name, const QString& oldOwner, const QString&) {
        {
            std::lock_guard lock(mutex);
            // A service that starts up has an empty old owner and another instance has a different
            // one, so neither ends this wait.
            if (name != kService || oldOwner != owner) return;
            left = true;
        }
        changed.notify_all();
    }
};

// Zero and negative timeouts become 1 ms; QtDBus would take -1 as its own default timeout.
PackageKitClient::PackageKitClient(std::string busAddress, int timeoutMs)
    : busAddress_(std::move(busAddress)), timeoutMs_(std::max(timeoutMs, 1)) {}

bool PackageKitClient::available() const {
    Bus bus(busAddress_);
    QDBusConnectionInterface* daemon = bus.get().isConnected() ? bus.get().interface() : nullptr;
    if (!daemon) return false;
    // Asked first because a running service need not be activatable; the activatable names then
    // cover one that is installed but not started yet.
    const auto registered = daemon->isServiceRegistered(kService);
    if (registered.isValid() && registered.value()) return true;
    const auto activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kService);
}

// Without a ';' find() gives npos, and the whole text is returned as the name.
std::string PackageKitClient::packageName(const std::string& packageID) { return packageID.substr(0, packageID.find(';')); }

std::string PackageKitClient::packageArchitecture(const std::string& packageID) {
    // "name;version;arch;data"
    std::size_t at = 0;
    // Skips two fields: in "gimp;2.10.34-1;amd64;installed:debian" `at` becomes 5, then 15, and
    // the next ';' at 20 leaves the 5 characters "amd64". Without a third ';' the rest of the id
    // is taken.
    for (int field = 0; field < 2; ++field) {
        at = packageID.find(';', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    return packageID.substr(at, packageID.find(';', at) - at);
}

namespace {

struct Outcome {
    std::vector<std::string> packages;
    bool succeeded = false;
    bool left = false; // the service left the bus before the transaction finished
    std::string error;
};

// Creates a transaction, calls `method` on it with `arguments` and waits for its end.
Outcome transact(const std::string& busAddress, int timeoutMs_, const char* method, const QList<QVariant>& arguments) {
    Outcome out;
    Bus bus(busAddress);
    if (!bus.get().isConnected()) {
        out.error = "no bus";
        return out;
    }
    const auto created =
        bus.get().call(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateTransaction")),
                       QDBus::Block, timeoutMs_);
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
        out.error = created.errorMessage().toStdString();
        return out;
    }
    const QString path = created.arguments().at(0).value<QDBusObjectPath>().path();
    const QString owner = created.service(); // the unique name that answered

    QThread thread;
    thread.setObjectName(QStringLiteral("ovra-packagekit"));
    // Created without a parent, since an object that has one cannot be moved to another thread.
    auto* receiver = new PackageKitSignals;
    receiver->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, receiver, &QObject::deleteLater);
    // Set before the thread starts and before any signal is connected, so it needs no lock.
    receiver->owner = owner;
    thread.start();
    const QString busService = QStringLiteral("org.freedesktop.DBus");
    const QString busPath = QStringLiteral("/org/freedesktop/DBus");
    // Listening starts before the call, so no signal of the transaction can be missed; the
    // service leaving the bus ends the wait at once, as its transaction ends with it.
    const bool listening =
        bus.get().connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), {kService}, QStringLiteral("sss"),
                          receiver, SLOT(ownerChanged(QString, QString, QString))) &&
        bus.get().connect(kService, path, kTransaction, QStringLiteral("Package"), receiver,
                          SLOT(package(uint, QString, QString))) &&
        bus.get().connect(kService, path, kTransaction, QStringLiteral("ErrorCode"), receiver, SLOT(errorCode(uint, QString))) &&
        bus.get().connect(kService, path, kTransaction, QStringLiteral("Finished"), receiver, SLOT(finished(uint, uint)));
    if (listening) {
        auto call = QDBusMessage::createMethodCall(kService, path, kTransaction, QString::fromLatin1(method));
        call.setArguments(arguments);
        // Allowed to ask the user for consent through polkit.
        call.setInteractiveAuthorizationAllowed(true);
        // The reply only acknowledges the method; the result comes with Finished, and the wait
        // below has a full timeoutMs_ of its own.
        const auto reply = bus.get().call(call, QDBus::Block, timeoutMs_);
        // Gone before the watch began: asked now, once the watch is in place.
        const auto current = bus.get().interface()->serviceOwner(kService);
        // A different owner means the service restarted, and its new process knows nothing of this
        // transaction. No notify is needed, as the wait checks `left` before it sleeps.
        if (!current.isValid() || current.value() != owner) {
            std::lock_guard lock(receiver->mutex);
            receiver->left = true;
        }
        if (reply.type() != QDBusMessage::ReplyMessage) {
            out.error = reply.errorMessage().toStdString();
        } else {
            std::unique_lock lock(receiver->mutex);
            const bool ended = receiver->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs_),
                                                          [&] { return receiver->exit.has_value() || receiver->left; });
            out.packages = receiver->packages;
            // An exit code outweighs a departure: a service that finishes and then leaves still
            // counts as finished, and `left` stays false.
            out.succeeded = ended && receiver->exit && *receiver->exit == kExitSuccess;
            out.left = ended && !receiver->exit;
            out.error = !ended ? "timeout" : out.left ? std::string(PackageKitClient::serviceLeft) : receiver->error;
        }
    } else {
        out.error = bus.get().lastError().message().toStdString();
    }
    // Also runs when only some of the connections were made; disconnecting one that does not exist
    // merely returns false.
    bus.get().disconnect(kService, path, kTransaction, QStringLiteral("Package"), receiver,
                         SLOT(package(uint, QString, QString)));
    bus.get().disconnect(kService, path, kTransaction, QStringLiteral("ErrorCode"), receiver, SLOT(errorCode(uint, QString)));
    bus.get().disconnect(kService, path, kTransaction, QStringLiteral("Finished"), receiver, SLOT(finished(uint, uint)));
    bus.get().disconnect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), {kService}, QStringLiteral("sss"),
                         receiver, SLOT(ownerChanged(QString, QString, QString)));
    thread.quit();
    // Destroying a QThread that is still running aborts the program, so this must precede the
    // return.
    thread.wait(); // the receiver goes with the thread's end
    return out;
}

} // namespace

std::optional<std::vector<std::string>> PackageKitClient::packagesOwning(const std::filesystem::path& file) const {
    const auto outcome =
        transact(busAddress_, timeoutMs_, "SearchFiles",
                 {QVariant::fromValue(kFilterInstalled), QVariant(QStringList{QString::fromStdString(file.string())})});
    // A timeout, an error and a departed service all end up as nothing here; a search that
    // succeeds without a match gives an empty list instead.
    if (!outcome.succeeded) return std::nullopt;
    return outcome.packages;
}

Expected<void> PackageKitClient::removePackages(const std::vector<std::string>& packageIDs) const {
    QStringList ids;
    for (const auto& id : packageIDs) ids << QString::fromStdString(id);
    // The D-Bus signature follows the QVariant types, so the flags must be a qulonglong: a plain 0
    // would be sent as a 32-bit integer and not match the method.
    const auto outcome = transact(busAddress_, timeoutMs_, "RemovePackages",
                                  {QVariant::fromValue(qulonglong{0}), QVariant(ids), QVariant(false), QVariant(false)});
    if (outcome.succeeded) return {};
    // The service can fail without sending an ErrorCode, so a fixed text keeps the message from
    // being empty.
    return DomainError{outcome.error.empty() ? std::string("PackageKit") : outcome.error};
}

} // namespace ovra

#include "PackageKitClient.moc"
