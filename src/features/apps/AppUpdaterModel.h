#pragma once
// The app updates page's state: the installed apps with an update feed, the last check's
// results and a running check's progress. Reading the apps and checking the feeds run off
// the GUI thread. GUI thread only.
#include "infrastructure/updates/AppUpdateService.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ovra {

class AppUpdaterModel : public QObject {
    Q_OBJECT
public:
    // A new service for each load or check.
    using ServiceFactory = std::function<std::shared_ptr<AppUpdateService>()>;

    explicit AppUpdaterModel(ServiceFactory factory, QObject* parent = nullptr);

    const std::vector<AppUpdateCandidate>& candidates() const { return candidates_; }
    const std::vector<AppUpdateCandidate>& updates() const { return updates_; }
    bool checking() const { return checking_; }
    const QString& progress() const { return progress_; }
    bool checked() const { return checked_; }

    // Fills the candidates in the background; returns at once.
    void load();
    // Checks every candidate known now; returns at once. Nothing while a check runs.
    void check();

signals:
    void changed();

private:
    ServiceFactory factory_;
    std::vector<AppUpdateCandidate> candidates_;
    std::vector<AppUpdateCandidate> updates_;
    bool checking_ = false;
    QString progress_;
    bool checked_ = false;
};

} // namespace ovra
