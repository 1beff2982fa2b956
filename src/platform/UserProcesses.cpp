/*
 * Lists one user's processes from a proc tree and asks a chosen one to end. read builds a single
 * record, with parseStat supplying the parent and start time, and serves both list and terminate.
 * Since the system reuses pids, a process is identified by pid and start ticks together: terminate
 * expects the ticks of an earlier record and compares them before it signals.
 */
#include "platform/UserProcesses.h"

#include "common/AtomicFile.h"
#include "common/Format.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ovra {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The kernel appends " (deleted)" to the exe link once the file is removed, as during an upgrade,
// so "/usr/bin/foo (deleted)" still gives "foo".
std::string fileName(std::string path) {
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

UserProcesses::UserProcesses(std::filesystem::path procRoot, uid_t uid) : root_(std::move(procRoot)), uid_(uid) {}

std::optional<std::pair<int, std::uint64_t>> UserProcesses::parseStat(std::string_view text) {
    // The command name stands in parentheses and may itself hold blanks and parentheses, so only
    // the last one ends it: "42 (a) b) S 1 ..." has state S and parent 1.
    const auto close = text.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> fields;  // fields[0] is the state (field 3)
    std::size_t pos = close + 1;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        const auto end = std::min(text.find(' ', pos), text.size());
        if (end > pos) fields.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    // The start time is field 22 of the line. With field 3 at index 0 it lands at index 19, hence
    // at least 20 entries.
    if (fields.size() < 20) return std::nullopt;
    int parent = 0;
    std::uint64_t start = 0;
    const auto p = fields[1], s = fields[19];
    if (std::from_chars(p.data(), p.data() + p.size(), parent).ec != std::errc()) return std::nullopt;
    if (std::from_chars(s.data(), s.data() + s.size(), start).ec != std::errc()) return std::nullopt;
    return std::make_pair(parent, start);
}

std::optional<UserProcess> UserProcesses::read(int pid) const {
    const auto dir = root_ / formatInt(pid);
    struct stat st {};
    // A process that is gone or belongs to another user gives nothing.
    if (::stat(dir.c_str(), &st) != 0 || st.st_uid != uid_) return std::nullopt;
    const auto stat = readFile(dir / "stat", 4096);
    const auto fields = stat ? parseStat(*stat) : std::nullopt;
    if (!fields) return std::nullopt;
    UserProcess process;
    process.pid = pid;
    process.parentPid = fields->first;
    process.startTicks = fields->second;
    // From here on the details are optional: a link or file that cannot be read leaves its field
    // unset and the record is still returned.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink(dir / "exe", ec);
    if (!ec) process.executableName = fileName(exe.string());
    // Arguments are separated by NUL bytes, so c_str() stops after the first: "/usr/bin/python3",
    // NUL, "app.py" gives "python3".
    if (const auto cmdline = readFile(dir / "cmdline", 64 * 1024); cmdline && !cmdline->empty())
        process.commandName = fileName(std::string(cmdline->c_str()));
    if (const auto environ = readFile(dir / "environ", 1u << 20)) {
        const std::string key = "FLATPAK_ID=";
        // Walks the NUL-separated variables and compares only at the start of each, so a longer
        // name ending in the key does not match. If the variable appears twice, the last value
        // stays.
        for (std::size_t pos = 0; pos < environ->size();) {
            const auto end = std::min(environ->find('\0', pos), environ->size());
            if (environ->compare(pos, key.size(), key) == 0) process.flatpakId = environ->substr(pos + key.size(), end - pos - key.size());
            pos = end + 1;
        }
    }
    return process;
}

std::vector<UserProcess> UserProcesses::list() const {
    std::vector<int> pids;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        int pid = 0;
        const auto [ptr, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // The whole name must be a positive number, which leaves out entries such as "self" and
        // "net".
        if (err == std::errc() && ptr == name.data() + name.size() && pid > 0) pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    std::vector<UserProcess> processes;
    for (int pid : pids)
        if (auto process = read(pid)) processes.push_back(std::move(*process));
    return processes;
}

bool UserProcesses::terminate(int pid, std::uint64_t startTicks) const {
    if (pid <= 0) return false;
    // If the kernel lacks this call or the process is gone, the result is false; there is no
    // fallback to a plain kill.
    const FileDescriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (pidfd.get() < 0) return false;
    // Checked after pinning: the descriptor refers to this very process from here on.
    const auto process = read(pid);
    if (!process || process->startTicks != startTicks) return false;
    // Signalling through the descriptor cannot hit a newcomer that reuses the pid. True means that
    // SIGTERM was sent, not that the process has ended.
    return ::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGTERM, nullptr, 0) == 0;
}

} // namespace ovra
