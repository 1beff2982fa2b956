/*
 * Builds the maintenance page once in the constructor and afterwards only adjusts it to the view
 * model's state. Clicks go to the view model, which emits changed(), and refresh() then reads the
 * whole state again and sets the header, the banner, the cards, the completion panel and the
 * dialogs from it. The widgets keep no task state of their own, so refresh() can run at any moment
 * and as often as needed. A dialog's closing is reported back to the view model, which clears the
 * matching state and so prevents the next refresh from opening it again.
 */
#include "features/system/MaintenancePage.h"

#include "design/controls/OButton.h"
#include "design/controls/OCard.h"
#include "design/controls/OHeaderBar.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OLabel.h"
#include "design/controls/OSpinner.h"
#include "design/controls/OSurface.h"
#include "design/locale/Localization.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/kit/ConfirmationDialog.h"
#include "features/kit/NoticeDialog.h"
#include "features/kit/PageScrollArea.h"
#include "features/kit/ShadowRoom.h"
#include "features/kit/SymbolView.h"
#include "features/kit/TaskCompletionView.h"
#include "features/system/MaintenanceViewModel.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ovra {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A label wrapped to at most `maxLines` lines: its height follows the lines its text takes at its
// width, and what does not fit is cut off, never drawn over what follows.
class WrapLabel : public OLabel {
public:
    // The horizontal policy is Ignored so that a long text cannot force the card wider; the layout
    // hands out the width and fit() derives the height from it.
    WrapLabel(const QString& s, const QFont& font, ODynColor color, int maxLines) : OLabel(s, font, color), maxLines_(maxLines) {
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        fit();
    }
    void setWrapped(const QString& s) {
        setText(s);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        OLabel::resizeEvent(event);
        // The number of lines depends on the width, so each resize measures again.
        fit();
    }

private:
    // Rounds the measured height up to whole lines and limits it to maxLines_. With a line spacing
    // of 16 and a text that needs 48, (48 + 15) / 16 gives 3 lines; a limit of 2 cuts that to 2,
    // and the height becomes 2 * 16 + 1 = 33. The lower bound of 1 keeps one line's height even
    // for an empty text.
    void fit() {
        const QFontMetrics m(font());
        // Before the layout has given a real width the label may be very narrow; the floor of 40
        // keeps the text from being measured as one word per line.
        const int w = std::max(width(), 40);
        const int needed = m.boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, text()).height();
        const int lines = std::clamp((needed + m.lineSpacing() - 1) / m.lineSpacing(), 1, maxLines_);
        const int h = lines * m.lineSpacing() + 1;
        // setFixedHeight() can cause another resizeEvent() and so another fit(). At an unchanged
        // width that call computes the same height and stops here, which ends the recursion.
        if (height() != h || minimumHeight() != h) setFixedHeight(h);
    }
    int maxLines_;
};

// The label is returned without a parent; the layout it is added to gives it one, and with it an
// owner.
OLabel* text(const QString& s, const QFont& font, ODynColor color) {
    auto* l = new OLabel(s, font, color);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QWidget* sectionLabel(const QString& s) {
    const OTextStyle style = oSectionLabel();
    auto* l = new OLabel(style.apply(s), style.resolved(), OColor::textTertiary);
    l->setContentsMargins(0, 8, 0, 0);
    return l;
}

} // namespace

// One task card: its button or spinner and its result line.
struct MaintenancePage::Card {
    // Compared with the view model's running() to choose between spinner and button. It is also
    // the button's object name and the key of the page's lookup methods.
    std::string runKey;
    // The task's raw value without the run key's prefix, as the result maps are keyed: the run key
    // "u-flushDNS" goes with the result key "flushDNS".
    std::string resultKey;
    // Selects the result map to read and what enables the button: the helper's status for a root
    // card, the presence of a tool for the others.
    bool root = false;
    // Set for user-level cards and left empty for root cards, so it must be checked before it is
    // dereferenced.
    std::optional<UserMaintenanceTask> userTask;
    // The widgets belong to the Qt parent tree of the page; the card only points at them.
    OButton* button = nullptr;
    OSpinner* spinner = nullptr;
    QWidget* resultRow = nullptr;
    SymbolView* resultSymbol = nullptr;
    WrapLabel* resultText = nullptr;
};

