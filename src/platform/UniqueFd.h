/*
 * Binds descriptors and directory streams to objects whose destructors close them, with -1 and
 * null meaning that nothing is held. A descriptor can be moved, released or replaced, whereas a
 * stream stays with the object that took it.
 */
#pragma once
// Owns one file descriptor (or one open directory stream) and closes it exactly once.
#include <dirent.h>
#include <unistd.h>
#include <utility>

namespace ovra {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        // Without this check, self-assignment would close the descriptor it is meant to keep.
        if (this != &o) {
            reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // From here on the caller has to close the descriptor.
    int release() { return std::exchange(fd_, -1); }
    // Takes ownership of `fd`, which must not be the descriptor already held.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

class UniqueDir {
public:
    UniqueDir() = default;
    explicit UniqueDir(DIR* d) : dir_(d) {}
    ~UniqueDir() {
        if (dir_) ::closedir(dir_);
    }
    UniqueDir(const UniqueDir&) = delete;
    UniqueDir& operator=(const UniqueDir&) = delete;

    DIR* get() const { return dir_; }
    explicit operator bool() const { return dir_ != nullptr; }

private:
    DIR* dir_ = nullptr;
};

} // namespace ovra
