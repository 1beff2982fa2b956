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

    DIR* get() const { return dir_; }
    explicit operator bool() const { return dir_ != nullptr; }

private:
    DIR* dir_ = nullptr;
};

} // namespace ovra
