#pragma once
// Owners of one file descriptor or one open directory stream, each closed exactly once.
#include "common/OwnedFd.h"

#include <dirent.h>

namespace ovra {

using UniqueFd = OwnedFd;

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
