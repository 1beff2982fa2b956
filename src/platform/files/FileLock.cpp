/*
 * Takes an exclusive flock without waiting, after creating the lock file and its folders where
 * missing; a folder that cannot be made shows as a failed open.
 */
#include "platform/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <system_error>

namespace ovra {

std::optional<FileLock> FileLock::tryAcquire(const std::filesystem::path& lockFile) {
    std::error_code ec;
    if (lockFile.has_parent_path()) std::filesystem::create_directories(lockFile.parent_path(), ec);
    OwnedFd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
    return FileLock(std::move(fd));
}

} // namespace ovra
