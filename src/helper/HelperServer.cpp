#include "helper/HelperServer.h"

#include "common/Format.h"
#include "helper/PolkitAuthority.h"
#include "shared/HelperFrame.h"
#include "shared/OvraHelperSecurity.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace ovra {

HelperServer::HelperServer(OwnedFd listener, const HelperService& service, HelperServerOptions options)
    : listener_(std::move(listener)),
      service_(service),
      options_(std::move(options)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!options_.peerExecutable) options_.peerExecutable = [](pid_t pid) { return executableOfProcess(pid); };
    if (!options_.clientRequirement) options_.clientRequirement = [] { return std::optional<std::filesystem::path>(); };
    idle_ = std::make_unique<IdleExit>(
        options_.idleTimeout,
        [this] {
            idled_ = true;
            stop();
        },
        options_.clock);
}

HelperServer::~HelperServer() {
    stop();
    idle_.reset();
    std::lock_guard lock(mutex_);
    for (auto& c : connections_)
        if (c->thread.joinable()) c->thread.join();
}

HelperServerOptions HelperServer::productionOptions() {
    HelperServerOptions options;
    options.clientRequirement = [] { return OvraHelperSecurity::clientRequirement(); };
    options.peerExecutable = [](pid_t pid) { return executableOfProcess(pid); };
    options.authority = std::make_shared<PolkitAuthority>();
    return options;
}

std::optional<std::filesystem::path> HelperServer::executableOfProcess(pid_t pid, const std::filesystem::path& root) {
    const auto link = root / "proc" / formatInt(pid) / "exe";
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return std::nullopt;
    return std::filesystem::path(std::string(buf, static_cast<size_t>(n)));
}

OwnedFd HelperServer::socketFromSystemd() {
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    if (!pid || !fds || std::strtol(pid, nullptr, 10) != ::getpid() || std::strtol(fds, nullptr, 10) != 1) return OwnedFd();
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    constexpr int fd = 3;
    int type = 0, listening = 0;
    socklen_t len = sizeof type;
    sockaddr_storage addr{};
    socklen_t alen = sizeof addr;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) return OwnedFd();
    len = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) return OwnedFd();
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0 || addr.ss_family != AF_UNIX) return OwnedFd();
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return OwnedFd(fd);
}

OwnedFd HelperServer::listenOn(const std::filesystem::path& path, mode_t mode) {
    sockaddr_un addr{};
    if (path.native().size() >= sizeof addr.sun_path) return OwnedFd();
    OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fd;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.native().size());
    ::unlink(path.c_str());
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return OwnedFd();
    ::chmod(path.c_str(), mode);
    if (::listen(fd.get(), 16) != 0) return OwnedFd();
    return fd;
}

void HelperServer::checkIdleExit() { idle_->poll(); }

void HelperServer::stop() {
    stopping_ = true;
    const std::uint64_t one = 1;
    if (wake_) [[maybe_unused]]
        auto n = ::write(wake_.get(), &one, sizeof one);
}

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

std::optional<PeerProcess> HelperServer::admit(int fd, std::filesystem::path& client) {
    // Refusals are summarised: connecting costs a peer nothing, and a line for each would let
    // anyone who can reach the socket push every removal record out of the capped log.
    auto peer = PeerProcess::pin(fd);
    if (!peer) {
        refusals_.log(LogLevel::error, "无法确认身份的客户端", std::string());
        return std::nullopt;
    }
    const std::string uid = "uid " + std::to_string(peer->uid());
    const auto requirement = options_.clientRequirement();
    if (!requirement) {
        refusals_.log(LogLevel::fault, "Team ID 未配置/非法，拒绝所有连接。请在 Shared/HelperSecurity 设置真实 10 位 Team ID",
                      uid, peer->pid());
        return std::nullopt;
    }
    const auto exe = options_.peerExecutable(peer->pid());
    if (!exe || !OvraHelperSecurity::isClientAllowed(requirement, *exe) || !peer->stillRunning()) {
        refusals_.log(LogLevel::error, "未授权的客户端", uid + " " + (exe ? exe->native() : std::string("?")), peer->pid());
        return std::nullopt;
    }
    client = *requirement;
    return peer;
}

bool HelperServer::peerStillAllowed(const Connection& connection) const {
    const PeerProcess& peer = *connection.peer;
    // The executable is read between two checks of the pidfd, so it is the pinned process's.
    if (!peer.stillRunning()) return false;
    const auto exe = options_.peerExecutable(peer.pid());
    return exe && *exe == connection.client && peer.stillRunning();
}

HelperReply HelperServer::answer(const Connection& connection, const HelperRequest& request, bool& hangUp) {
    const PeerProcess& peer = *connection.peer;
    auto refuse = [&](const char* why) -> HelperReply {
        // Summarised as refused connections are: asking costs the admitted client nothing, and a
        // line for each would push every removal record out of the capped log.
        const auto exe = options_.peerExecutable(peer.pid());
        requestRefusals_.log(LogLevel::error, why,
                             "uid " + std::to_string(peer.uid()) + " " + (exe ? exe->native() : std::string("?")), peer.pid());
        return HelperErrorReply{std::string(refusedError)};
    };
    if (!peerStillAllowed(connection)) {
        // The process that connected now runs something else (or is gone): this connection
        // is never served again.
        hangUp = true;
        return refuse("客户端程序已改变");
    }
    std::string_view action;
    switch (request.operation) {
    case HelperRequest::Operation::version: return service_.handle(request);
    case HelperRequest::Operation::removeProtected:
        if (request.paths.empty()) return service_.handle(request);
        action = HelperActions::remove;
        break;
    case HelperRequest::Operation::runMaintenance: action = HelperActions::maintenance; break;
    }
    const AuthorizationSubject subject{peer.pid(), peer.startTime(), peer.uid()};
    const AuthorityDecision decision =
        options_.authority ? options_.authority->check(subject, action) : AuthorityDecision::unavailable;
    if (decision != AuthorityDecision::authorized)
        return refuse(decision == AuthorityDecision::refused ? "未获授权" : "无法确认授权");
    // Authentication may have taken a while: the peer must still be what was authorised.
    if (!peerStillAllowed(connection)) {
        hangUp = true;
        return refuse("客户端程序已改变");
    }
    return service_.handle(request, {"uid " + std::to_string(peer.uid()) + " " + connection.client.native(), &requestRefusals_});
}

