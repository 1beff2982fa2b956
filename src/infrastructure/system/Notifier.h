#pragma once
// The app's two desktop notifications: a cleaning run has finished, and a threshold alert.
// Permission is read afresh for every notification; the first one due while it is undetermined
// asks for it. Nothing is reported back and nothing is logged.
#include "platform/desktop/NotificationCenter.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ovra {

class Notifier {
public:
    static constexpr const char* cleaningDoneIdentifier = "ovra.clean.done";

    explicit Notifier(std::shared_ptr<NotificationCenter> center);

    // Both return at once and may be called from any thread; the texts of the cleaning note are
    // looked up when it is posted, on the centre's thread.
    void notifyCleaningDone(const std::string& reclaimed, std::int64_t count) const;
    void notifyAlert(const std::string& title, const std::string& body, const std::string& identifier) const;

private:
    void postWhenPermitted(unsigned options, std::function<NotificationRequest()> make) const;

    std::shared_ptr<NotificationCenter> center_;
};

} // namespace ovra
