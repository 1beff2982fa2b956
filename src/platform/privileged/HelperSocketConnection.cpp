/*
 * Connects a stream socket to a Unix path and returns the descriptor only once the kernel has
 * reported the peer's uid and it matches; every other way out returns text.
 */
#include "platform/privileged/HelperSocketConnection.h"

#include "common/Format.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>

namespace ovra {

std::variant<OwnedFd, std::string> HelperSocketConnection::open(const std::filesystem::path& socketPath, uid_t expectedPeerUid) {
    sockaddr_un addr{};
    // On Linux sun_path holds 108 bytes, so 107 is the longest path accepted: the copy below omits
    // the terminating zero and relies on the zeroed addr for it.
    if (socketPath.native().empty() || socketPath.native().size() >= sizeof addr.sun_path)
        return std::string("invalid socket path");
    OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return std::string(std::strerror(errno));
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.native().size());
    int rc;
    do {
        rc = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return cformat("%@: %@", {socketPath.native(), std::string(std::strerror(errno))});
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::string(std::strerror(errno));
    if (cred.uid != expectedPeerUid) return cformat("助手进程的用户不符（uid %d）", {static_cast<long long>(cred.uid)});
    return fd;
}

} // namespace ovra
