/*
 * Opens a regular file and records its metadata from one fstat, then reads it with retries. The
 * constructors delegate down to the one taking a descriptor, where the checks are made.
 */
#include "platform/files/ReadOnlyFile.h"

#include "platform/files/FileStatus.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovra {

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path, bool sequential) : ReadOnlyFile(path.c_str(), sequential) {}

ReadOnlyFile::ReadOnlyFile(const char* path, bool sequential) : ReadOnlyFile(AT_FDCWD, path, sequential) {}

// O_NONBLOCK keeps a FIFO from blocking the open; regular files ignore it for reads.
ReadOnlyFile::ReadOnlyFile(int dirfd, const char* name, bool sequential)
    : ReadOnlyFile(OwnedFd(::openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY)), sequential) {}

// On an early return the fields keep their defaults and isOpen() is false; fd_ is set last, once
// everything else is known.
ReadOnlyFile::ReadOnlyFile(OwnedFd fd, bool sequential) {
    if (!fd.valid()) return;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (sequential) ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    size_ = st.st_size;
    device_ = static_cast<std::uint64_t>(st.st_dev);
    inode_ = static_cast<std::uint64_t>(st.st_ino);
    // st_blocks counts 512-byte units whatever the file system's block size: 8 blocks are 4096
    // bytes.
    allocated_ = static_cast<std::int64_t>(st.st_blocks) * 512;
    modified_ = toWallTime(st.st_mtim);
    fd_ = std::move(fd);
}

bool ReadOnlyFile::holdsNoData() {
    if (!fd_.valid() || size_ <= 0) return false;
    // ENXIO means there is no data at or after offset 0. A successful seek moves the read
    // position, so it is put back afterwards.
    if (::lseek(fd_.get(), 0, SEEK_DATA) < 0) return errno == ENXIO;
    ::lseek(fd_.get(), 0, SEEK_SET);
    return false;
}

long ReadOnlyFile::read(void* buffer, std::size_t length) {
    for (;;) {
        const ssize_t n = ::read(fd_.get(), buffer, length);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

// pread leaves the position used by read() alone, so the two can be mixed.
long ReadOnlyFile::readAt(void* buffer, std::size_t length, std::int64_t offset) {
    for (;;) {
        const ssize_t n = ::pread(fd_.get(), buffer, length, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

} // namespace ovra
