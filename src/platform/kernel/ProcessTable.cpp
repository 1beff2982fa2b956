#include "platform/kernel/ProcessTable.h"

#include "common/Text.h"
#include "platform/files/OwnedDir.h"
#include "platform/kernel/KeptFile.h"
#include "platform/kernel/SysFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace ovra {

namespace {

long clockTicks() {
    static const long ticks = [] {
        long t = ::sysconf(_SC_CLK_TCK);
        return t > 0 ? t : 100;
    }();
    return ticks;
}

long pageBytes() {
    static const long size = [] {
        long p = ::sysconf(_SC_PAGESIZE);
        return p > 0 ? p : 4096;
    }();
    return size;
}

// A process folder's name: a positive decimal int without leading zeros.
int pidOf(const char* name) {
    if (*name < '1' || *name > '9') return 0;
    long long v = 0;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9') return 0;
        v = v * 10 + (*c - '0');
        if (v > std::numeric_limits<int>::max()) return 0;
    }
    return static_cast<int>(v);
}

// One pread of a stat file from offset 0; none when the process ended (ESRCH) or the file is
// empty.
std::optional<std::string_view> readStat(int fd, char* buf, std::size_t size) {
    ssize_t n;
    do n = ::pread(fd, buf, size, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return std::nullopt;
    return std::string_view(buf, static_cast<std::size_t>(n));
}

} // namespace

ProcessTable::ProcessTable(std::filesystem::path root, std::size_t keptLimit)
    : proc_(sysfiles::under(root, "/proc")), keptLimit_(keptLimit) {}

bool ProcessTable::countersFrom(std::string_view stat, ProcessCounters& out) {
    const auto f = ProcFs::parseProcessStat(stat);
    if (!f) return false;
    // The fields are whatever the file says: products that do not fit saturate instead of
    // wrapping (or, for the signed size, overflowing).
    std::uint64_t ticks = 0, nanoseconds = 0;
    if (__builtin_add_overflow(f->userTicks, f->systemTicks, &ticks) ||
        __builtin_mul_overflow(ticks, 1'000'000'000ull / static_cast<std::uint64_t>(clockTicks()), &nanoseconds))
        nanoseconds = std::numeric_limits<std::uint64_t>::max();
    out.cpuNanoseconds = nanoseconds;
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(f->residentPages, static_cast<std::int64_t>(pageBytes()), &bytes))
        bytes = std::numeric_limits<std::int64_t>::max();
    out.residentBytes = bytes;
    out.startTicks = f->startTicks;
    if (isValidUtf8(f->name))
        out.name.assign(f->name);
    else
        out.name = sanitizeUtf8(f->name);
    return true;
}

const std::vector<std::pair<int, ProcessCounters>>& ProcessTable::read() {
    std::size_t used = 0;
    pids_.clear();
    next_.clear();
    const OwnedDir dir(::opendir(proc_.c_str()));
    if (!dir) {
        kept_.clear();
        out_.clear();
        return out_;
    }
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* e = ::readdir(dir.get()))
        if (const int pid = pidOf(e->d_name)) pids_.push_back(pid);
    // The kernel lists processes in ascending order; a fixture folder in any order.
    std::sort(pids_.begin(), pids_.end());
    // On procfs a kept descriptor reads its own process or fails; in a fixture tree a stat
    // file renamed over or removed since the last call is opened again.
    const bool pseudo = KeptFile::isPseudoFile(dirFd);
    char statBuf[2048];
    char rel[32];
    std::size_t k = 0;
    for (const int pid : pids_) {
        while (k < kept_.size() && kept_[k].pid < pid) ++k;
        OwnedFd fd;
        std::optional<std::string_view> text;
        if (k < kept_.size() && kept_[k].pid == pid) {
            fd = std::move(kept_[k++].fd);
            if (!pseudo) {
                struct stat st {};
                if (::fstat(fd.get(), &st) != 0 || st.st_nlink == 0) fd.reset();
            }
            if (fd) text = readStat(fd.get(), statBuf, sizeof statBuf);
        }
        if (!text) {
            std::snprintf(rel, sizeof rel, "%d/stat", pid);
            fd.reset(::openat(dirFd, rel, O_RDONLY | O_CLOEXEC | O_NOCTTY));
            if (!fd) continue;
            text = readStat(fd.get(), statBuf, sizeof statBuf);
            if (!text) continue;
        }
        if (used == out_.size()) out_.emplace_back();
        auto& slot = out_[used];
        if (!countersFrom(*text, slot.second)) continue;
        slot.first = pid;
        ++used;
        if (next_.size() < keptLimit_) next_.push_back({pid, std::move(fd)});
    }
    out_.resize(used);
    // What was kept and not carried over (processes that left the listing) closes here.
    kept_.swap(next_);
    next_.clear();
    return out_;
}

} // namespace ovra
