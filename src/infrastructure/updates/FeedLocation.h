#pragma once
// Which locations an update check may fetch or hand to the user. Feeds, downloads and release
// notes are https only; tests may allow plain http to the loopback address for feeds.
#include <optional>
#include <string>

namespace ovra {

struct FeedLocationPolicy {
    bool allowLoopbackHttp = false;
};

// The text as a location when it parses strictly and is an https location with a host
// (or, when the policy allows it, http to 127.0.0.1/localhost/::1).
std::optional<std::string> acceptedLocation(const std::string& text, FeedLocationPolicy policy = {});

} // namespace ovra
