#pragma once
// org.freedesktop.Notifications on the session bus. Permission means that a notification server
// answers; an identifier maps to the id the server gave its last notification, passed back as
// replaces_id so that a newer notification takes the older one's place.
#include "common/SerialQueue.h"
#include "platform/desktop/NotificationCenter.h"

#include <map>
#include <string>

namespace ovra {

class DBusNotificationCenter : public NotificationCenter {
public:
    // An empty address means the user's session bus; tests pass a private bus.
    explicit DBusNotificationCenter(std::string busAddress = {}, int callTimeoutMs = 5000);
    ~DBusNotificationCenter() override;
    DBusNotificationCenter(const DBusNotificationCenter&) = delete;
    DBusNotificationCenter& operator=(const DBusNotificationCenter&) = delete;

    // Any thread; the D-Bus calls and the handlers run on the centre's worker thread, in order.
    void getAuthorizationStatus(std::function<void(NotificationAuthorizationStatus)> handler) override;
    void requestAuthorization(unsigned options, std::function<void(bool granted)> handler) override;
    void add(NotificationRequest request) override;

    // Blocks until every call queued so far has run (tests and orderly shutdown).
    void drain();

private:
    bool serverAnswers();
    bool serverShowsMarkup();
    void deliver(const NotificationRequest& request);

    std::string busAddress_;
    int callTimeoutMs_;
    std::string connectionName_;
    std::map<std::string, unsigned> replaces_; // worker thread only
    int markup_ = -1;                          // worker thread only; -1 not asked yet
    SerialQueue queue_;                        // last: its jobs use the members above
};

} // namespace ovra
