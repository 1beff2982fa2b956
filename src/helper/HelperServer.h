#pragma once
// Serves the helper protocol on a listening Unix socket: every connection on its own
// thread, each one first passing the accept gate (the peer's executable, read through
// SO_PEERCRED and /proc/<pid>/exe, must equal the configured app path; no configuration
// refuses everyone). Ends when idle (see IdleExit) or on stop().
#include "helper/HelperService.h"
#include "helper/IdleExit.h"
#include "common/OwnedFd.h"

#include <atomic>
#include <chrono>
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
    std::chrono::milliseconds idleTimeout = IdleExit::defaultTimeout;
};

class HelperServer {
public:
    HelperServer(OwnedFd listener, const HelperService& service, HelperServerOptions options);
    ~HelperServer();
    HelperServer(const HelperServer&) = delete;
    HelperServer& operator=(const HelperServer&) = delete;

    // Accepts and serves until the idle exit fires or stop() is called; then closes every
    // connection, waits for their threads and returns.
    void run();
    // Any thread.
    void stop();
    bool endedByIdleExit() const { return idled_; }

    // The production pieces.
    static HelperServerOptions productionOptions();
    static std::optional<std::filesystem::path> executableOfProcess(pid_t pid,
                                                                    const std::filesystem::path& procRoot = "/proc");
    // The listening socket handed over by systemd (LISTEN_PID/LISTEN_FDS, descriptor 3).
    static OwnedFd socketFromSystemd();
    // A listening socket at `path` (tests and manual runs), with the given mode.
    static OwnedFd listenOn(const std::filesystem::path& path, mode_t mode = 0660);

private:
    struct Connection {
        OwnedFd fd;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    bool admit(int fd);
    void serve(Connection& connection);
    void reapFinished();

    OwnedFd listener_;
    const HelperService& service_;
    HelperServerOptions options_;
    OwnedFd wake_;  // an eventfd that interrupts the accept loop
    std::atomic<bool> stopping_{false};
    std::atomic<bool> idled_{false};
    std::unique_ptr<IdleExit> idle_;
    std::mutex mutex_;
    std::list<std::unique_ptr<Connection>> connections_;
};

} // namespace ovra
