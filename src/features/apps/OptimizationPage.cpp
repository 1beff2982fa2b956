/*
 * Shows the running apps or the startup items of an OptimizationModel and turns clicks into calls
 * on it. Clicks do not change the lists directly: the model answers with its changed signal, and
 * refresh() brings the header tab, completion panel, cards and warning dialog into line with it.
 * The cards are rebuilt only when a text key made from the list contents differs from the last
 * one, while ticks and the batch button are updated in place each time. Showing the page asks the
 * model for a reload, so the first refresh may run before any list has arrived.
 */
#include "features/apps/OptimizationPage.h"

#include "design/controls/OBadge.h"
#include "design/controls/OButton.h"
#include "design/controls/OCard.h"
#include "design/controls/OCheckbox.h"
#include "design/controls/OHeaderBar.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OSegmented.h"
#include "design/controls/OSwitch.h"
#include "design/locale/Localization.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "features/apps/OptimizationModel.h"
#include "features/apps/ToolWidgets.h"
#include "features/kit/NoticeDialog.h"
#include "features/kit/PageScrollArea.h"
#include "features/kit/ShadowRoom.h"
#include "features/kit/TaskCompletionView.h"
#include "features/model/PageContext.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/monitoring/ProcessSampler.h"
#include "infrastructure/system/OptimizationService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ovra {

using tools::q;

namespace {

// Lays the widgets out left to right. A null entry becomes a stretch that pushes what follows it
// to the right. The row has no parent until the caller places it in a layout.
QWidget* hrow(std::initializer_list<QWidget*> items, int spacing) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    for (auto* item : items) {
        if (item)
            h->addWidget(item, 0, Qt::AlignVCenter);
        else
            h->addStretch(1);
    }
    return w;
}

// An empty alignment lets both widgets fill the column's width, which elided names need because
// their own width hint is ignored. Qt::AlignRight instead keeps each at its own size against the
// right edge.
QWidget* textColumn(QWidget* top, QWidget* bottom, Qt::Alignment align) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    v->addWidget(top, 0, align);
    v->addWidget(bottom, 0, align);
    return w;
}

QWidget* emptyText(const QString& text) {
    auto* l = tools::label(text, OFont::body.font(), OColor::textSecondary);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setContentsMargins(0, 32, 0, 0);
    l->setObjectName(QStringLiteral("emptyText"));
    return l;
}

} // namespace

