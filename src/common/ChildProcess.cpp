#include "common/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ovra {

namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    ~Pipe() { closeAll(); }
    void closeAll() {
        for (int& f : fd)
            if (f >= 0) {
                ::close(f);
                f = -1;
            }
    }
    void closeEnd(int i) {
        if (fd[i] >= 0) {
            ::close(fd[i]);
            fd[i] = -1;
        }
    }
};

} // namespace

std::optional<std::filesystem::path> findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        if (::access(name.c_str(), X_OK) == 0) return std::filesystem::path(name);
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string paths = path ? path : "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    size_t start = 0;
    while (start <= paths.size()) {
        size_t end = paths.find(':', start);
        if (end == std::string::npos) end = paths.size();
        std::string dir = paths.substr(start, end - start);
        if (!dir.empty()) {
            std::filesystem::path candidate = std::filesystem::path(dir) / name;
            struct stat st;
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    ChildResult result;
    if (argv.empty()) {
        result.error = "empty argument vector";
        return result;
    }
    auto program = findProgram(argv[0]);
    if (!program) {
        result.error = argv[0] + ": not found";
        return result;
    }

    Pipe in, out, err, status;
    if (::pipe2(in.fd, O_CLOEXEC) || ::pipe2(out.fd, O_CLOEXEC) || ::pipe2(err.fd, O_CLOEXEC) ||
        ::pipe2(status.fd, O_CLOEXEC)) {
        result.error = std::string("pipe: ") + std::strerror(errno);
        return result;
    }

    // Everything the child needs is prepared before fork: no allocation after it.
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    std::vector<std::string> envStrings;
    std::vector<char*> cenv;
    if (options.environment) {
        for (auto& [k, v] : *options.environment) envStrings.push_back(k + "=" + v);
        for (auto& s : envStrings) cenv.push_back(s.data());
        cenv.push_back(nullptr);
    }
    char** envp = options.environment ? cenv.data() : environ;
    const std::string prog = program->string();
    const std::string wd = options.workingDirectory.string();

    pid_t pid = ::fork();
    if (pid < 0) {
        result.error = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(in.fd[0], 0);
        ::dup2(out.fd[1], 1);
        ::dup2(err.fd[1], 2);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (!wd.empty() && ::chdir(wd.c_str()) != 0) {
            int e = errno;
            [[maybe_unused]] auto w = ::write(status.fd[1], &e, sizeof e);
            ::_exit(127);
        }
        ::execve(prog.c_str(), cargv.data(), envp);
        int e = errno;
        [[maybe_unused]] auto w = ::write(status.fd[1], &e, sizeof e);
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    in.closeEnd(0);
    out.closeEnd(1);
    err.closeEnd(1);
    status.closeEnd(1);

    int execErr = 0;
    {
        ssize_t n;
        do n = ::read(status.fd[0], &execErr, sizeof execErr);
        while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(sizeof execErr)) execErr = 0;
    }
    if (execErr != 0) {
        int st;
        ::waitpid(pid, &st, 0);
        result.error = prog + ": " + std::strerror(execErr);
        return result;
    }
    result.started = true;

    ::fcntl(in.fd[1], F_SETFL, O_NONBLOCK);
    ::fcntl(out.fd[0], F_SETFL, O_NONBLOCK);
    ::fcntl(err.fd[0], F_SETFL, O_NONBLOCK);
    size_t inOffset = 0;
    if (options.standardInput.empty()) in.closeEnd(1);

    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    bool killed = false;
    char buf[65536];
    auto drain = [&](int& fd, std::string& sink) {
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                size_t room = sink.size() < options.outputCap ? options.outputCap - sink.size() : 0;
                sink.append(buf, std::min(room, static_cast<size_t>(n)));
                continue;
            }
            if (n == 0) {
                ::close(fd);
                fd = -1;
            } else if (errno == EINTR) {
                continue;
            }
            return;
        }
    };

    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        auto now = std::chrono::steady_clock::now();
        if (!killed && (now >= deadline || options.stop.stop_requested())) {
            if (options.stop.stop_requested()) result.cancelled = true;
            else result.timedOut = true;
            ::kill(-pid, SIGKILL);
            killed = true;
        }
        pollfd fds[3];
        int nfds = 0;
        if (out.fd[0] >= 0) fds[nfds++] = {out.fd[0], POLLIN, 0};
        if (err.fd[0] >= 0) fds[nfds++] = {err.fd[0], POLLIN, 0};
        if (in.fd[1] >= 0) fds[nfds++] = {in.fd[1], POLLOUT, 0};
        int waitMs = 100;
        if (!killed) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            waitMs = static_cast<int>(std::max<long long>(0, std::min<long long>(left, 100)));
        }
        int r = ::poll(fds, static_cast<nfds_t>(nfds), waitMs);
        if (r < 0 && errno != EINTR) break;
        for (int k = 0; k < nfds; ++k) {
            if (!fds[k].revents) continue;
            if (fds[k].fd == out.fd[0]) drain(out.fd[0], result.standardOutput);
            else if (fds[k].fd == err.fd[0]) drain(err.fd[0], result.standardError);
            else if (fds[k].fd == in.fd[1]) {
                if (fds[k].revents & (POLLERR | POLLHUP)) {
                    in.closeEnd(1);
                    continue;
                }
                ssize_t n = ::write(in.fd[1], options.standardInput.data() + inOffset,
                                    options.standardInput.size() - inOffset);
                if (n > 0) inOffset += static_cast<size_t>(n);
                if (n < 0 && errno != EAGAIN && errno != EINTR) in.closeEnd(1);
                if (inOffset >= options.standardInput.size()) in.closeEnd(1);
            }
        }
        // A grandchild may keep the pipes open after the child exited: stop waiting once the
        // child itself is gone and the deadline passed.
        if (killed) {
            int st;
            pid_t w = ::waitpid(pid, &st, WNOHANG);
            if (w == pid) {
                if (WIFSIGNALED(st)) result.signal = WTERMSIG(st);
                else if (WIFEXITED(st)) result.exitCode = WEXITSTATUS(st);
                ::kill(-pid, SIGKILL);
                return result;
            }
        }
    }
    in.closeEnd(1);

    int st = 0;
    for (;;) {
        pid_t w = ::waitpid(pid, &st, killed ? 0 : WNOHANG);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) return result;
        if (w == 0) {
            auto now = std::chrono::steady_clock::now();
            if (now >= deadline || options.stop.stop_requested()) {
                if (options.stop.stop_requested()) result.cancelled = true;
                else result.timedOut = true;
                ::kill(-pid, SIGKILL);
                killed = true;
                continue;
            }
            ::usleep(2000);
        }
    }
    if (WIFEXITED(st)) result.exitCode = WEXITSTATUS(st);
    else if (WIFSIGNALED(st)) result.signal = WTERMSIG(st);
    return result;
}

} // namespace ovra
