/*
 * Shows one cleaning session as a stack with a single current page, chosen by the session's phase.
 * The session's signals drive everything: a phase change goes to showPhase, which builds or reuses
 * a page, swaps it in and moves the focus, while the refresh methods copy figures into the page
 * that exists. Buttons call back into the session and leave the page alone; the change returns as
 * a signal. Results and cleaning share one page, which is dropped on leaving both. Confirmation
 * and undo notices are dialogs opened over the page.
 */
#include "features/cleaning/SessionScaffold.h"

#include "design/charts/ORingGauge.h"
#include "design/controls/OButton.h"
#include "design/controls/OEmptyState.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/motion/OGhost.h"
#include "design/motion/OMotion.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "features/cleaning/CompletionView.h"
#include "features/cleaning/ScanningIndicator.h"
#include "features/cleaning/SummaryHeader.h"
#include "features/kit/ConfirmationDialog.h"
#include "features/kit/EdgeBand.h"
#include "features/kit/NoticeDialog.h"
#include "features/kit/TaskCompletionView.h"
#include "features/model/ModuleSessionViewModel.h"
#include "features/model/UndoOutcomeText.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace ovra {

namespace {

using Kind = ModuleSessionViewModel::PhaseKind;

// The texts of this screen, listed once.
constexpr const char* kFullDiskAccess = "检查文件夹访问权限";
// The number is how many items go beyond the names listed: nine items give six names and a last
// line with 3.
constexpr const char* kNamesMore = "……以及另外 %d 项";
constexpr int kNamesShown = 6;

// Paints just the tint and the triangle. The text and button are child widgets that makeResults
// lays out, with a left margin that keeps clear of the symbol drawn at x 24.
class WarningBanner : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = OAppearance::isDark(this);
        p.fillRect(rect(), OColor::warning.opacity(0.12).resolve(dark));
        OSymbol::draw(p, QRectF(24, height() / 2.0 - 7, 14, 14), "exclamationmark.triangle.fill", OColor::warning.resolve(dark));
    }
};

// The named symbol, or the nearest one the symbol set draws.
std::string symbol(const char* name, const char* fallback) { return OSymbol::has(name) ? name : fallback; }

// Builds a page whose content sits between two equal stretches and so stays in the middle. fill
// runs before this returns, adds its widgets to the column and uses the page as their parent. The
// caller still has to put the page into the stack.
QWidget* centred(QWidget* parent, const std::function<void(QVBoxLayout*, QWidget*)>& fill, int spacing) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(spacing);
    column->addStretch(1);
    fill(column, page);
    column->addStretch(1);
    return page;
}