// The layout, tabs and scroll area must exist before the closing refresh(), which uses them
// without a check. That call is made directly because the model may already hold state that no
// later signal would announce.
OptimizationPage::OptimizationPage(std::shared_ptr<OptimizationModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    setObjectName(QStringLiteral("OptimizationView"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    tabs_ = new OSegmented({q(oLoc("运行中的应用")), q(oLoc("启动项"))}, model_->tab(), {.width = 260});
    tabs_->setObjectName(QStringLiteral("tabSwitch"));
    connect(tabs_, &OSegmented::changed, this, [this](int index) { model_->setTab(index); });
    column_->addWidget(new OHeaderBar(q(oLoc("优化")), q(oLoc("管理启动项与运行中的应用")), tabs_));

    listHolder_ = new QWidget;
    auto* holder = new QVBoxLayout(listHolder_);
    holder->setContentsMargins(24, 24, 24, 24);
    holder->setSpacing(8);
    scroll_ = new PageScrollArea(listHolder_);
    column_->addWidget(scroll_, 1);

    connect(model_.get(), &OptimizationModel::changed, this, &OptimizationPage::refresh);
    refresh();
}

OptimizationPage::~OptimizationPage() {
    // The dialog is a child of the page and is destroyed by the base class, after model_ has gone.
    // A finished signal sent that late would otherwise run a lambda that uses model_.
    if (alert_) alert_->disconnect(this);
}

NoticeDialog* OptimizationPage::warningAlert() const { return alert_.data(); }

// Runs on each show, so returning to the page reads the lists again.
void OptimizationPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_->reload();
}

// Safe to repeat for the same state: each part compares what is shown with what the model holds,
// and the panel and dialog are created only when absent.
void OptimizationPage::refresh() {
    const auto& m = *model_;
    tabs_->setSelected(m.tab());
    // The figures belong to the running apps tab. On the startup tab the panel is removed even
    // while the model still holds them, and it is built anew if they are there on return.
    const bool panel = m.tab() == 0 && m.quitFreed().has_value();
    if (panel && !completion_) {
        // Copied once when the panel is built; later refreshes leave an open panel's figures as
        // they are.
        const std::int64_t freed = *m.quitFreed();
        completion_ = new TaskCompletionView(
            freed, [](std::int64_t v) { return q(oLocF("已释放 %@", formattedMemory(v))); },
            q(oLocF("已退出 %d 个应用", m.quitCount())), std::nullopt,
            TaskCompletionView::Button{q(oLoc("完成")), [this] { model_->finishCompletion(); }});
        completion_->setObjectName(QStringLiteral("quitCompletion"));
        column_->addWidget(completion_, 1);
    } else if (!panel && completion_) {
        // Deletion waits for the event loop, so the panel is hidden at once. Clearing the pointer
        // below lets the next batch quit build a new one.
        completion_->hide();
        completion_->deleteLater(); // its done button may be the sender
        completion_ = nullptr;
    }
    scroll_->setHidden(panel);
    if (completion_) completion_->show();

    // The cards are built again when the lists change; selection changes update them in place.
    QString key = QString::number(m.tab()) + (m.loadedOnce() ? QStringLiteral("L") : QString());
    // With the first load done, an app with pid 42, name "Foo" and 1000 bytes gives
    // "0L|42:Foo=1000". The "L" matters for empty lists: going from "0" to "0L" replaces the blank
    // area with the empty text.
    if (m.tab() == 0) {
        for (const auto& app : m.runningApps()) {
            key += QStringLiteral("|%1:%2").arg(app.pid).arg(q(app.name));
            if (const auto it = m.memByPID().find(app.pid); it != m.memByPID().end())
                key += QStringLiteral("=%1").arg(it->second);
        }
    } else {
        for (const auto& a : m.agents()) key += QStringLiteral("|%1:%2").arg(q(a.id)).arg(a.isEnabled);
    }
    // The stored key starts out empty and a built key has at least the tab number, so the first
    // refresh always builds the list.
    if (key != listKey_) {
        listKey_ = key;
        rebuildList();
    }
    // Needed after a rebuild too, since the batch button is created without text and gets its text
    // and visibility here.
    refreshSelection();

    // One dialog at a time: alert_ is a QPointer and turns null by itself when the dialog is
    // deleted.
    if (m.toggleWarning() && !alert_) {
        auto* box = new NoticeDialog(q(oLoc("启动项状态")), q(oLoc(*m.toggleWarning())), QStringLiteral("startupAlert"), this);
        // Clearing the warning in the model when the dialog finishes keeps the next refresh from
        // opening it again.
        connect(box, &QDialog::finished, this, [this] { model_->dismissWarning(); });
        alert_ = box;
        box->open();
    } else if (m.toggleWarning() && alert_ && alert_->text() != q(oLoc(*m.toggleWarning()))) {
        alert_->setText(q(oLoc(*m.toggleWarning()))); // a later warning replaces the one shown
    }
}

// Throws away the cards of either tab and builds those of the current one. The scroll position is
// read before the teardown and put back at the end, so that a reload does not send the reader to
// the top.
void OptimizationPage::rebuildList() {
    const int scrolled = scroll_->verticalScrollBar()->value();
    auto* layout = static_cast<QVBoxLayout*>(listHolder_->layout());
    while (auto* item = layout->takeAt(0)) {
        if (auto* w = item->widget()) {
            // Detaching takes the old cards out of listHolder_ at once, though they live until the
            // event loop deletes them. Without it, the refreshSelection() that follows would still
            // find their checkboxes and buttons by name.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater(); // a button in it may be the sender
        }
        // takeAt() hands over the layout item, and deleting it does not delete its widget. The
        // trailing stretch is an item without a widget.
        delete item;
    }
    // The cards reach the section's edges: it keeps room for their shadows within the page's margins.
    addWithShadowRoom(*layout, model_->tab() == 0 ? runningSection() : startupSection(), kCardShadowRoom);
    layout->addStretch(1);
    scroll_->verticalScrollBar()->setValue(scrolled);
}

QWidget* OptimizationPage::runningSection() {
    const auto& m = *model_;
    if (m.runningApps().empty()) {
        // Nothing is said before the first list has arrived.
        return m.loadedOnce() ? emptyText(q(oLoc("没有正在运行的前台应用。"))) : new QWidget;
    }
    auto* section = new QWidget;
    auto* v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    // The target state is worked out at the click, from the model's selection at that moment and
    // not from the time the box was built.
    auto* selectAll = new OCheckbox(m.allRunningSelected(), OColor::brandGradientColors(),
                                    [this] { model_->toggleAllRunning(!model_->allRunningSelected()); });
    selectAll->setObjectName(QStringLiteral("selectAll"));
    // Left without text here; refreshSelection() fills in the selected memory and hides the button
    // while nothing is selected.
    auto* batch = new OButton(QString(), OPrimaryButtonStyle{.enabled = true, .large = false, .compact = true});
    batch->setObjectName(QStringLiteral("batchQuitButton"));
    connect(batch, &QAbstractButton::clicked, this, [this] { model_->batchQuit(); });
    auto* bar =
        hrow({selectAll, tools::label(q(oLoc("全选")), OFont::captionEmphasis.font(), OColor::textSecondary), nullptr, batch}, 8);
    bar->layout()->setContentsMargins(4, 0, 4, 0);
    // Holds the bar's height when the batch button is hidden, so the cards below do not shift as
    // the first app is ticked.
    bar->setMinimumHeight(28);
    v->addWidget(bar);

    for (const auto& app : m.runningApps()) {
        // The pid is captured by value: a reload may replace the model's list while this card
        // still exists.
        auto* check = new OCheckbox(m.selection().count(app.pid) != 0, OColor::brandGradientColors(),
                                    [this, pid = app.pid] { model_->toggleSelect(pid); });
        check->setObjectName(QStringLiteral("appCheckbox"));
        // refreshSelection() reads this property to match the box with the model's selection.
        check->setProperty("pid", app.pid);
        QWidget* icon = app.iconPath ? new tools::AppIconView(*app.iconPath, 30) : nullptr;
        auto* name = tools::elidedLabel(q(app.name), OFont::bodyEmphasis.font(), OColor::textPrimary);
        auto* id = tools::elidedLabel(q(app.bundleID), OFont::caption.font(), OColor::textSecondary);
        auto* texts = textColumn(name, id, Qt::Alignment());
        texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        QWidget* memory = nullptr;
        // An app without a memory figure gets no memory column. When a figure arrives the key
        // changes and the card is built again with one.
        if (const auto it = m.memByPID().find(app.pid); it != m.memByPID().end()) {
            memory = textColumn(tools::label(q(formattedMemory(it->second)), OFont::mono.font(), OColor::textPrimary),
                                tools::label(q(oLoc("内存")), OFont::nano.font(), OColor::textTertiary), Qt::AlignRight);
            memory->setObjectName(QStringLiteral("appMemory"));
        }
        auto* quit = new OButton(q(oLoc("退出")), OSecondaryButtonStyle{.compact = true});
        quit->setObjectName(QStringLiteral("quitButton"));
        quit->setProperty("pid", app.pid);
        // Holds its own copy of the app, so the request names the one this card shows even if the
        // list has changed since.
        connect(quit, &QAbstractButton::clicked, this, [this, app] { model_->quit(app); });
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(check, 0, Qt::AlignVCenter);
        if (icon) h->addWidget(icon, 0, Qt::AlignVCenter);
        h->addWidget(texts, 1, Qt::AlignVCenter);
        if (memory) h->addWidget(memory, 0, Qt::AlignVCenter);
        h->addWidget(quit, 0, Qt::AlignVCenter);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred); // the card's full width
        auto* card = new OCard({.padding = 12, .elevated = true}, row);
        card->setObjectName(QStringLiteral("appCard"));
        v->addWidget(card);
    }
    return section;
}

