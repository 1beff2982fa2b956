#pragma once
// The settings page: stored settings, status cards and the few actions they offer. GUI thread only.
#include "common/Uuid.h"
#include "domain/UndoResult.h"
#include "features/model/PageContext.h"
#include "infrastructure/cleaning/CleaningRecord.h"
#include "infrastructure/system/HelperProxy.h"
#include "infrastructure/updates/DefinitionsUpdateService.h"

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

class QLabel;

namespace ovra {

class OCard;
class PlistValue;
enum class AlertMetric;

// Plain QWidget (no meta-object): its state headers are too heavy for moc.
class SettingsPage : public QWidget {
public:
    explicit SettingsPage(PageContext context, QWidget* parent = nullptr);

    // "short (build)" from the app's bundle information, with 0.2.0 and 1 standing in.
    static QString versionText(const PlistValue& bundleInfo);
    // The page `path` ("/security", "/terms") of the maker's site the bundle names, if any.
    static std::optional<QUrl> siteAddress(const PlistValue& bundleInfo, const char* path);
    QString version() const;

    // The thresholds the alert rules card offers for a metric, and how each is shown
    // ("85%", "90°C").
    static std::vector<double> thresholdOptions(AlertMetric metric);
    static QString thresholdOptionText(AlertMetric metric, double value);

    // The helper row: its subtitle (a text key) and what it offers. Install is offered only
    // where installing can work: nothing installed yet, a service manager to install it with
    // and nothing it needs missing (`blocker`, a text key, says what is).
    struct HelperRow {
        enum class Offer { readyBadge, approveButton, installButton, none };
        std::string subtitle;
        Offer offer = Offer::none;
        friend bool operator==(const HelperRow&, const HelperRow&) = default;
    };
    static HelperRow helperRow(HelperProxy::Status status, const std::optional<std::string>& blocker);

    // Page state, read by the cards (and tests).
    HelperProxy::Status helperStatus() const { return helperStatus_; }
    const std::optional<QString>& helperError() const { return helperError_; }
    const std::vector<CleaningRecord>& history() const { return history_; }
    std::int64_t totalReclaimed() const { return totalReclaimed_; }
    std::int64_t totalCleanups() const { return totalCleanups_; }
    const std::optional<Uuid>& undoingID() const { return undoingID_; }
    const QStringList& ignored() const { return ignored_; }
    bool checkingUpdate() const { return checkingUpdate_; }
    const std::optional<QString>& updateMessage() const { return updateMessage_; }
    // Where a newer version is offered; opened only by a click on the message line.
    const std::optional<QString>& updateDownload() const { return updateDownload_; }
    const std::optional<DefinitionsUpdateStatus>& definitionsStatus() const { return definitionsStatus_; }
    const std::optional<QString>& definitionsMessage() const { return definitionsMessage_; }
    bool definitionsUpdating() const { return definitionsUpdating_; }
    QString definitionsSubtitle() const;

    // What the page loads each time it comes on screen; the cards are built again only when
    // it differs from what they show.
    void load();
    void reloadHistory();
    void undoRecord(const CleaningRecord& record);
    // What the undo did, item by item, in the notice.
    void showUndoOutcome(const UndoResult& result);
    void clearHistory();
    void removeIgnored(const QString& path);
    void checkForUpdate();
    void exportDiagnostics();
    void exportDiagnosticsTo(const std::filesystem::path& file);
    void refreshDefinitions();
    void installHelper();
    void resetOnboarding();
    void dismissAlert();

    // Runs after every change of page state (the cards have been drawn again).
    void setStateObserver(std::function<void()> observer) { observer_ = std::move(observer); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* sectionLabel(const char* key);
    void refreshCards();
    // Reads the stored state the cards show (all of it, or the cleaning history); true when
    // it differs from what the page held.
    bool readState();
    bool readHistory();
    void setHelperError(QString message);
    QWidget* buildAboutContent();
    QWidget* buildDefinitionsContent();
    QWidget* buildHistoryContent();
    QWidget* buildIgnoreContent();
    QWidget* buildPermissionContent();
    QWidget* buildHelperContent();
    QWidget* buildMenuBarCard();
    QWidget* buildAlertsCard();
    QWidget* buildThemeCard();

    PageContext context_;
    std::shared_ptr<Defaults> defaults_;

    HelperProxy::Status helperStatus_ = HelperProxy::Status::notInstalled;
    std::optional<std::string> helperBlocker_;
    std::optional<QString> helperError_;
    std::vector<CleaningRecord> history_;
    std::int64_t totalReclaimed_ = 0;
    std::int64_t totalCleanups_ = 0;
    std::optional<DefinitionsUpdateStatus> definitionsStatus_;
    std::optional<QString> definitionsMessage_;
    bool definitionsUpdating_ = false;
    std::optional<Uuid> undoingID_;
    QStringList ignored_;
    bool checkingUpdate_ = false;
    std::optional<QString> updateMessage_;
    std::optional<QString> updateDownload_;

    OCard* aboutCard_ = nullptr;
    OCard* definitionsCard_ = nullptr;
    OCard* historyCard_ = nullptr;
    OCard* ignoreCard_ = nullptr;
    OCard* permissionCard_ = nullptr;
    OCard* helperCard_ = nullptr;
    QWidget* alert_ = nullptr;
    QLabel* resetNote_ = nullptr; // the onboarding row's subtitle, which tells the reset was done
    std::function<void()> observer_;
};

} // namespace ovra
