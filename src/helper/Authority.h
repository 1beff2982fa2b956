#pragma once
// Who decides whether the pinned peer may have one privileged request carried out. The
// daemon asks once per removal or maintenance request, after the peer has passed the
// executable check; anything but `authorized` means the request is refused and nothing is
// done. Implementations are called from connection threads at the same time.
#include <cstdint>
#include <string_view>
#include <sys/types.h>

namespace ovra {

// The polkit actions of the shipped policy (packaging/com.ovra.app.helper.policy).
struct HelperActions {
    static constexpr std::string_view remove = "com.ovra.app.helper.remove";
    static constexpr std::string_view maintenance = "com.ovra.app.helper.maintenance";
};

// A process as polkit knows it: pid plus start time (so a recycled pid is another subject)
// and the uid the kernel reported for the connection.
struct AuthorizationSubject {
    pid_t pid = 0;
    std::uint64_t startTime = 0;
    uid_t uid = 0;
};

enum class AuthorityDecision { authorized, refused, unavailable };

class Authority {
public:
    virtual ~Authority() = default;
    // Blocks until decided; may involve the user authenticating in their session.
    virtual AuthorityDecision check(const AuthorizationSubject& subject, std::string_view actionId) = 0;
};

} // namespace ovra
