#include "platform/kernel/KeptFile.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace ovra {

KeptFile::KeptFile(std::filesystem::path path, std::size_t cap) : path_(std::move(path)), cap_(cap) {}

bool KeptFile::isPseudoFile(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    return fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC;
}

std::optional<std::size_t> KeptFile::readWhole(int fd, std::string& buffer, std::size_t cap) {
    if (buffer.size() < 4096) buffer.resize(std::min<std::size_t>(4096, cap + 1));
    for (;;) {
        ssize_t n;
        do n = ::pread(fd, buffer.data(), buffer.size(), 0);
        while (n < 0 && errno == EINTR);
        if (n < 0) return std::nullopt;
        const auto got = static_cast<std::size_t>(n);
        // A full buffer may have cut the file short: read it again, whole, into a larger one,
        // so one reading is one consistent generation of the file.
        if (got < buffer.size()) return got;
        if (got > cap) return std::nullopt;
        buffer.resize(std::min(buffer.size() * 2, cap + 1));
    }
}

bool KeptFile::open() {
    fd_.reset(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd_) return false;
    pseudo_ = isPseudoFile(fd_.get());
    return true;
}

std::optional<std::string_view> KeptFile::read() {
    bool fresh = false;
    if (fd_ && !pseudo_) {
        // An ordinary file renamed over or removed since: the kept descriptor would read the
        // old one.
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0 || st.st_nlink == 0) fd_.reset();
    }
    if (!fd_) {
        if (!open()) return std::nullopt;
        fresh = true;
    }
    auto n = readWhole(fd_.get(), buffer_, cap_);
    if (!n && !fresh) {
        // The kept descriptor failed (its device went away): once more through the path.
        if (!open()) return std::nullopt;
        n = readWhole(fd_.get(), buffer_, cap_);
    }
    if (!n) {
        fd_.reset();
        return std::nullopt;
    }
    return std::string_view(buffer_.data(), *n);
}

} // namespace ovra
