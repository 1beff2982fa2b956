#include "common/AtomicFile.h"

#include "common/OwnedFd.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace ovra {

Expected<void> writeFileAtomically(const std::filesystem::path& target, std::string_view data, unsigned mode) {
    auto fail = [](const std::string& what) { return DomainError{what + ": " + std::strerror(errno)}; };
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // Never through a link: a target that is a link is replaced by the new regular file (the
    // file it pointed to keeps its bytes); one that is neither a regular file nor a link (a
    // folder, a device, a pipe) is refused.
    if (struct stat st; ::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        errno = EEXIST;
        return DomainError{"refused " + target.string() + ": not a regular file"};
    }
    std::string tmpl = target.string() + ".tmp.XXXXXX";
    OwnedFd f(mkstemp(tmpl.data()));
    if (!f) return fail("create " + tmpl);
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(f.get(), p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::unlink(tmpl.c_str());
            errno = e;
            return fail("write " + tmpl);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    ::fchmod(f.get(), mode);
    if (::fsync(f.get()) != 0) {
        int e = errno;
        ::unlink(tmpl.c_str());
        errno = e;
        return fail("sync " + tmpl);
    }
    f.reset();
    if (::rename(tmpl.c_str(), target.c_str()) != 0) {
        int e = errno;
        ::unlink(tmpl.c_str());
        errno = e;
        return fail("rename " + target.string());
    }
    return {};
}

std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes) {
    // O_NONBLOCK keeps a FIFO (or a device) from blocking the open; only a regular file goes
    // on, read in the normal blocking mode.
    OwnedFd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!f) return std::nullopt;
    struct stat st;
    if (::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > maxBytes) return std::nullopt;
    if (const int flags = ::fcntl(f.get(), F_GETFL); flags < 0 || ::fcntl(f.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return std::nullopt;
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(f.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > maxBytes) return std::nullopt;
    }
    return out;
}

int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int e = errno;
    if (e != EINVAL && e != ENOSYS) return e;
    // The file system lacks RENAME_NOREPLACE: link() fails with EEXIST instead of replacing.
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from.c_str(), to.c_str()) != 0) return errno;
        ::unlink(from.c_str());
        return 0;
    }
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace ovra