// One display name per line, at most kNamesShown of them, with a closing line for the rest. An
// empty list gives an empty string.
QString names(const std::vector<CleanableItem>& items) {
    QStringList lines;
    for (std::size_t i = 0; i < items.size() && i < static_cast<std::size_t>(kNamesShown); ++i)
        lines << QString::fromStdString(items[i].displayName);
    if (items.size() > static_cast<std::size_t>(kNamesShown))
        lines << oLocF(QString::fromUtf8(kNamesMore), static_cast<std::int64_t>(items.size() - kNamesShown));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

SessionScaffold::SessionScaffold(std::shared_ptr<ModuleSessionViewModel> session, QString cleanButtonTitle, IdleFactory idle,
                                 ResultListView::Actions actions, QWidget* parent)
    : QWidget(parent),
      session_(std::move(session)),
      cleanButtonTitle_(std::move(cleanButtonTitle)),
      idle_(std::move(idle)),
      actions_(std::move(actions)) {
    setObjectName(QStringLiteral("SessionScaffold"));
    stack_ = new QStackedLayout(this);
    auto* s = session_.get();
    // Figures and warnings have their own slots, so a changed selection updates labels without
    // rebuilding the page.
    connect(s, &ModuleSessionViewModel::phaseChanged, this, &SessionScaffold::showPhase);
    connect(s, &ModuleSessionViewModel::groupsChanged, this, &SessionScaffold::refreshResults);
    connect(s, &ModuleSessionViewModel::selectionChanged, this, &SessionScaffold::refreshResults);
    connect(s, &ModuleSessionViewModel::warningChanged, this, &SessionScaffold::refreshWarning);
    connect(s, &ModuleSessionViewModel::progressChanged, this, &SessionScaffold::refreshProgress);
    connect(s, &ModuleSessionViewModel::undoFailedItemsChanged, this, &SessionScaffold::showUndoAlert);
    // The finished page is built from the report, so a report that arrives or changes during that
    // phase needs a new page. In other phases the report is not on screen and the signal is
    // ignored.
    connect(s, &ModuleSessionViewModel::reportChanged, this, [this] {
        if (session_->phase().kind == Kind::finished) showPhase();
    });
    // Signals tell only of later changes. The session may already be in some phase, or have an
    // undo alert pending, when this widget is made, so both are read once here.
    showPhase();
    showUndoAlert();
}

SessionScaffold::~SessionScaffold() = default;

const OAnimation SessionScaffold::phaseCrossfade = OAnimation::easeInOut(0.35);

QWidget* SessionScaffold::current() const { return current_; }
ResultListView* SessionScaffold::list() const { return list_; }
SummaryHeader* SessionScaffold::header() const { return header_; }
OButton* SessionScaffold::cleanButton() const { return cleanButton_; }
QWidget* SessionScaffold::cleaningIndicator() const { return cleaning_; }
OLabel* SessionScaffold::actionTitle() const { return actionTitle_; }
OLabel* SessionScaffold::actionSubtitleLabel() const { return actionSubtitle_; }
QWidget* SessionScaffold::warningBanner() const { return banner_; }
ScanningIndicator* SessionScaffold::scanning() const { return scanning_; }
ConfirmationDialog* SessionScaffold::confirmDialog() const { return confirm_; }
NoticeDialog* SessionScaffold::undoFailedAlert() const { return undoAlert_; }

// The order of the tests matters, as the first match wins. A permanent clean overrides everything,
// administrator items come next, then items that go for good for another reason; what is left goes
// to the Trash and can be undone.
QString SessionScaffold::actionSubtitle(const ModuleSessionViewModel& s) {
    if (s.intent() == DeleteIntent::permanent) return oLoc(QStringLiteral("将彻底删除（不可恢复）"));
    if (s.selectedRequiresHelper()) return oLoc(QStringLiteral("普通项目移入废纸篓；管理员项目将彻底删除"));
    if (!s.selectedPermanentItems().empty()) return oLoc(QStringLiteral("已在废纸篓中的项目将彻底删除，其余移入废纸篓"));
    return oLoc(QStringLiteral("将移入废纸篓，可随时撤销"));
}

// Builds the dialog's title, button and message from the session's current selection. The count on
// the button covers the whole selection, while the names in the message are just the items that
// cannot be restored: with the Trash intent, five selected and two permanent, it reads 5 and lists
// two names.
SessionScaffold::Confirmation SessionScaffold::confirmation(const ModuleSessionViewModel& s) {
    const auto count = s.selectedCount();
    Confirmation c;
    if (s.intent() == DeleteIntent::permanent) {
        // A permanent clean is named as such, administrator items or not.
        c.title = oLoc(QStringLiteral("确认彻底删除？"));
        c.button = oLocF(QStringLiteral("彻底删除 %d 项（不可恢复）"), count);
        c.message = oLoc(QStringLiteral("这些项目将被永久删除，无法从废纸篓恢复。"));
        return c;
    }
    // The Trash intent with items that go for good: say so, and name them.
    const auto permanent = s.selectedPermanentItems();
    c.button = oLocF(QStringLiteral("确认清理 %d 项"), count);
    if (s.selectedRequiresHelper()) {
        c.title = oLoc(QStringLiteral("确认清理管理员项目？"));
        c.message = oLoc(QStringLiteral("管理员权限项目会经特权助手永久删除，无法从废纸篓恢复；普通项目仍会移入废纸篓。"));
    } else {
        c.title = oLoc(QStringLiteral("确认彻底删除？"));
        c.message = oLoc(QStringLiteral("这些项目将被永久删除，无法从废纸篓恢复。"));
    }
    // Reached with the Trash intent alone, since a permanent clean has returned above without a
    // list of names.
    if (!permanent.empty()) c.message += QStringLiteral("\n\n") + names(permanent);
    return c;
}

// Starts a clean at once, or asks first when the session says it must. Nothing happens with an
// empty selection or while a clean is running, whatever state the button is in.
void SessionScaffold::requestClean() {
    if (session_->selectedCount() == 0 || session_->isCleaning()) return;
    if (!session_->cleanNeedsConfirmation()) {
        session_->clean();
        return;
    }
    // A second request while the dialog is open must not stack another one on top.
    if (confirm_) return;
    // The texts are worked out at this moment from the selection and are not updated while the
    // dialog is open.
    auto* box = new ConfirmationDialog(confirmation(*session_),
                                       {.dialog = QStringLiteral("cleanConfirmation"),
                                        .confirm = QStringLiteral("confirmClean"),
                                        .cancel = QStringLiteral("cancelClean")},
                                       this);
    // The clean hangs on the confirmed signal alone, so cancelling the dialog leaves the session
    // untouched. open() below returns at once, so nothing may rely on the answer after it.
    connect(box, &ConfirmationDialog::confirmed, this, [this] { session_->clean(); });
    confirm_ = box;
    box->open();
}

// Opens the notice when the session's flag is set and no notice is up yet. It is called from the
// constructor and from the signal, hence both tests. The outcome is dereferenced without a check,
// so the session must hold one whenever the flag is set.
void SessionScaffold::showUndoAlert() {
    if (!session_->undoFailedAlert() || undoAlert_) return;
    // What became of each item; "好" is the default, showing the Trash only an offer for what
    // is still there.
    const UndoOutcomeText text = undoOutcomeText(*session_->undoOutcome());
    auto* box = new NoticeDialog(text.title, text.message, QStringLiteral("undoFailedAlert"), this);
    if (text.offerReveal) {
        auto* reveal = box->addActionButton(oLoc(QStringLiteral("在废纸篓中显示")), QStringLiteral("revealInTrash"));
        connect(reveal, &QAbstractButton::clicked, this, [this] { session_->revealUndoFailuresInTrash(); });
    }
    // finished is sent however the dialog closes, by a button or by Escape, so the flag in the
    // session is cleared in each case.
    connect(box, &QDialog::finished, this, [this] { session_->setUndoFailedAlert(false); });
    undoAlert_ = box;
    box->open();
}

// ---- Phases ----

bool SessionScaffold::holdsFocus() const {
    // Walks up from the focused widget, so focus on any descendant of this page counts. When
    // nothing in the application has focus the answer is also true: there is no other widget to
    // take it from.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w == this) return true;
    return !QApplication::focusWidget();
}

// Picks where the focus lands on a new page: the list on the results page, the completion view's
// own choice of button, otherwise the first child that Tab could reach. A page with none of these
// takes the focus itself, so that it does not leave the page.
void SessionScaffold::focusPhase(QWidget* view) {
    if (view == results_ && list_) {
        list_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (auto* completion = qobject_cast<TaskCompletionView*>(view)) {
        completion->focusButton();
        return;
    }
    // The focus chain is a ring through the whole window, so the walk ends when it comes back to
    // view, and widgets outside view are passed over. isVisibleTo asks whether the child would
    // show along with view, which holds even if a parent further up is hidden.
    for (QWidget* w = view->nextInFocusChain(); w && w != view; w = w->nextInFocusChain())
        if (view->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(view)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    view->setFocus(Qt::OtherFocusReason);
}

// Brings the stack in line with the session's phase. The order is fixed: read the focus, get the
// next page, snapshot the old one, swap, place the focus, then let the old page go. It may be
// called again in the same phase, and pages other than the results page are then built anew.
void SessionScaffold::showPhase() {
    const auto& phase = session_->phase();
    QWidget* next = nullptr;
    const bool resultsPhase = phase.kind == Kind::results || phase.kind == Kind::cleaning;
    // The focus follows the page from phase to phase (a view that goes would hand it to whatever
    // follows in the window), and after a clean started here it lands on the completion's buttons.
    const bool focusHere = isVisible() && holdsFocus();
    // Remembered for the finished phase: the focus may have moved by the time the clean ends, but
    // the completion should still take it if the clean began with the focus here. Each new clean
    // overwrites the value.
    if (phase.kind == Kind::cleaning) cleanFromHere_ = focusHere;
    const bool takeFocus = focusHere || (phase.kind == Kind::finished && cleanFromHere_ && isVisible());
    if (resultsPhase) {
        // Going from results to cleaning and back reuses this page, so the list widget is not
        // rebuilt in between.
        if (!results_) results_ = makeResults();
        next = results_;
        // The clean button hides while a clean runs: the focus waits on the list.
        if (phase.kind == Kind::cleaning && cleanButton_ && cleanButton_->hasFocus() && list_)
            list_->setFocus(Qt::OtherFocusReason);
        // These updates come before the early return below, because a change between results and
        // cleaning keeps the same page and would otherwise not show.
        list_->setInteractive(phase.kind != Kind::cleaning);
        refreshResults();
        refreshWarning();
    } else {
        switch (phase.kind) {
        // Without an idle factory a blank page stands in, since the stack needs a widget to show.
        case Kind::idle: next = idle_ ? idle_(this) : new QWidget(this); break;
        case Kind::scanning: next = makeScanning(); break;
        case Kind::empty: next = makeEmpty(); break;
        case Kind::finished: next = makeFinished(); break;
        case Kind::failed: next = makeFailed(QString::fromStdString(phase.message)); break;
        default: next = new QWidget(this); break;
        }
    }
    // Results and cleaning give the same page, so a change between them ends here, with no swap,
    // no fade and no move of focus.
    if (next == current_) return;
    QWidget* old = current_;
    // A change of phase crossfades: the old view leaves as a fading snapshot over the new one.
    // One that was never drawn (a scan started as the page opened) has nothing to fade.
    const int kind = static_cast<int>(phase.kind);
    // Stores the new kind and compares the old one in a single step. A new report in the finished
    // phase swaps the page but leaves the kind as it was, so that swap has no fade.
    const bool phaseChanged = std::exchange(shownKind_, kind) != kind;
    if (phaseChanged && old && currentDrawn_ && isVisible() && old->isVisible() && !OMotion::reduceMotion()) {
        // A fade still running from an earlier change is cut short, so two snapshots do not lie
        // over the new page.
        delete leavingPhase_.data();
        // The snapshot has to be taken now, while the old page is still the current one and has
        // its size and contents.
        leavingPhase_ = new OGhost(old->grab(), old->geometry(), phaseCrossfade, {0, 0}, this);
    }
    // The page holds the focus while the old view hides (which would hand it on as if Tab had
    // been pressed), then the new view's first control takes it.
    if (takeFocus) setFocus(Qt::OtherFocusReason);
    stack_->addWidget(next);
    stack_->setCurrentWidget(next);
    current_ = next;
    if (takeFocus) focusPhase(next);
    // The new page counts as undrawn until eventFilter sees its first paint event. If the phase
    // changes again before that, no snapshot is taken.
    currentDrawn_ = false;
    next->installEventFilter(this);
    // The results page is left to the next block, which removes it when its phases are over.
    // deleteLater is needed because this call can come from a button on the old page, whose click
    // handler is still running.
    if (old && old != results_) {
        stack_->removeWidget(old);
        old->deleteLater();
    }
    // Clearing results_ makes the refresh methods return early, and makes the next results phase
    // build a fresh page.
    if (!resultsPhase && results_) {
        stack_->removeWidget(results_);
        results_->deleteLater();
        results_ = nullptr;
    }
    // The new page was added after the snapshot was made, so the snapshot is lifted above it
    // again.
    if (leavingPhase_) leavingPhase_->raise();
}

OGhost* SessionScaffold::leavingPhase() const { return leavingPhase_; }

// Watches the pages for their first paint. The test against current_ ignores late paints of a page
// on its way out, and passing the event on lets the page draw as usual.
bool SessionScaffold::eventFilter(QObject* watched, QEvent* event) {
    if (watched == current_ && event->type() == QEvent::Paint) currentDrawn_ = true;
    return QWidget::eventFilter(watched, event);
}

QWidget* SessionScaffold::makeScanning() {
    return centred(
        this,
        [this](QVBoxLayout* column, QWidget* page) {
            page->setObjectName(QStringLiteral("scanningView"));
            scanning_ = new ScanningIndicator(page);
            column->addWidget(scanning_);
            auto* cancel = new OButton(oLoc(QStringLiteral("取消")), OSecondaryButtonStyle{}, page);
            cancel->setObjectName(QStringLiteral("cancelScan"));
            connect(cancel, &OButton::clicked, this, [this] { session_->cancel(); });
            column->addWidget(cancel, 0, Qt::AlignHCenter);
            // The shortcut works while the focus is on this page or inside it, so Escape elsewhere
            // in the window does not stop the scan. It depends on showPhase keeping the focus on
            // the page.
            auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), page);
            esc->setContext(Qt::WidgetWithChildrenShortcut);
            connect(esc, &QShortcut::activated, this, [this] { session_->cancel(); });
            // Called once scanning_ is set, so the page opens with the session's present figures
            // instead of waiting for the next progress signal.
            refreshProgress();
        },
        24);
}

QWidget* SessionScaffold::makeEmpty() {
    return centred(
        this,
        [this](QVBoxLayout* column, QWidget* page) {
            page->setObjectName(QStringLiteral("emptyView"));
            auto* state = new OEmptyState(symbol("checkmark.seal.fill", "checkmark.circle.fill"),
                                          oLoc(QStringLiteral("太棒了，这里很干净")),
                                          oLoc(QStringLiteral("没有发现可清理的项目。")), OEmptyState::Kind::success, page);
            state->setMaximumHeight(340);
            column->addWidget(state);
            auto* again = new OButton(oLoc(QStringLiteral("重新扫描")), OSecondaryButtonStyle{}, page);
            again->setObjectName(QStringLiteral("rescan"));
            connect(again, &OButton::clicked, this, [this] { session_->start(); });
            column->addWidget(again, 0, Qt::AlignHCenter);
        },
        16);
}

// One page for two cases. With a permission problem it shows a lock and adds a button for folder
// access before the retry button; any other failure shows the triangle and retry alone. The
// message from the session is shown in both.
QWidget* SessionScaffold::makeFailed(const QString& message) {
    return centred(
        this,
        [this, message](QVBoxLayout* column, QWidget* page) {
            page->setObjectName(QStringLiteral("failedView"));
            const bool permission = session_->permissionIssue();
            auto* state =
                new OEmptyState(permission ? symbol("lock.shield", "lock.shield.fill")
                                           : symbol("exclamationmark.triangle", "exclamationmark.triangle.fill"),
                                permission ? oLoc(QStringLiteral("需要文件夹读取权限")) : oLoc(QStringLiteral("扫描未完成")),
                                message, OEmptyState::Kind::neutral, page);
            state->setObjectName(QStringLiteral("failedState"));
            state->setAccessibleName(permission ? QStringLiteral("lock.shield") : QStringLiteral("exclamationmark.triangle"));
            state->setMaximumHeight(320);
            column->addWidget(state);
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            row->addStretch(1);
            if (permission) {
                auto* open = new OButton(oLoc(QString::fromUtf8(kFullDiskAccess)), OPrimaryButtonStyle{}, page);
                open->setObjectName(QStringLiteral("openFullDiskAccess"));
                // The callback is looked up at the click and not when the page is built, so it can
                // be set later, and an unset one does nothing.
                connect(open, &OButton::clicked, this, [this] {
                    if (openFullDiskAccess_) openFullDiskAccess_();
                });
                row->addWidget(open);
            }
            auto* retry = new OButton(oLoc(QStringLiteral("重试")), OSecondaryButtonStyle{}, page);
            retry->setObjectName(QStringLiteral("retry"));
            connect(retry, &OButton::clicked, this, [this] { session_->start(); });
            row->addWidget(retry);
            row->addStretch(1);
            column->addLayout(row);
        },
        16);
}

// Without a report there is nothing to sum up, so the empty page is shown. If the report comes
// later in the same phase, the reportChanged connection runs showPhase again and this page is
// replaced.
QWidget* SessionScaffold::makeFinished() {
    const auto& report = session_->lastReport();
    if (!report) return makeEmpty();
    auto* view = CompletionView::make(
        *report, session_->intent(), [this] { session_->undo(); }, [this] { session_->reset(); }, this);
    view->setObjectName(QStringLiteral("finishedView"));
    return view;
}

// Builds the page from top to bottom: header, warning banner, list, action bar. It creates widgets
// and leaves the labels blank; showPhase stores the page in results_ and then calls refreshResults
// and refreshWarning to fill them. Those two use the members set here without testing each one, so
// they must all be set before this returns.
QWidget* SessionScaffold::makeResults() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("resultsView"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new SummaryHeader([this] { session_->start(); }, page);
    column->addWidget(header_);

    banner_ = new WarningBanner(page);
    banner_->setObjectName(QStringLiteral("warningBanner"));
    auto* bannerRow = new QHBoxLayout(banner_);
    // The left margin of 46 is the symbol's position (24), its width (14) and a gap of 8, matching
    // what WarningBanner paints.
    bannerRow->setContentsMargins(24 + 14 + 8, 8, 24, 8);
    bannerRow->setSpacing(8);
    bannerText_ = new OLabel(QString(), OFont::caption.font(), OColor::textSecondary, banner_);
    bannerText_->setObjectName(QStringLiteral("warningText"));
    bannerText_->setWordWrap(true);
    bannerText_->setTextFormat(Qt::PlainText);
    bannerRow->addWidget(bannerText_, 1);
    bannerRow->addSpacing(8);
    auto* open = new OButton(oLoc(QString::fromUtf8(kFullDiskAccess)), OSecondaryButtonStyle{.compact = true}, banner_);
    open->setObjectName(QStringLiteral("bannerFullDiskAccess"));
    connect(open, &OButton::clicked, this, [this] {
        if (openFullDiskAccess_) openFullDiskAccess_();
    });
    bannerButton_ = open;
    bannerRow->addWidget(open);
    column->addWidget(banner_);

    list_ = new ResultListView(session_, actions_, page);
    // The list is the one part with a stretch, so it takes the height the header, banner and
    // action bar leave.
    column->addWidget(list_, 1);

    auto* bar = new EdgeBand({.lightOpacity = 0.88, .darkOpacity = 0.82, .hairline = EdgeBand::Edge::top}, page);
    bar->setObjectName(QStringLiteral("actionBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 12, 24, 12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    actionTitle_ = new OLabel(QString(), OFont::headline.font(), OColor::textPrimary, bar);
    actionTitle_->setObjectName(QStringLiteral("actionTitle"));
    actionSubtitle_ = new OLabel(QString(), OFont::caption.font(), OColor::textSecondary, bar);
    actionSubtitle_->setObjectName(QStringLiteral("actionSubtitle"));
    texts->addWidget(actionTitle_);
    texts->addWidget(actionSubtitle_);
    barRow->addLayout(texts);
    barRow->addStretch(1);
    cleanButton_ = new OButton(QString(), OPrimaryButtonStyle{}, bar);
    cleanButton_->setObjectName(QStringLiteral("cleanButton"));
    connect(cleanButton_, &OButton::clicked, this, &SessionScaffold::requestClean);
    barRow->addWidget(cleanButton_);
    // Sits in the same place of the bar as the clean button; refreshResults shows one and hides
    // the other.
    cleaning_ = new QWidget(bar);
    cleaning_->setObjectName(QStringLiteral("cleaningIndicator"));
    auto* cleaningRow = new QHBoxLayout(cleaning_);
    cleaningRow->setContentsMargins(0, 0, 0, 0);
    cleaningRow->setSpacing(8);
    cleaningRow->addWidget(
        new ORingGauge(0, OColor::brandGradientColors(), {.size = 16, .lineWidth = 2.5, .spinning = true}, nullptr, cleaning_));
    cleaningRow->addWidget(new OLabel(oLoc(QStringLiteral("清理中…")), OFont::caption.font(), OColor::textSecondary, cleaning_));
    barRow->addWidget(cleaning_);
    column->addWidget(bar);
    return page;
}

// Copies the session's totals and selection into the header and the action bar. Signals can arrive
// in any phase, so without a results page it returns at once; showPhase calls it again when the
// page is made.
void SessionScaffold::refreshResults() {
    if (!results_) return;
    const auto count = session_->selectedCount();
    const auto size = session_->selectedSize();
    header_->setFigures(session_->totalReclaimable(), size, count, session_->totalItemCount());
    const bool cleaning = session_->phase().kind == Kind::cleaning;
    header_->rescanButton()->setEnabled(!cleaning);
    actionTitle_->setText(oLocF(QStringLiteral("已选 %d 项"), count));
    actionSubtitle_->setText(actionSubtitle(*session_));
    cleanButton_->setText(cleanButtonTitle_ + QStringLiteral(" · ") + QString::fromStdString(formattedBytes(size)));
    // The style is told of the disabled state separately from the widget, so both lines must use
    // the same condition or the button's look and behaviour part ways.
    cleanButton_->setStyle(OPrimaryButtonStyle{.enabled = count > 0});
    cleanButton_->setEnabled(count > 0);
    cleanButton_->setVisible(!cleaning);
    cleaning_->setVisible(cleaning);
}

// Shows the banner when the scan left a warning. The access button follows permissionIssue() by
// itself, but as a child of the banner it stays unseen while the banner is hidden.
void SessionScaffold::refreshWarning() {
    if (!results_) return;
    const auto& warning = session_->scanWarning();
    banner_->setVisible(warning.has_value());
    bannerText_->setText(warning ? QString::fromStdString(*warning) : QString());
    bannerButton_->setVisible(session_->permissionIssue());
}

void SessionScaffold::refreshProgress() {
    if (!scanning_) return;
    // A progress of 0 or below is passed on as "not known", which hides the percentage, so "0%" is
    // not shown for a scan that cannot tell how far it is. A value of 0.4 goes through and reads
    // "40%".
    const double p = session_->progress();
    scanning_->setState(session_->progressBytes(), QString::fromStdString(session_->statusMessage()),
                        p > 0 ? std::optional<double>(p) : std::nullopt);
}

} // namespace ovra
