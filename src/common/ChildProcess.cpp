/*
 * Runs a program with its three standard streams on pipes and gathers its output, exit status and
 * any start error. The program is looked up and its arguments and environment are laid out before
 * the fork; a fourth pipe then tells the parent whether exec worked. One poll loop feeds input and
 * drains both outputs together, so neither side stalls on a full pipe, while it watches the
 * deadline and the stop request. The child leads its own process group, which lets a kill reach
 * its descendants in that group too. Once both outputs close, the child is reaped.
 */
#include "common/ChildProcess.h"

#include "common/OwnedFd.h"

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

// Both ends of a pipe; an end is closed by resetting it.
struct Pipe {
    OwnedFd read, write;
};

// Close-on-exec keeps these descriptors out of the new program, which sees only the copies dup2
// puts at 0, 1 and 2, since dup2 clears the flag on a copy.
bool openPipe(Pipe& p) {
    int fd[2];
    if (::pipe2(fd, O_CLOEXEC) != 0) return false;
    p.read.reset(fd[0]);
    p.write.reset(fd[1]);
    return true;
}

} // namespace

// A name containing a slash is taken as a path and never searched for in PATH.
std::optional<std::filesystem::path> findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        if (::access(name.c_str(), X_OK) == 0) return std::filesystem::path(name);
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    // The built-in list serves only when PATH is unset; a PATH that is set but empty finds
    // nothing.
    std::string paths = path ? path : "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    size_t start = 0;
    // For "/bin:/usr/bin" (13 characters) start goes 0, 5, 14, and 14 ends the loop. Empty entries
    // are skipped, not read as the current folder.
    while (start <= paths.size()) {
        size_t end = paths.find(':', start);
        if (end == std::string::npos) end = paths.size();
        std::string dir = paths.substr(start, end - start);
        if (!dir.empty()) {
            std::filesystem::path candidate = std::filesystem::path(dir) / name;
            // Folders usually carry execute permission as well, so the regular-file test is what
            // keeps one from matching.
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
    if (!openPipe(in) || !openPipe(out) || !openPipe(err) || !openPipe(status)) {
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
        // Pointers are taken in a second loop, once the vector has stopped growing: a reallocation
        // would move the strings and leave earlier pointers dangling.
        for (auto& [k, v] : *options.environment) envStrings.push_back(k + "=" + v);
        for (auto& s : envStrings) cenv.push_back(s.data());
        cenv.push_back(nullptr);
    }
    // Without an environment option the child inherits this process's variables; a given one
    // replaces them entirely, even when empty.
    char** envp = options.environment ? cenv.data() : environ;
    const std::string prog = program->string();
    const std::string wd = options.workingDirectory.string();

    pid_t pid = ::fork();
    if (pid < 0) {
        result.error = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    // Parent and child both set the process group, so it exists whichever runs first and a later
    // kill(-pid) has a target.
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(in.read.get(), 0);
        ::dup2(out.write.get(), 1);
        ::dup2(err.write.get(), 2);
        // The signal mask and ignored signals survive exec, so both are reset here, or the program
        // would start with this process's settings.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (!wd.empty() && ::chdir(wd.c_str()) != 0) {
            int e = errno;
            [[maybe_unused]] auto w = ::write(status.write.get(), &e, sizeof e);
            ::_exit(127);
        }
        ::execve(prog.c_str(), cargv.data(), envp);
        int e = errno;
        [[maybe_unused]] auto w = ::write(status.write.get(), &e, sizeof e);
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    // The parent must drop its copies of the child's ends: while it held a write end, the reads
    // below would never see end of file.
    in.read.reset();
    out.write.reset();
    err.write.reset();
    status.write.reset();

    // Blocks until exec succeeds or fails. Success closes the status pipe and the read returns 0
    // bytes; failure delivers a whole errno value.
    int execErr = 0;
    {
        ssize_t n;
        do n = ::read(status.read.get(), &execErr, sizeof execErr);
        while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(sizeof execErr)) execErr = 0;
    }
    if (execErr != 0) {
        // The child is already exiting; waiting for it here leaves no zombie.
        int st;
        ::waitpid(pid, &st, 0);
        result.error = prog + ": " + std::strerror(execErr);
        return result;
    }
    result.started = true;

    ::fcntl(in.write.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(out.read.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(err.read.get(), F_SETFL, O_NONBLOCK);
    size_t inOffset = 0;
    // With nothing to send, the child sees end of input at once.
    if (options.standardInput.empty()) in.write.reset();

    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    bool killed = false;
    char buf[65536];
    auto drain = [&](OwnedFd& fd, std::string& sink) {
        for (;;) {
            ssize_t n = ::read(fd.get(), buf, sizeof buf);
            if (n > 0) {
                // Bytes past the cap are read and dropped, so the child can keep writing. With a
                // cap of 100,000, two reads of 65,536 keep 65,536 and then 34,464.
                size_t room = sink.size() < options.outputCap ? options.outputCap - sink.size() : 0;
                sink.append(buf, std::min(room, static_cast<size_t>(n)));
                continue;
            }
            if (n == 0) {
                fd.reset();
            } else if (errno == EINTR) {
                continue;
            }
            return;
        }
    };

    // Kills the child's group once the deadline has passed or a stop was asked for, and says which.
    auto killWhenDue = [&](std::chrono::steady_clock::time_point now) {
        // Acts at most once. When the deadline has passed and a stop was also requested, the
        // result says cancelled.
        if (killed || (now < deadline && !options.stop.stop_requested())) return false;
        if (options.stop.stop_requested())
            result.cancelled = true;
        else
            result.timedOut = true;
        ::kill(-pid, SIGKILL);
        killed = true;
        return true;
    };
    auto takeStatus = [&](int st) {
        if (WIFEXITED(st))
            result.exitCode = WEXITSTATUS(st);
        else if (WIFSIGNALED(st))
            result.signal = WTERMSIG(st);
    };

    while (out.read || err.read) {
        auto now = std::chrono::steady_clock::now();
        killWhenDue(now);
        pollfd fds[3];
        int nfds = 0;
        if (out.read) fds[nfds++] = {out.read.get(), POLLIN, 0};
        if (err.read) fds[nfds++] = {err.read.get(), POLLIN, 0};
        if (in.write) fds[nfds++] = {in.write.get(), POLLOUT, 0};
        // Waits are cut to 100 ms because a stop request does not wake poll; with 30 ms left
        // before the deadline, it waits 30.
        int waitMs = 100;
        if (!killed) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            waitMs = static_cast<int>(std::max<long long>(0, std::min<long long>(left, 100)));
        }
        int r = ::poll(fds, static_cast<nfds_t>(nfds), waitMs);
        if (r < 0 && errno != EINTR) break;
        for (int k = 0; k < nfds; ++k) {
            if (!fds[k].revents) continue;
            if (fds[k].fd == out.read.get())
                drain(out.read, result.standardOutput);
            else if (fds[k].fd == err.read.get())
                drain(err.read, result.standardError);
            else if (fds[k].fd == in.write.get()) {
                // The child no longer reads its input; what remains is dropped and the run goes
                // on.
                if (fds[k].revents & (POLLERR | POLLHUP)) {
                    in.write.reset();
                    continue;
                }
                ssize_t n =
                    ::write(in.write.get(), options.standardInput.data() + inOffset, options.standardInput.size() - inOffset);
                // A write may take only part of the input; the offset resumes there when the pipe
                // next has room.
                if (n > 0) inOffset += static_cast<size_t>(n);
                if (n < 0 && errno != EAGAIN && errno != EINTR) in.write.reset();
                if (inOffset >= options.standardInput.size()) in.write.reset();
            }
        }
        // A grandchild may keep the pipes open after the child exited: stop waiting once the
        // child itself is gone and the deadline passed.
        if (killed) {
            int st;
            pid_t w = ::waitpid(pid, &st, WNOHANG);
            if (w == pid) {
                takeStatus(st);
                ::kill(-pid, SIGKILL);
                return result;
            }
        }
    }
    // A child can close both outputs and keep running; closing its input lets one that reads to
    // the end finish.
    in.write.reset();

    int st = 0;
    for (;;) {
        // Before a kill this checks every 2 ms, so deadline and stop still count; after SIGKILL,
        // which cannot be caught, it simply blocks.
        pid_t w = ::waitpid(pid, &st, killed ? 0 : WNOHANG);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) return result;
        if (w == 0) {
            if (killWhenDue(std::chrono::steady_clock::now())) continue;
            ::usleep(2000);
        }
    }
    takeStatus(st);
    return result;
}

} // namespace ovra