MaintenancePage::MaintenancePage(MaintenanceServices services, QWidget* parent)
    : QWidget(parent), vm_(std::make_shared<MaintenanceViewModel>(std::move(services))) {
    setObjectName(QStringLiteral("MaintenanceView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new OHeaderBar(q(oLoc("维护")), q(oLoc("让电脑保持顺畅"))));

    // Index 0 is the scrolling task list. The completion panel is added behind it when a series
    // ends and removed again when it is dismissed.
    body_ = new QStackedWidget;
    column->addWidget(body_, 1);

    auto* list = new QWidget;
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(24, 24, 24, 28); // the last card's shadow falls into the bottom margin
    stack->setSpacing(12);

    // The user-level group header with its run-all control.
    auto* groupHeader = new QHBoxLayout;
    groupHeader->setContentsMargins(0, 0, 0, 0);
    groupHeader->addWidget(sectionLabel(q(oLoc("立即可用 · 无需管理员"))), 0, Qt::AlignVCenter);
    groupHeader->addStretch(1);
    auto* runAll = new OButton(q(oLoc("全部执行")), OSecondaryButtonStyle{.compact = true});
    runAll->setObjectName(QStringLiteral("runAllButton"));
    connect(runAll, &QAbstractButton::clicked, this, [this] { vm_->runAllUser(); });
    runAll_ = runAll;
    // Sits in the same row as the button; refresh() hides one of the two, so they appear to take
    // turns in one place.
    runAllSpinner_ = new OSpinner({.size = 16, .lineWidth = 2.5});
    groupHeader->addWidget(runAll_, 0, Qt::AlignVCenter);
    groupHeader->addWidget(runAllSpinner_, 0, Qt::AlignVCenter);
    stack->addLayout(groupHeader);

    // Builds the widgets of one card, appends it to the list and moves the card into cards_. The
    // returned pointer stays valid while more cards are added, because a growing vector moves the
    // unique_ptrs and not the cards they own. The keys must be filled in before the call, since
    // the button takes its object name from runKey.
    auto addCard = [&](std::unique_ptr<Card> card, const std::string& symbol, const ODynColors& colors, const QString& title,
                       const QString& detail) {
        auto* content = new QWidget;
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred); // the card's full width
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new OIconTile(symbol, colors, {.size = 34, .flat = false}), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        const OTextStyle headline = oHeadline();
        texts->addWidget(text(headline.apply(title), headline.resolved(), OColor::textPrimary));
        texts->addWidget(new WrapLabel(detail, OFont::caption.font(), OColor::textSecondary, 2));
        row->addLayout(texts, 1);
        card->button = new OButton(q(oLoc("执行")), OSecondaryButtonStyle{.compact = true});
        card->button->setObjectName(q(card->runKey));
        card->spinner = new OSpinner({.size = 16, .lineWidth = 2.5});
        row->addWidget(card->spinner, 0, Qt::AlignVCenter);
        row->addWidget(card->button, 0, Qt::AlignVCenter);
        v->addLayout(row);
        // The result line is a widget of its own rather than a bare layout, so that refresh() can
        // hide it as a whole and the card shrinks.
        card->resultRow = new QWidget;
        auto* result = new QHBoxLayout(card->resultRow);
        result->setContentsMargins(0, 0, 0, 0);
        result->setSpacing(4);
        card->resultSymbol = new SymbolView("checkmark.circle.fill", 13, OColor::success);
        card->resultText = new WrapLabel(QString(), OFont::caption.font(), OColor::textSecondary, 2);
        result->addWidget(card->resultSymbol, 0, Qt::AlignTop);
        result->addWidget(card->resultText, 1);
        v->addWidget(card->resultRow);
        stack->addWidget(new OCard({.padding = 16, .elevated = true}, content));
        takeShadowRoomFromParent(*content, kTileShadowRoom); // the tile sits at the content's edge
        cards_.push_back(std::move(card));
        return cards_.back().get();
    };

    // The cards appear in the order of allCases(), the same order in which a run-all series works
    // through the tasks.
    for (const auto task : UserMaintenanceTasks::allCases()) {
        auto card = std::make_unique<Card>();
        card->runKey = MaintenanceViewModel::userRunKey(task);
        card->resultKey = std::string(UserMaintenanceTasks::rawValue(task));
        card->userTask = task;
        Card* c = addCard(std::move(card), std::string(UserMaintenanceTasks::systemImage(task)), OColor::brandGradientColors(),
                          q(oLoc(UserMaintenanceTasks::title(task))), q(oLoc(UserMaintenanceTasks::detail(task))));
        // The task is captured by value, since the loop variable is gone by the time of a click.
        connect(c->button, &QAbstractButton::clicked, this, [this, task] { vm_->runUser(task); });
    }

    stack->addWidget(sectionLabel(q(oLoc("需要管理员权限"))));

    // The helper banner's tinted rounded background.
    banner_ = new OSurface({.radius = 12, .fill = OColor::warning.opacity(0.12), .stroke = std::nullopt, .inset = 0});
    banner_->setObjectName(QStringLiteral("helperBanner"));
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(12, 12, 12, 12);
    bannerRow->setSpacing(12);
    bannerRow->addWidget(new SymbolView("lock.shield.fill", 16, OColor::warning), 0, Qt::AlignVCenter);
    bannerText_ = text(QString(), OFont::caption.font(), OColor::textSecondary);
    bannerText_->setWordWrap(true);
    bannerRow->addWidget(bannerText_, 1, Qt::AlignVCenter);
    // Created without a text: refresh() sets it according to the helper's status.
    auto* bannerButton = new OButton(QString(), OPrimaryButtonStyle{.enabled = true, .large = false, .compact = true});
    bannerButton->setObjectName(QStringLiteral("helperBannerButton"));
    // One button serves two steps. The status is read at the time of the click, so the action
    // follows the current state: a helper waiting for approval leads to the system's settings, any
    // other status to an installation.
    connect(bannerButton, &QAbstractButton::clicked, this, [this] {
        if (vm_->status() == HelperProxy::Status::requiresApproval)
            vm_->openApproval();
        else
            vm_->installHelper();
    });
    bannerButton_ = bannerButton;
    bannerRow->addWidget(bannerButton_, 0, Qt::AlignVCenter);
    stack->addWidget(banner_);

    // Root cards differ from the user cards in leaving userTask empty and setting root, which ties
    // their buttons to an installed helper.
    for (const auto task : MaintenanceTask::allCases()) {
        auto card = std::make_unique<Card>();
        card->runKey = MaintenanceViewModel::rootRunKey(task);
        card->resultKey = std::string(task.rawValue());
        card->root = true;
        Card* c = addCard(std::move(card), std::string(task.systemImage()), {OColor::warning, OColor::accentPink},
                          q(oLoc(task.title())), q(oLoc(task.detail())));
        // runRoot() may only record the task as waiting for confirmation; the dialog then comes
        // from refreshDialogs().
        connect(c->button, &QAbstractButton::clicked, this, [this, task] { vm_->runRoot(task); });
    }
    // Takes up the spare height, so the cards stay together at the top of a tall window.
    stack->addStretch(1);

    // Must be the first widget added to body_, because refresh() returns to the list by index 0.
    body_->addWidget(new PageScrollArea(list));
    // Connected after all widgets exist, since refresh() dereferences them without checks. The
    // direct call below sets the first state, as no changed() has arrived yet.
    connect(vm_.get(), &MaintenanceViewModel::changed, this, &MaintenancePage::refresh);
    refresh();
}

// vm_ is destroyed with the members, before the QWidget base deletes the child dialogs, and the
// dialogs' handlers use vm_.
MaintenancePage::~MaintenancePage() {
    // Dialogs are children of the page; their finished() handlers must not reach a page half gone.
    if (confirm_) confirm_->disconnect(this);
    if (alert_) alert_->disconnect(this);
}

ConfirmationDialog* MaintenancePage::confirmDialog() const { return confirm_.data(); }
NoticeDialog* MaintenancePage::errorAlert() const { return alert_.data(); }

void MaintenancePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asks again on each show, so an approval given outside the page is noticed when the user
    // comes back. The answer arrives later through changed().
    vm_->appear();
}

