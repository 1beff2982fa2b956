/*
 * Turns the thumbnail service's asynchronous D-Bus signals into a blocking answer for the calling
 * thread. The first use runs setUp, which looks for the service, starts a listening thread with a
 * receiver on it and reads the file types and flavours on offer. A request then queues one URI and
 * sleeps on a condition variable; the receiver's slots record what is reported under its handle
 * and wake the waiters. setupMutex_ covers presence, failures and capabilities, eventsMutex_ the
 * recorded events; the two are not held together.
 */
#include "platform/desktop/DBusThumbnailer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>

namespace ovra {

namespace {

const QString kService = QStringLiteral("org.freedesktop.thumbnails.Thumbnailer1");
const QString kPath = QStringLiteral("/org/freedesktop/thumbnails/Thumbnailer1");
const QString kInterface = QStringLiteral("org.freedesktop.thumbnails.Thumbnailer1");
// Queue calls that fail outright before the service counts as gone (no activation loop).
constexpr int kCallFailuresTolerated = 3;
// Flavours by size; each is twice the one before, starting at 128 pixels.
const std::array<std::string, 4> kFlavorNames{"normal", "large", "x-large", "xx-large"};

// Gives each object its own connection name: QtDBus finds private connections by name, so two
// objects with one name would share a connection and the first destroyed would close it.
std::atomic<unsigned> connectionCounter{0};

QDBusConnection busFor(const std::string& address, const std::string& name) {
    if (address.empty()) return QDBusConnection::sessionBus();
    return QDBusConnection::connectToBus(QString::fromStdString(address), QString::fromStdString(name));
}

// Services may escape a URI differently from the request; the decoded forms identify the file.
QString decodedUri(const QString& uri) { return QString::fromUtf8(QByteArray::fromPercentEncoding(uri.toUtf8())); }

} // namespace

// Receives the service's signals on a thread with an event loop, as QtDBus requires.
class ThumbnailerSignals : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailerSignals(DBusThumbnailer* owner) : owner_(owner) {}

public slots:
    void ready(uint handle, const QStringList& uris) { owner_->recordReady(handle, uris); }
    void error(uint handle, const QStringList& uris, int, const QString&) { owner_->recordError(handle, uris); }
    void finished(uint handle) { owner_->recordFinished(handle); }

private:
    DBusThumbnailer* owner_;
};

// A time-out of zero or less becomes 1 ms, because QtDBus reads -1 as its own default, which is
// far longer.
DBusThumbnailer::DBusThumbnailer(std::string busAddress, int timeoutMs)
    : busAddress_(std::move(busAddress)),
      connectionName_("ovra-thumbnailer-" + std::to_string(++connectionCounter)),
      timeoutMs_(std::max(timeoutMs, 1)) {}

// Signals are unhooked before the thread stops, and the thread is joined before the members go, so
// no slot can reach a half-destroyed owner.
DBusThumbnailer::~DBusThumbnailer() {
    if (thread_) {
        // Ended late in the process (a pool thread dropping the last use), the bus is gone already.
        if (QCoreApplication::instance()) {
            auto bus = busFor(busAddress_, connectionName_);
            bus.disconnect(kService, kPath, kInterface, QStringLiteral("Ready"), receiver_, SLOT(ready(uint, QStringList)));
            bus.disconnect(kService, kPath, kInterface, QStringLiteral("Error"), receiver_,
                           SLOT(error(uint, QStringList, int, QString)));
            bus.disconnect(kService, kPath, kInterface, QStringLiteral("Finished"), receiver_, SLOT(finished(uint)));
        }
        thread_->quit();
        thread_->wait(); // the receiver goes with the thread's end
    }
    if (!busAddress_.empty()) QDBusConnection::disconnectFromBus(QString::fromStdString(connectionName_));
}