void HelperServer::serve(Connection& connection) {
    const int fd = connection.fd.get();
    while (!stopping_) {
        std::string body;
        // Requests have their own small limit: nothing is authorised yet, and a reply may be
        // large but a request never is.
        const auto status = HelperFrame::read(fd, body, Clock::now() + options_.readTimeout, HelperProtocol::maxRequestBytes);
        if (status == HelperFrame::ReadStatus::oversized) {
            // The rest of the stream cannot be trusted to be in step: answer and hang up.
            HelperFrame::write(fd, HelperProtocol::encodeReply(HelperErrorReply{std::string(HelperProtocol::tooLargeError)}),
                               Clock::now() + options_.writeTimeout);
            break;
        }
        if (status != HelperFrame::ReadStatus::ok) break; // closed, failed or silent too long
        auto decoded = HelperProtocol::decodeRequest(body);
        HelperReply reply;
        bool hangUp = false;
        if (auto* error = std::get_if<std::string>(&decoded)) {
            reply = HelperErrorReply{*error};
        } else {
            // Only the work itself holds the idle exit off; waiting for a slow reader does not.
            IdleExit::Call call(*idle_);
            reply = answer(connection, std::get<HelperRequest>(decoded), hangUp);
        }
        if (!HelperFrame::write(fd, HelperProtocol::encodeReply(reply), Clock::now() + options_.writeTimeout)) break;
        if (hangUp) break;
    }
    // Counted as finished before the peer can see the hang-up, so a client that reconnects
    // at once finds its place free (the accept loop joins the thread before reusing it).
    connection.done = true;
    ::shutdown(fd, SHUT_RDWR);
}

void HelperServer::refuseBusy(int fd) {
    refusals_.log(LogLevel::error, "连接数已达上限（" + std::to_string(options_.maxConnections) + "）", std::string());
    // A fresh socket always has room for this small frame, so the accept loop never waits
    // on the peer here; the deadline only guards against the impossible.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    HelperFrame::write(fd, HelperProtocol::encodeReply(HelperErrorReply{std::string(busyError)}),
                       Clock::now() + std::chrono::milliseconds(50));
}

void HelperServer::reapFinished() {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void HelperServer::run() {
    int pollTimeout = -1;
    while (!stopping_ && listener_) {
        pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        // Counted refusals are written when their interval ends, even if no connection comes.
        auto summaryDue = refusals_.untilSummary();
        if (const auto requestsDue = requestRefusals_.untilSummary(); requestsDue && (!summaryDue || *requestsDue < *summaryDue))
            summaryDue = requestsDue;
        const int wait = summaryDue ? static_cast<int>(std::min<std::int64_t>(summaryDue->count(), INT_MAX)) : -1;
        // After running out of descriptors the listener stays readable: wait a little
        // instead of spinning until a connection ends.
        const int n = pollTimeout < 0 ? ::poll(fds, 2, wait) : ::poll(&fds[1], 1, pollTimeout);
        refusals_.summarise();
        requestRefusals_.summarise();
        if (n < 0 && errno != EINTR) break;
        if (stopping_) break;
        if (pollTimeout >= 0) {
            pollTimeout = -1;
            continue;
        }
        if (n <= 0 || !(fds[0].revents & POLLIN)) continue;
        OwnedFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        reapFinished();
        if (!client) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) pollTimeout = 100;
            continue;
        }
        std::size_t open = 0;
        {
            std::lock_guard lock(mutex_);
            open = connections_.size();
        }
        if (open >= options_.maxConnections) {
            refuseBusy(client.get());
            continue;
        }
        std::filesystem::path allowed;
        auto peer = admit(client.get(), allowed);
        if (!peer) continue; // closed without a word
        idle_->touch();
        auto connection = std::make_unique<Connection>();
        connection->fd = std::move(client);
        connection->peer = std::move(peer);
        connection->client = std::move(allowed);
        Connection& ref = *connection;
        std::lock_guard lock(mutex_);
        try {
            ref.thread = std::thread([this, &ref] { serve(ref); });
        } catch (const std::system_error&) {
            // No thread to be had: this client is turned away, the daemon goes on.
            refuseBusy(ref.fd.get());
            continue;
        }
        connections_.push_back(std::move(connection));
    }
    refusals_.summarise(true);
    // Stop reading only: a call already taken still writes its reply, so a job that finishes
    // is never reported as failed because the daemon was on its way out.
    std::lock_guard lock(mutex_);
    for (auto& c : connections_) ::shutdown(c->fd.get(), SHUT_RD);
    for (auto& c : connections_)
        if (c->thread.joinable()) c->thread.join();
    connections_.clear();
    requestRefusals_.summarise(true);
}

} // namespace ovra
