#pragma once
// The one screen body of every cleaning screen: which view each phase of its session shows, the
// result list with its summary and action bar, when a clean must be confirmed and with which
// words, what a failed scan offers, and the alert for items an undo could not put back.
// It keeps no state of its own beyond the views; every control calls the session.
#include "features/cleaning/ResultListView.h"
#include "features/kit/ConfirmationTexts.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace ovra {

class ConfirmationDialog;

class ModuleSessionViewModel;
class NoticeDialog;
class OButton;
class OGhost;
struct OAnimation;
class ScanningIndicator;
class SummaryHeader;
class OLabel;

class SessionScaffold : public QWidget {
    Q_OBJECT
public:
    using IdleFactory = std::function<QWidget*(QWidget* parent)>;

    using Confirmation = ConfirmationTexts;

    SessionScaffold(std::shared_ptr<ModuleSessionViewModel> session, QString cleanButtonTitle, IdleFactory idle,
                    ResultListView::Actions actions = {}, QWidget* parent = nullptr);
    ~SessionScaffold() override;

    const std::shared_ptr<ModuleSessionViewModel>& session() const { return session_; }
    // What the Full Disk Access buttons open.
    void setOpenFullDiskAccess(std::function<void()> open) { openFullDiskAccess_ = std::move(open); }

    // The texts of the action bar and of the confirmation, for the session's state now.
    static QString actionSubtitle(const ModuleSessionViewModel& session);
    static Confirmation confirmation(const ModuleSessionViewModel& session);

    // The clean button's press: cleans at once or opens the confirmation.
    void requestClean();

    // A change of phase crossfades with an ease-in-out of 0.35 s (at once with reduce motion).
    static const OAnimation phaseCrossfade;
    // The snapshot of the view just left while it fades, or null.
    OGhost* leavingPhase() const;

    QWidget* current() const;
    ResultListView* list() const;
    SummaryHeader* header() const;
    OButton* cleanButton() const;
    QWidget* cleaningIndicator() const;
    OLabel* actionTitle() const;
    OLabel* actionSubtitleLabel() const;
    QWidget* warningBanner() const;
    ScanningIndicator* scanning() const;
    ConfirmationDialog* confirmDialog() const;
    NoticeDialog* undoFailedAlert() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPhase();
    // Whether the keyboard's focus is on this page (or on a dialog it opened), or nowhere.
    bool holdsFocus() const;
    // Gives the focus to the first control of a phase's view: the results list, the completion's
    // buttons, else the first control that takes Tab.
    void focusPhase(QWidget* view);
    QWidget* makeResults();
    QWidget* makeScanning();
    QWidget* makeEmpty();
    QWidget* makeFailed(const QString& message);
    QWidget* makeFinished();
    void refreshResults();
    void refreshWarning();
    void refreshProgress();
    void showUndoAlert();

    std::shared_ptr<ModuleSessionViewModel> session_;
    QString cleanButtonTitle_;
    IdleFactory idle_;
    ResultListView::Actions actions_;
    std::function<void()> openFullDiskAccess_;
    QStackedLayout* stack_;
    QPointer<QWidget> current_;
    QPointer<OGhost> leavingPhase_;
    int shownKind_ = -1;         // the phase kind on screen
    bool currentDrawn_ = false;  // the phase's view has been on screen
    bool cleanFromHere_ = false; // the focus was on this page as the clean began
    QPointer<QWidget> results_;  // kept while results or cleaning show
    QPointer<ResultListView> list_;
    QPointer<SummaryHeader> header_;
    QPointer<OButton> cleanButton_;
    QPointer<QWidget> cleaning_;
    QPointer<OLabel> actionTitle_;
    QPointer<OLabel> actionSubtitle_;
    QPointer<QWidget> banner_;
    QPointer<OLabel> bannerText_;
    QPointer<QWidget> bannerButton_;
    QPointer<ScanningIndicator> scanning_;
    QPointer<ConfirmationDialog> confirm_;
    QPointer<NoticeDialog> undoAlert_;
};

} // namespace ovra