bool DBusThumbnailer::setUp() {
    if (presence_ != Presence::unknown) return presence_ == Presence::present;
    // Assumed absent until the last step, so that each early return below leaves a remembered no
    // and the next caller skips the bus.
    presence_ = Presence::absent;
    auto bus = busFor(busAddress_, connectionName_);
    QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon) return false;
    // Asked once: a bus that neither has nor can start the service is never bothered again.
    const auto registered = daemon->isServiceRegistered(kService);
    if (!registered.isValid() || !registered.value()) {
        const auto activatable = daemon->activatableServiceNames();
        if (!activatable.isValid() || !activatable.value().contains(kService)) return false;
    }

    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("ovra-thumbnailer"));
    receiver_ = new ThumbnailerSignals(this);
    receiver_->moveToThread(thread_.get());
    // The receiver has no parent; QThread still runs pending deferred deletions as it finishes, so
    // deleteLater works although the event loop has ended.
    QObject::connect(thread_.get(), &QThread::finished, receiver_, &QObject::deleteLater);
    thread_->start();
    // Listening starts before the first Queue, so no answer can be missed.
    const bool listening =
        bus.connect(kService, kPath, kInterface, QStringLiteral("Ready"), receiver_, SLOT(ready(uint, QStringList))) &&
        bus.connect(kService, kPath, kInterface, QStringLiteral("Error"), receiver_,
                    SLOT(error(uint, QStringList, int, QString))) &&
        bus.connect(kService, kPath, kInterface, QStringLiteral("Finished"), receiver_, SLOT(finished(uint)));
    if (!listening) return false;

    const auto supported = bus.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetSupported")),
                                    QDBus::Block, timeoutMs_);
    if (supported.type() != QDBusMessage::ReplyMessage || supported.arguments().size() < 2) return false;
    const QStringList schemes = supported.arguments().at(0).toStringList();
    const QStringList mimeTypes = supported.arguments().at(1).toStringList();
    // The two lists run in parallel: schemes {file, http} with types {image/png, image/gif} give
    // image/png alone. The shorter length bounds the loop should the service send uneven lists.
    for (qsizetype i = 0; i < std::min(schemes.size(), mimeTypes.size()); ++i)
        if (schemes.at(i) == QLatin1String("file")) fileMimeTypes_.insert(mimeTypes.at(i).toStdString());

    const auto flavors = bus.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetFlavors")),
                                  QDBus::Block, timeoutMs_);
    const QStringList offered = flavors.type() == QDBusMessage::ReplyMessage && !flavors.arguments().isEmpty()
                                    ? flavors.arguments().at(0).toStringList()
                                    : QStringList{};
    // Filled in the order of kFlavorNames, not the service's, so that back() is the largest
    // flavour for flavorFor.
    for (const auto& name : kFlavorNames)
        if (offered.contains(QString::fromStdString(name))) flavors_.push_back(name);
    if (flavors_.empty()) flavors_ = {"normal", "large"}; // what every version of the interface offers

    presence_ = Presence::present;
    return true;
}

bool DBusThumbnailer::available() {
    std::lock_guard lock(setupMutex_);
    return setUp();
}

bool DBusThumbnailer::supports(const std::string& mimeType) {
    std::lock_guard lock(setupMutex_);
    return setUp() && fileMimeTypes_.count(mimeType) > 0;
}

std::string DBusThumbnailer::flavorFor(int pixelSide) {
    std::lock_guard lock(setupMutex_);
    if (!setUp() || flavors_.empty()) return kFlavorNames.front();
    // Side 200 with normal and large on offer: 200 > 128 rules out normal, 200 <= 256 takes large.
    // Side 600 exceeds both and ends at back(), large again.
    for (std::size_t i = 0; i < kFlavorNames.size(); ++i) {
        const bool offered = std::find(flavors_.begin(), flavors_.end(), kFlavorNames[i]) != flavors_.end();
        if (offered && pixelSide <= (128 << i)) return kFlavorNames[i];
    }
    return flavors_.back();
}

