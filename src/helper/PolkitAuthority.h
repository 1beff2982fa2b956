#pragma once
// The production authority: org.freedesktop.PolicyKit1.Authority.CheckAuthorization on the
// system bus for a "unix-process" subject, allowing the user to authenticate. No bus, no
// polkit or an error reply is `unavailable` (so the request is refused). Thread-safe: each
// check uses its own bus connection.
#include "helper/Authority.h"

#include <chrono>

namespace ovra {

class PolkitAuthority final : public Authority {
public:
    // How long one check may wait, the user's authentication included.
    explicit PolkitAuthority(std::chrono::milliseconds timeout = std::chrono::minutes(5));
    AuthorityDecision check(const AuthorizationSubject& subject, std::string_view actionId) override;

private:
    std::chrono::milliseconds timeout_;
};

} // namespace ovra
