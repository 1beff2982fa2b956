#include "helper/HelperServer.h"

#include "common/Format.h"
#include "shared/HelperFrame.h"
#include "shared/OvraHelperSecurity.h"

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
#include <unistd.h>

namespace ovra {

HelperServer::HelperServer(OwnedFd listener, const HelperService& service, HelperServerOptions options)
    : listener_(std::move(listener)), service_(service), options_(std::move(options)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!options_.peerExecutable) options_.peerExecutable = [](pid_t pid) { return executableOfProcess(pid); };
    if (!options_.clientRequirement) options_.clientRequirement = [] { return std::optional<std::filesystem::path>(); };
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
    return options;
}

std::optional<std::filesystem::path> HelperServer::executableOfProcess(pid_t pid, const std::filesystem::path& procRoot) {
    const auto link = procRoot / formatInt(pid) / "exe";
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return std::nullopt;
    return std::filesystem::path(std::string(buf, static_cast<size_t>(n)));
}

OwnedFd HelperServer::socketFromSystemd() {
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    if (!pid || !fds || std::strtol(pid, nullptr, 10) != ::getpid() || std::strtol(fds, nullptr, 10) != 1)
        return OwnedFd();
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
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0 || addr.ss_family != AF_UNIX)
        return OwnedFd();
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

void HelperServer::stop() {
    stopping_ = true;
    const std::uint64_t one = 1;
    if (wake_) [[maybe_unused]] auto n = ::write(wake_.get(), &one, sizeof one);
}

bool HelperServer::admit(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    const auto requirement = options_.clientRequirement();
    if (!requirement) {
        HelperService::log().log(LogLevel::fault, "Team ID 未配置/非法，拒绝所有连接。请在 Shared/HelperSecurity 设置真实 10 位 Team ID");
        return false;
    }
    const auto exe = options_.peerExecutable(cred.pid);
    if (!exe || !OvraHelperSecurity::isClientAllowed(requirement, *exe)) {
        HelperService::log().error("拒绝未授权的客户端: pid %d uid %d %{public}s",
                                   {static_cast<long long>(cred.pid), static_cast<long long>(cred.uid),
                                    exe ? exe->native() : std::string("?")});
        return false;
    }
    return true;
}

void HelperServer::serve(Connection& connection) {
    const int fd = connection.fd.get();
    while (!stopping_) {
        std::string body;
        const auto status = HelperFrame::read(fd, body);
        if (status == HelperFrame::ReadStatus::oversized) {
            // The rest of the stream cannot be trusted to be in step: answer and hang up.
            HelperFrame::write(fd, HelperProtocol::encodeReply(HelperErrorReply{"frame too large"}));
            break;
        }
        if (status != HelperFrame::ReadStatus::ok) break;
        auto decoded = HelperProtocol::decodeRequest(body);
        if (auto* error = std::get_if<std::string>(&decoded)) {
            if (!HelperFrame::write(fd, HelperProtocol::encodeReply(HelperErrorReply{*error}))) break;
            continue;
        }
        IdleExit::Call call(*idle_);
        const HelperReply reply = service_.handle(std::get<HelperRequest>(decoded));
        if (!HelperFrame::write(fd, HelperProtocol::encodeReply(reply))) break;
    }
    ::shutdown(fd, SHUT_RDWR);
    connection.done = true;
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
    idle_ = std::make_unique<IdleExit>(options_.idleTimeout, [this] {
        idled_ = true;
        stop();
    });
    while (!stopping_ && listener_) {
        pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno != EINTR) break;
        if (stopping_) break;
        if (n <= 0 || !(fds[0].revents & POLLIN)) continue;
        OwnedFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client) continue;
        reapFinished();
        if (!admit(client.get())) continue;  // closed without a word
        idle_->touch();
        auto connection = std::make_unique<Connection>();
        connection->fd = std::move(client);
        Connection& ref = *connection;
        std::lock_guard lock(mutex_);
        connections_.push_back(std::move(connection));
        ref.thread = std::thread([this, &ref] { serve(ref); });
    }
    // Stop reading only: a call already taken still writes its reply, so a job that finishes
    // is never reported as failed because the daemon was on its way out.
    std::lock_guard lock(mutex_);
    for (auto& c : connections_) ::shutdown(c->fd.get(), SHUT_RD);
    for (auto& c : connections_)
        if (c->thread.joinable()) c->thread.join();
    connections_.clear();
}

} // namespace ovra
