#include "platform/files/DiskBenchmarkIo.h"

#include "common/OwnedFd.h"
#include "platform/files/VolumeSpace.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace ovra {

namespace {

class LinuxBenchmarkFile : public BenchmarkFile {
public:
    LinuxBenchmarkFile(OwnedFd fd, bool direct) : fd_(std::move(fd)), direct_(direct) {}

    std::int64_t write(std::span<const std::byte> data) override {
        return transfer([&] { return ::write(fd_.get(), data.data(), data.size()); });
    }

    std::int64_t read(std::span<std::byte> data) override {
        return transfer([&] { return ::read(fd_.get(), data.data(), data.size()); });
    }

    bool reserve(std::int64_t bytes) override {
        if (bytes <= 0) return false;
        // fallocate itself, not posix_fallocate, which writes zeros where the call is missing.
        for (;;) {
            if (::fallocate(fd_.get(), 0, 0, static_cast<off_t>(bytes)) == 0) return true;
            if (errno != EINTR) return false;
        }
    }

    bool truncateAtOffset() override {
        const off_t offset = ::lseek(fd_.get(), 0, SEEK_CUR);
        return offset >= 0 && ::ftruncate(fd_.get(), offset) == 0;
    }

    bool flush() override { return ::fsync(fd_.get()) == 0; }

    bool rewind() override {
        if (!direct_) {
            // Without O_DIRECT the written pages sit in the cache: write them back, then drop
            // them so the read phase has to come from the medium.
            ::fdatasync(fd_.get());
            ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_DONTNEED);
        }
        return ::lseek(fd_.get(), 0, SEEK_SET) == 0;
    }

    bool bypassesCache() const override { return direct_; }

private:
    // One read or write: again when interrupted, and again without O_DIRECT where the file
    // system refuses it.
    template <class Call>
    std::int64_t transfer(Call call) {
        for (;;) {
            const ssize_t n = call();
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            if (errno == EINVAL && direct_ && dropDirect()) continue;
            return -1;
        }
    }

    // Some file systems accept O_DIRECT at open and refuse it on transfer.
    bool dropDirect() {
        const int flags = ::fcntl(fd_.get(), F_GETFL);
        if (flags < 0 || ::fcntl(fd_.get(), F_SETFL, flags & ~O_DIRECT) != 0) return false;
        direct_ = false;
        return true;
    }

    OwnedFd fd_;
    bool direct_;
};

} // namespace

std::optional<std::int64_t> LinuxDiskBenchmarkIo::availableBytes(const std::filesystem::path& folder) {
    const auto space = volumeSpace(folder);
    if (!space) return std::nullopt;
    return space->available;
}

bool LinuxDiskBenchmarkIo::isDiskBacked(const std::filesystem::path& folder) {
    struct statfs sf {};
    if (::statfs(folder.c_str(), &sf) != 0) return false;
    switch (static_cast<unsigned long>(sf.f_type)) {
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC: return false;
    default: return true;
    }
}

std::unique_ptr<BenchmarkFile> LinuxDiskBenchmarkIo::createExclusive(const std::filesystem::path& file) {
    constexpr int base = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    OwnedFd fd(::open(file.c_str(), base | O_DIRECT, 0600));
    const bool direct = fd.valid();
    if (!fd && errno == EINVAL) fd.reset(::open(file.c_str(), base, 0600));
    if (!fd) return nullptr;
    ::fchmod(fd.get(), 0600); // the umask may have narrowed it; never wider
    return std::make_unique<LinuxBenchmarkFile>(std::move(fd), direct);
}

void LinuxDiskBenchmarkIo::remove(const std::filesystem::path& file) { ::unlink(file.c_str()); }

} // namespace ovra
