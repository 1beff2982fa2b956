/*
 * Runs the update service in the background and publishes each outcome through changed(). load()
 * fills the candidates; check() takes a copy of them as they are at the call, so a load that ends
 * later does not affect a running check.
 */
#include "features/apps/AppUpdaterModel.h"

#include "design/locale/Localization.h"
#include "infrastructure/BackgroundCall.h"

namespace ovra {

AppUpdaterModel::AppUpdaterModel(ServiceFactory factory, QObject* parent) : QObject(parent), factory_(std::move(factory)) {}

void AppUpdaterModel::load() {
    const auto service = factory_ ? factory_() : nullptr;
    if (!service) return;
    runInBackground(
        this, [service](std::stop_token) { return service->candidates(); },
        [this](std::vector<AppUpdateCandidate> list) {
            candidates_ = std::move(list);
            emit changed();
        });
}

void AppUpdaterModel::check() {
    // One check at a time: the flag is set before the work starts and cleared in the completion
    // handler.
    if (checking_) return;
    checking_ = true;
    checked_ = false;
    // The progress text stays as the last check left it until this one reports.
    emit changed();
    const auto service = factory_ ? factory_() : nullptr;
    // The progress callback changes fields that belong to the GUI thread, so it posts there, with
    // a weak pointer in place of this.
    const QPointer<AppUpdaterModel> guard(this);
    runInBackground(
        this,
        [service, list = candidates_, guard](std::stop_token) {
            // Without a service the check still completes, with an empty list, so checking_ is
            // cleared.
            if (!service) return std::vector<AppUpdateCandidate>{};
            return service->checkForUpdatesNow(list, [guard](int done, int total) {
                postToGui(guard, [guard, done, total] {
                    guard->progress_ = QString::fromStdString(oLocF("检查中 %d/%d", done, total));
                    emit guard->changed();
                });
            });
        },
        [this](std::vector<AppUpdateCandidate> found) {
            updates_ = std::move(found);
            checking_ = false;
            checked_ = true;
            emit changed();
        });
}

} // namespace ovra