// Returns null for a key that no card has.
QAbstractButton* MaintenancePage::runButton(const std::string& runKey) const {
    for (const auto& c : cards_)
        if (c->runKey == runKey) return c->button;
    return nullptr;
}

// isHidden() reflects the widget's own hidden flag, so the answer also holds while the page itself
// is not on screen, where isVisible() would be false.
bool MaintenancePage::showsSpinner(const std::string& runKey) const {
    for (const auto& c : cards_)
        if (c->runKey == runKey) return !c->spinner->isHidden();
    return false;
}

QString MaintenancePage::resultText(const std::string& runKey) const {
    for (const auto& c : cards_)
        if (c->runKey == runKey) return c->resultRow->isHidden() ? QString() : c->resultText->text();
    return {};
}

bool MaintenancePage::runAllSpinning() const { return !runAllSpinner_->isHidden(); }
bool MaintenancePage::bannerShown() const { return !banner_->isHidden(); }
QString MaintenancePage::bannerText() const { return bannerText_->text(); }

// Brings every widget in line with the view model. It depends only on the current state and not on
// what changed, so repeated calls are harmless.
void MaintenancePage::refresh() {
    using S = HelperProxy::Status;
    const auto& vm = *vm_;
    runAll_->setHidden(vm.batchRunning());
    runAllSpinner_->setHidden(!vm.batchRunning());

    const S status = vm.status();
    banner_->setHidden(status == S::installed);
    switch (status) {
    case S::notInstalled:
        bannerText_->setText(q(oLoc("以下任务需 root 权限，安装一次性后台助手即可执行。")));
        bannerButton_->setText(q(oLoc("安装助手")));
        break;
    case S::requiresApproval:
        bannerText_->setText(q(oLoc("助手已注册，启用其系统服务后即可执行以下任务。")));
        bannerButton_->setText(q(oLoc("去启用系统服务")));
        break;
    case S::unavailable:
        bannerText_->setText(q(oLoc("此系统没有可用来安装助手的服务管理，无法执行以下任务。")));
        bannerButton_->setText(q(oLoc("安装助手")));
        break;
    case S::installed: break;
    }
    // Blocks a second click while an installation is under way.
    bannerButton_->setEnabled(!vm.installing());
    // The text may have changed above, and with it the width the button needs.
    bannerButton_->updateGeometry();

    for (const auto& c : cards_) {
        // running() is an optional: when it is empty it equals no key and no card spins. A run-all
        // series does not set it, so it turns the header's spinner and not those of the cards.
        const bool spinning = vm.running() == c->runKey;
        c->spinner->setHidden(!spinning);
        c->button->setHidden(spinning);
        const auto& results = c->root ? vm.rootResults() : vm.userResults();
        const auto it = results.find(c->resultKey);
        // Root cards count as available here; what limits them is the helper's status in the next
        // line.
        const bool available = c->root || !c->userTask || vm.isAvailable(*c->userTask);
        const bool enabled = c->root ? status == S::installed : available;
        c->button->setEnabled(enabled);
        // A disabled button reads as such: dimmed.
        if (!enabled && !c->button->graphicsEffect()) {
            // The effect is made only if the button has none, otherwise each refresh would replace
            // it. setGraphicsEffect() takes ownership.
            auto* dim = new QGraphicsOpacityEffect(c->button);
            dim->setOpacity(0.45);
            c->button->setGraphicsEffect(dim);
        } else if (enabled && c->button->graphicsEffect()) {
            // Passing null also deletes the effect that was installed.
            c->button->setGraphicsEffect(nullptr);
        }
        // A stored result takes precedence over the note about a missing tool, and a card with
        // neither has no result line.
        if (it != results.end()) {
            const bool ok = it->second.hasValue();
            c->resultSymbol->set(ok ? "checkmark.circle.fill" : "exclamationmark.triangle.fill",
                                 ok ? OColor::success : OColor::warning);
            c->resultText->setWrapped(q(ok ? oLoc("完成") : oLoc(it->second.error().localizedDescription)));
            c->resultRow->show();
        } else if (!available) {
            // A job this desktop has no tool for says so instead of offering a run.
            c->resultSymbol->set("info.circle.fill", OColor::textTertiary);
            c->resultText->setWrapped(q(oLoc("此系统上没有对应的工具")));
            c->resultRow->show();
        } else {
            c->resultRow->hide();
        }
    }

    if (const auto done = vm.maintDone()) {
        // Later refreshes find the panel already there and keep it, so it shows the count it was
        // created with.
        if (!completion_) {
            completion_ = new TaskCompletionView(
                *done, [](std::int64_t v) { return q(oLocF("完成 %d 项维护", v)); }, q(oLoc("免管理员维护任务已全部执行。")),
                std::nullopt, TaskCompletionView::Button{q(oLoc("完成")), [this] { vm_->finishCompletion(); }});
            completion_->setObjectName(QStringLiteral("maintenanceCompletion"));
            body_->addWidget(completion_);
        }
        body_->setCurrentWidget(completion_);
    } else {
        body_->setCurrentIndex(0);
        if (completion_) {
            // Leaves the stack at once although the deletion is deferred, and the pointer is
            // cleared by hand, so the next series starts with a new panel.
            body_->removeWidget(completion_);
            completion_->hide();
            completion_->deleteLater(); // its done button may be the sender
            completion_ = nullptr;
        }
    }
    refreshDialogs();
}

