#include "infrastructure/system/Notifier.h"

#include "design/locale/Localization.h"

namespace ovra {

Notifier::Notifier(std::shared_ptr<NotificationCenter> center) : center_(std::move(center)) {}

void Notifier::notifyCleaningDone(const std::string& reclaimed, std::int64_t count) const {
    postWhenPermitted(NotificationOption::alert, [reclaimed, count] {
        return NotificationRequest{cleaningDoneIdentifier, oLoc("清理完成"), oLocF("已释放 %@ · 清理 %d 项", {reclaimed, count}),
                                   false};
    });
}

void Notifier::notifyAlert(const std::string& title, const std::string& body, const std::string& identifier) const {
    postWhenPermitted(NotificationOption::alert | NotificationOption::sound,
                      [request = NotificationRequest{identifier, title, body, true}] { return request; });
}

void Notifier::postWhenPermitted(unsigned options, std::function<NotificationRequest()> make) const {
    if (!center_) return;
    // The centre calls its handlers only while it lives, so they hold it by plain pointer; a
    // shared one would let the last owner die on the centre's own thread.
    NotificationCenter* center = center_.get();
    center->getAuthorizationStatus([center, options, make = std::move(make)](NotificationAuthorizationStatus status) {
        switch (status) {
        case NotificationAuthorizationStatus::authorized:
        case NotificationAuthorizationStatus::provisional: center->add(make()); return;
        case NotificationAuthorizationStatus::notDetermined:
            center->requestAuthorization(options, [center, make](bool granted) {
                if (granted) center->add(make());
            });
            return;
        default: return;
        }
    });
}

} // namespace ovra
