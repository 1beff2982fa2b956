#pragma once
// Serves the helper protocol on a listening Unix socket. Each connection first passes the
// accept gate: the peer is pinned (PeerProcess) and its executable, read through
// /proc/<pid>/exe, must equal the configured app path (no configuration refuses everyone).
// Each request then checks again that the pinned process still runs that executable, and
// every removal or maintenance request is put to the Authority before anything is done.
// Resources are bounded: at most `maxConnections` connections (one thread each; beyond that
// a "busy" error and the connection is closed), a deadline for each request to arrive and
// for each reply to be taken. Refused connections and refused requests are logged as summaries
// (RefusalLog), never a line each. Ends when idle (see IdleExit) or on stop().
#include "common/OwnedFd.h"
#include "helper/Authority.h"
#include "helper/HelperService.h"
#include "helper/IdleExit.h"
#include "helper/PeerProcess.h"
#include "helper/RefusalLog.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <thread>

namespace ovra {

struct HelperServerOptions {
    // The executable allowed to connect; read for every connection.
    std::function<std::optional<std::filesystem::path>()> clientRequirement;
    // The executable of a process; production reads /proc/<pid>/exe.
    std::function<std::optional<std::filesystem::path>(pid_t)> peerExecutable;
    // Decides each removal and maintenance request. None = every such request is refused.
    std::shared_ptr<Authority> authority;
    std::chrono::milliseconds idleTimeout = IdleExit::defaultTimeout;
    std::size_t maxConnections = 16;
    // How long a connection may stay silent before its (next) request, and how long the
    // peer has to take a reply, before the connection is closed.
    std::chrono::milliseconds readTimeout{15'000};
    std::chrono::milliseconds writeTimeout{15'000};
    // The time of the idle exit and of the refusal summaries. Empty: the steady clock, the idle
    // exit counted down on a thread of its own. Given (tests): the idle exit ends the server
    // only at checkIdleExit().
    IdleExit::Now clock;
};

class HelperServer {
public:
    HelperServer(OwnedFd listener, const HelperService& service, HelperServerOptions options);
    ~HelperServer();
    HelperServer(const HelperServer&) = delete;
    HelperServer& operator=(const HelperServer&) = delete;

    // Accepts and serves until the idle exit fires or stop() is called; then closes every
    // connection, waits for their threads and returns. Called on one thread.
    void run();
    // Any thread.
    void stop();
    // Ends the server when its idle time is over (the caller gives the time, see
    // HelperServerOptions::clock). Any thread.
    void checkIdleExit();
    bool endedByIdleExit() const { return idled_; }

    static constexpr std::string_view busyError = HelperProtocol::busyError;
    static constexpr std::string_view refusedError = HelperProtocol::refusedError;

    // The production pieces.
    static HelperServerOptions productionOptions();
    static std::optional<std::filesystem::path> executableOfProcess(pid_t pid, const std::filesystem::path& root = "/");
    // The listening socket handed over by systemd (LISTEN_PID/LISTEN_FDS, descriptor 3).
    static OwnedFd socketFromSystemd();
    // A listening socket at `path` (tests and manual runs), with the given mode.
    static OwnedFd listenOn(const std::filesystem::path& path, mode_t mode = 0660);

private:
    struct Connection {
        OwnedFd fd;
        std::optional<PeerProcess> peer;
        std::filesystem::path client; // the executable admitted at accept
        std::thread thread;
        std::atomic<bool> done{false};
    };
    std::optional<PeerProcess> admit(int fd, std::filesystem::path& client);
    bool peerStillAllowed(const Connection& connection) const;
    HelperReply answer(const Connection& connection, const HelperRequest& request, bool& hangUp);
    void serve(Connection& connection);
    void refuseBusy(int fd);
    void reapFinished();

    OwnedFd listener_;
    const HelperService& service_;
    HelperServerOptions options_;
    OwnedFd wake_; // an eventfd that interrupts the accept loop
    std::atomic<bool> stopping_{false};
    std::atomic<bool> idled_{false};
    RefusalLog refusals_{HelperService::log(), RefusalLog::defaultInterval, options_.clock}; // the accept loop's
    // Requests of the admitted client that were refused (a flood of them costs it nothing either).
    RefusalLog requestRefusals_{HelperService::log(), RefusalLog::defaultInterval, options_.clock, RefusalLog::Kind::requests};
    std::unique_ptr<IdleExit> idle_;
    std::mutex mutex_;
    std::list<std::unique_ptr<Connection>> connections_;
};

} // namespace ovra
