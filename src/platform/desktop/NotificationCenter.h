#pragma once
// The desktop's notification service as the notifier sees it: an authorisation state, a request
// for permission, and immediate delivery of a request that replaces an earlier one with the same
// identifier.
#include <functional>
#include <string>

namespace ovra {

enum class NotificationAuthorizationStatus { notDetermined = 0, denied = 1, authorized = 2, provisional = 3, ephemeral = 4 };

namespace NotificationOption {
inline constexpr unsigned badge = 1;
inline constexpr unsigned sound = 2;
inline constexpr unsigned alert = 4;
} // namespace NotificationOption

struct NotificationRequest {
    std::string identifier;
    std::string title;
    std::string body;
    bool playsDefaultSound = false; // false: silent

    friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

// Calls return at once; handlers run later on the centre's own thread.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;
    virtual void getAuthorizationStatus(std::function<void(NotificationAuthorizationStatus)> handler) = 0;
    virtual void requestAuthorization(unsigned options, std::function<void(bool granted)> handler) = 0;
    virtual void add(NotificationRequest request) = 0;
};

} // namespace ovra
