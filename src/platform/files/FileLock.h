#pragma once
#include "common/OwnedFd.h"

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

private:
    explicit FileLock(OwnedFd fd) : fd_(std::move(fd)) {}
    OwnedFd fd_; // closing the last descriptor releases the lock
};

} // namespace ovra
