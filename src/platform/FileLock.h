#pragma once
#include <filesystem>
#include <optional>

namespace ovra {

// An exclusive advisory lock on a lock file (flock), held while the object lives. Two holders
// exclude each other across processes and also within one process, since every acquisition
// opens its own file description.
class FileLock {
public:
    // Nothing when the file cannot be opened or another holder has the lock.
    static std::optional<FileLock> tryAcquire(const std::filesystem::path& lockFile);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace ovra