// Opens a dialog when its state is set and none exists yet, and closes the confirmation when its
// task is cleared. Closing a dialog calls the view model, which can lead back here through
// changed().
void MaintenancePage::refreshDialogs() {
    const auto& vm = *vm_;
    if (vm.confirmTask() && !confirm_) {
        // Copied, because the handler runs later and performRoot() clears the view model's waiting
        // task first.
        const MaintenanceTask task = *vm.confirmTask();
        const auto message = task.confirmationMessage();
        auto* box = new ConfirmationDialog(
            {.title = q(oLoc(task.title())), .button = q(oLoc("确认执行")), .message = message ? q(oLoc(*message)) : QString()},
            {.dialog = QStringLiteral("maintenanceConfirm")}, this);
        connect(box, &ConfirmationDialog::confirmed, this, [this, task] { vm_->performRoot(task); });
        // Closing in any way clears the waiting task (after a confirm it is already clear).
        connect(box, &QDialog::finished, this, [this] { vm_->cancelConfirmation(); });
        // Stored before open(), so that a refresh during opening finds the dialog and does not
        // make a second one. open() returns at once; the answer comes through the signals.
        confirm_ = box;
        box->open();
    } else if (!vm.confirmTask() && confirm_) {
        // Emits finished() and so calls cancelConfirmation(), which returns immediately because
        // the task is already clear; that ends the round trip.
        confirm_->close();
    }
    // The alert needs no closing branch: the error is cleared by the alert's own finished()
    // handler.
    if (vm.installError() && !alert_) {
        auto* box = new NoticeDialog(q(oLoc("安装助手失败")), q(*vm.installError()), QStringLiteral("maintenanceAlert"), this);
        connect(box, &QDialog::finished, this, [this] { vm_->dismissInstallError(); });
        alert_ = box;
        box->open();
    }
}

} // namespace ovra