QWidget* OptimizationPage::startupSection() {
    const auto& m = *model_;
    if (m.agents().empty()) return m.loadedOnce() ? emptyText(q(oLoc("未发现启动项。"))) : new QWidget;
    auto* section = new QWidget;
    auto* v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    for (const auto& item : m.agents()) {
        // Being disabled is tested first here, but being a system item comes first for the status
        // text. A disabled system item therefore has a grey tile and still reads as system level.
        const ODynColors colors = !item.isEnabled ? ODynColors{OColor::textTertiary, OColor::textTertiary}
                                  : item.isSystem ? ODynColors{OColor::warning, OColor::accentPink}
                                                  : OColor::brandGradientColors();
        auto* tile = new OIconTile("bolt.fill", colors, {.size = 30, .flat = false});
        const QString status = item.isSystem    ? q(oLoc("系统级"))
                               : item.isEnabled ? q(oLoc("用户级 · 已启用"))
                                                : q(oLoc("用户级 · 已停用"));
        auto* texts = textColumn(tools::elidedLabel(q(item.label), OFont::bodyEmphasis.font(), OColor::textPrimary),
                                 tools::label(status, OFont::caption.font(), OColor::textSecondary), Qt::Alignment());
        texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(tile, 0, Qt::AlignVCenter);
        h->addWidget(texts, 1, Qt::AlignVCenter);
        // System items get a badge and a reveal button in place of a switch, so this page offers
        // no way to turn them on or off.
        if (item.isSystem) {
            auto* badge = new OBadge(q(oLoc("需管理员")), OColor::warning);
            auto* reveal = new OButton(q(oLoc("显示")), OSecondaryButtonStyle{.compact = true});
            reveal->setObjectName(QStringLiteral("revealButton"));
            connect(reveal, &QAbstractButton::clicked, this, [this, item] { model_->reveal(item); });
            h->addWidget(badge, 0, Qt::AlignVCenter);
            h->addWidget(reveal, 0, Qt::AlignVCenter);
        } else {
            // A change that does not take effect leaves the key as it was and no card is rebuilt,
            // so the switch must not move on the click alone. Once the model lists the new state,
            // "|id:1" becomes "|id:0" and a new card shows it.
            auto* toggle = new OSwitch({.look = OSwitch::Look::gradient, .followsClick = false});
            toggle->setChecked(item.isEnabled);
            toggle->setObjectName(QStringLiteral("agentSwitch"));
            toggle->setAccessibleName(q(item.label));
            connect(toggle, &QAbstractButton::clicked, this, [this, item] { model_->setEnabled(item, !item.isEnabled); });
            h->addWidget(toggle, 0, Qt::AlignVCenter);
        }
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred); // the card's full width
        auto* card = new OCard({.padding = 12, .elevated = true}, row);
        takeShadowRoomFromParent(*row, kTileShadowRoom); // the tile sits at the row's edge
        card->setObjectName(QStringLiteral("agentCard"));
        card->setProperty("label", q(item.label));
        v->addWidget(card);
    }
    return section;
}

// Works on whatever list is built: on the startup tab or with no apps the lookups come back empty
// and nothing happens.
void OptimizationPage::refreshSelection() {
    const auto& m = *model_;
    for (auto* check : find<OCheckbox>(QStringLiteral("appCheckbox")))
        check->setOn(m.selection().count(check->property("pid").toInt()) != 0);
    for (auto* all : find<OCheckbox>(QStringLiteral("selectAll"))) all->setOn(m.allRunningSelected());
    for (auto* batch : find<QAbstractButton>(QStringLiteral("batchQuitButton"))) {
        batch->setHidden(m.selection().empty());
        batch->setText(q(oLocF("退出所选 · %@", formattedMemory(m.selectedMemory()))));
        // The new text may need a different width, so the layout is told to ask for the size
        // again.
        batch->updateGeometry();
    }
}

// Returns null when the context has no environment, which the caller has to expect. The page ends
// up as the only owner of the model, so both go together.
QWidget* makeOptimizationPage(const PageContext& context) {
    if (!context.env) return nullptr;
    auto model = std::make_shared<OptimizationModel>(context.env->optimization(), context.env->processes());
    return new OptimizationPage(std::move(model));
}

} // namespace ovra
