#include "platform/desktop/InstanceSocket.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ovra {

namespace {

// The socket address of `path`; false when the path does not fit one.
bool addressOf(const QByteArray& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

std::string failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The user of the process at the other end of a connected socket (as it was when that process
// connected or listened); nothing when the system does not say.
std::optional<uid_t> peerUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) return std::nullopt;
    return credentials.uid;
}

} // namespace

struct InstanceSocket::Peer {
    OwnedFd fd;
    QByteArray pending;
    QSocketNotifier* notifier = nullptr;
};

InstanceSocket::InstanceSocket() = default;

InstanceSocket::~InstanceSocket() {
    // The notifiers go before the descriptors they watch.
    delete listening_;
    for (auto& peer : peers_) delete peer->notifier;
    if (folder_ && !name_.empty()) ::unlinkat(folder_.get(), name_.c_str(), 0);
}

InstanceSocket::Delivery InstanceSocket::send(const QString& path, const QByteArray& lines, std::chrono::milliseconds timeout) {
    sockaddr_un address;
    if (!addressOf(path.toLocal8Bit(), address)) return Delivery::nobody;
    OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return Delivery::nobody;
    // Bounds the connect (a listener whose queue is full) and the write.
    timeval limit{.tv_sec = static_cast<time_t>(timeout.count() / 1000),
                  .tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int connected;
    do connected = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (connected != 0 && errno == EINTR);
    if (connected != 0) return Delivery::nobody;
    // Whoever made the socket at the path gets nothing unless it is this user: in a folder
    // others may write to, another user can be listening there.
    if (peerUser(fd.get()) != ::geteuid()) return Delivery::foreign;
    for (qsizetype sent = 0; sent < lines.size();) {
        const auto n = ::send(fd.get(), lines.constData() + sent, static_cast<std::size_t>(lines.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += n;
    }
    return Delivery::sent;
}

bool InstanceSocket::ownFolder(const QString& folder) {
    struct stat st {};
    return ::stat(folder.toLocal8Bit().constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::unique_ptr<InstanceSocket> InstanceSocket::listen(const QString& path, std::string& error) {
    const QByteArray local = path.toLocal8Bit();
    sockaddr_un address;
    const auto slash = local.lastIndexOf('/');
    if (!addressOf(local, address) || slash < 0 || slash + 1 == local.size()) {
        error = "no usable socket path";
        return nullptr;
    }
    std::unique_ptr<InstanceSocket> socket(new InstanceSocket);
    socket->folder_.reset(::open(slash == 0 ? "/" : local.left(slash).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!socket->folder_) {
        error = failure("socket folder");
        return nullptr;
    }
    const std::string name = local.mid(slash + 1).toStdString();
    // A file left by a copy that ended; unlinkat without AT_REMOVEDIR never removes a folder.
    if (::unlinkat(socket->folder_.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
        error = failure("socket file left behind");
        return nullptr;
    }
    socket->listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket->listener_) {
        error = failure("socket");
        return nullptr;
    }
    if (::bind(socket->listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = failure("bind");
        return nullptr;
    }
    socket->name_ = name; // from here on the file is this socket's and goes with it
    // Nobody can connect before listen(), so the mode is in place before the first caller.
    if (::fchmodat(socket->folder_.get(), name.c_str(), S_IRUSR | S_IWUSR, 0) != 0 || ::listen(socket->listener_.get(), 8) != 0) {
        error = failure("listen");
        return nullptr;
    }
    socket->listening_ = new QSocketNotifier(socket->listener_.get(), QSocketNotifier::Read);
    connect(socket->listening_, &QSocketNotifier::activated, socket.get(), &InstanceSocket::acceptPending);
    return socket;
}

void InstanceSocket::acceptPending() {
    for (;;) {
        OwnedFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return; // EAGAIN: none left
        }
        // The socket file's mode keeps other users out; should one get in all the same (a file
        // system that ignores modes, a mode changed), its connection is closed unread.
        if (const auto uid = peerUser(fd.get()); uid != ::geteuid()) {
            emit foreignPeerRefused(uid ? static_cast<unsigned>(*uid) : ~0u, ++refused_);
            continue;
        }
        auto peer = std::make_unique<Peer>();
        peer->fd = std::move(fd);
        peer->notifier = new QSocketNotifier(peer->fd.get(), QSocketNotifier::Read);
        connect(peer->notifier, &QSocketNotifier::activated, this, [this, raw = peer.get()] { readFrom(*raw); });
        peers_.push_back(std::move(peer));
    }
}

void InstanceSocket::readFrom(Peer& peer) {
    char buffer[256];
    for (;;) {
        const auto n = ::read(peer.fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0) return drop(peer); // the sender closed, or failed
        peer.pending.append(buffer, n);
        for (qsizetype end; (end = peer.pending.indexOf('\n')) >= 0;) {
            if (end + 1 > kMaxLine) return drop(peer);
            const QByteArray line = peer.pending.left(end + 1);
            peer.pending.remove(0, end + 1);
            emit lineReceived(line);
        }
        if (peer.pending.size() > kMaxLine) return drop(peer);
    }
}

void InstanceSocket::drop(Peer& peer) {
    // Called from the peer's own notifier: it goes once control is back in the event loop.
    peer.notifier->setEnabled(false);
    peer.notifier->deleteLater();
    const auto at = std::find_if(peers_.begin(), peers_.end(), [&](const auto& p) { return p.get() == &peer; });
    if (at != peers_.end()) peers_.erase(at);
}

} // namespace ovra
