#pragma once
// Owns one open directory stream and closes it exactly once (the descriptor it was opened
// from with fdopendir belongs to the stream from then on).
#include <dirent.h>

namespace ovra {

class OwnedDir {
public:
    OwnedDir() = default;
    explicit OwnedDir(DIR* d) : dir_(d) {}
    ~OwnedDir() {
        if (dir_) ::closedir(dir_);
    }
    OwnedDir(const OwnedDir&) = delete;
    OwnedDir& operator=(const OwnedDir&) = delete;
    OwnedDir(OwnedDir&& other) noexcept : dir_(other.dir_) { other.dir_ = nullptr; }
    OwnedDir& operator=(OwnedDir&& other) noexcept {
        if (this != &other) {
            reset();
            dir_ = other.dir_;
            other.dir_ = nullptr;
        }
        return *this;
    }
    void reset() {
        if (dir_) ::closedir(dir_);
        dir_ = nullptr;
    }

    DIR* get() const { return dir_; }
    explicit operator bool() const { return dir_ != nullptr; }

private:
    DIR* dir_ = nullptr;
};

} // namespace ovra
