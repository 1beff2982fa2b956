#pragma once
// The app's end of the privileged daemon's Unix socket. Opening checks, through
// SO_PEERCRED, that the process at the other end runs as the expected user (root), so a
// socket planted by someone else is never talked to.
#include "common/OwnedFd.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <variant>

namespace ovra {

class HelperSocketConnection {
public:
    // The connected descriptor, or a readable reason why there is none.
    static std::variant<OwnedFd, std::string> open(const std::filesystem::path& socketPath, uid_t expectedPeerUid = 0);
};

} // namespace ovra