DBusThumbnailer::Outcome DBusThumbnailer::request(const std::string& uri, const std::string& mimeType,
                                                  const std::string& flavor) {
    if (!available()) return Outcome::unavailable;
    auto bus = busFor(busAddress_, connectionName_);
    // The two lists pair up by position. The last argument is 0u because a plain 0 would go out as
    // a signed D-Bus integer and change the call's signature.
    auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Queue"));
    call << QStringList{QString::fromStdString(uri)} << QStringList{QString::fromStdString(mimeType)}
         << QString::fromStdString(flavor) << QStringLiteral("default") << 0u;
    const auto reply = bus.call(call, QDBus::Block, timeoutMs_);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        std::lock_guard lock(setupMutex_);
        // Counts failures in a row: the third marks the service absent, and available() then says
        // no without a call. An answered Queue starts the count again from zero.
        if (++callFailures_ >= kCallFailuresTolerated) presence_ = Presence::absent;
        return Outcome::unavailable;
    }
    {
        std::lock_guard lock(setupMutex_);
        callFailures_ = 0;
    }
    const unsigned handle = reply.arguments().at(0).toUInt();
    // Both a%281%29.png and a(1).png decode to a(1).png and so match.
    const QString wanted = decodedUri(QString::fromStdString(uri));

    // The answer may already be here: the signals can overtake the reply to Queue.
    Outcome outcome = Outcome::unavailable;
    std::unique_lock lock(eventsMutex_);
    const bool answered = eventsChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs_), [&] {
        const auto it = events_.find(handle);
        if (it == events_.end()) return false;
        // Ready is tested before finished: both may be recorded by the time this thread wakes, and
        // a finished thumbnail would otherwise count as failed. Finished with no word on this URI
        // is a failure.
        if (it->second.ready.count(wanted))
            outcome = Outcome::ready;
        else if (it->second.failed.count(wanted) || it->second.finished)
            outcome = Outcome::failed;
        else
            return false;
        return true;
    });
    // Collected entries go while the lock is held. A Finished arriving later makes a new one under
    // the same handle, which eventsFor sweeps out in time.
    events_.erase(handle);
    lock.unlock();
    if (!answered) {
        // Nobody waits for it any more: let the service drop the work.
        auto dequeue = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Dequeue"));
        dequeue << handle;
        bus.send(dequeue);
    }
    return outcome;
}

DBusThumbnailer::HandleEvents& DBusThumbnailer::eventsFor(unsigned handle) {
    const auto now = std::chrono::steady_clock::now();
    auto it = events_.find(handle);
    if (it != events_.end()) return it->second;
    // Answers nobody collected (other clients' handles, requests given up) do not pile up: no
    // waiter is older than the Queue call plus the wait, each bounded by the time-out.
    const auto stale = now - 2 * std::chrono::milliseconds(timeoutMs_) - std::chrono::seconds(1);
    // With the default 4000 ms an entry goes once older than 9 s, above the 8 s a waiter can take.
    // Age counts from the entry's creation, and the sweep runs when an unseen handle arrives.
    std::erase_if(events_, [&](const auto& entry) { return entry.second.since < stale; });
    auto& events = events_[handle];
    events.since = now;
    return events;
}

void DBusThumbnailer::recordReady(unsigned handle, const QStringList& uris) {
    {
        std::lock_guard lock(eventsMutex_);
        auto& events = eventsFor(handle);
        for (const auto& uri : uris) events.ready.insert(decodedUri(uri));
    }
    // Waiters for different handles share the one condition variable; notify_one could wake the
    // wrong thread and leave the right one asleep until its time-out.
    eventsChanged_.notify_all();
}

void DBusThumbnailer::recordError(unsigned handle, const QStringList& uris) {
    {
        std::lock_guard lock(eventsMutex_);
        auto& events = eventsFor(handle);
        for (const auto& uri : uris) events.failed.insert(decodedUri(uri));
    }
    eventsChanged_.notify_all();
}

void DBusThumbnailer::recordFinished(unsigned handle) {
    {
        std::lock_guard lock(eventsMutex_);
        // Creates the entry if neither Ready nor Error came first, so that a waiter learns of a
        // job that ended without naming its file.
        eventsFor(handle).finished = true;
    }
    eventsChanged_.notify_all();
}

} // namespace ovra

#include "DBusThumbnailer.moc"
