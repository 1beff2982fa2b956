/*
 * Builds the uninstaller's widgets, turns input into model calls and redraws from the model's
 * signals; it holds no app or check state of its own. A clicked app row selects in the model,
 * whose signals rebuild the detail page, fill its target rows and update checks, summary and
 * action bar. The refresh functions read the model afresh each time, so they can run in any state,
 * and those for the detail side do nothing when their widgets are not on show. The detail pointers
 * are valid for the page now shown: refreshDetail clears them before it builds the next one.
 * Removal passes through requestUninstall, which opens the confirmation before the model is told
 * to act.
 */
#include "features/apps/UninstallerPage.h"

#include "design/charts/ODiskBar.h"
#include "design/controls/OButton.h"
#include "design/controls/OCheckbox.h"
#include "design/controls/OEmptyState.h"
#include "design/controls/OFocusRing.h"
#include "design/controls/OHeaderBar.h"
#include "design/controls/OLabel.h"
#include "design/controls/OSpinner.h"
#include "design/locale/Localization.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "features/apps/UninstallerModel.h"
#include "features/apps/UninstallerRows.h"
#include "features/kit/AppIcons.h"
#include "features/kit/ConfirmationDialog.h"
#include "features/kit/EdgeBand.h"
#include "features/kit/PageScrollArea.h"
#include "features/kit/TaskCompletionView.h"
#include "features/model/PageContext.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ovra {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The search field: a magnifier and a plain text field in a capsule.
class SearchCapsule : public QWidget {
public:
    explicit SearchCapsule(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        // The left margin is 32: the magnifier is painted at x 12 and is 12 wide, and 8 more keep
        // the text off it. Moving the symbol in paintEvent means changing this sum as well.
        row->setContentsMargins(12 + 12 + 8, 7, 12, 7);
        row->setSpacing(8);
        field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("searchField"));
        field->setFrame(false);
        field->setFont(OFont::body.font());
        field->setPlaceholderText(oLoc(QStringLiteral("搜索应用")));
        // The clear button is drawn here: the style's own would look its icon up in the icon
        // theme's files on the GUI thread.
        clear = field->addAction(clearIcon(), QLineEdit::TrailingPosition);
        clear->setObjectName(QStringLiteral("clearSearch"));
        clear->setVisible(false);
        connect(clear, &QAction::triggered, field, &QLineEdit::clear);
        // Follows the text however it changes, so the button also appears when the page sets the
        // field from the model's query.
        connect(field, &QLineEdit::textChanged, clear, [this](const QString& text) { clear->setVisible(!text.isEmpty()); });
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
        row->addWidget(field);
        // The capsule draws the field's focus ring round itself.
        field->installEventFilter(this);
    }
    QLineEdit* field;
    QAction* clear;

private:
    // Draws the icon at 16 and at 32 pixels, so that it stays sharp on a screen with a device
    // pixel ratio of 2.
    static QIcon clearIcon() {
        QIcon icon;
        for (const int scale : {1, 2}) {
            QPixmap px(16 * scale, 16 * scale);
            // Set before the painter opens: the 32 pixel pixmap then measures 16 by 16 in painter
            // units, so the same rectangle below fits both sizes.
            px.setDevicePixelRatio(scale);
            // A new pixmap's pixels are undefined until filled.
            px.fill(Qt::transparent);
            QPainter p(&px);
            p.setRenderHint(QPainter::Antialiasing);
            OSymbol::draw(p, QRectF(1, 1, 14, 14), "xmark.circle.fill", QColor(128, 128, 140));
            // Ended before the icon takes its copy, so that the pixmap is not shared while a
            // painter is still active on it.
            p.end();
            icon.addPixmap(px);
        }
        return icon;
    }

protected:
    // Only asks for a repaint of the capsule, as the ring lies outside the field's own area. The
    // event is passed on, so the field still handles its focus as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = OAppearance::isDark(this);
        // Inset by half a unit: the outline is 1 wide and centred on the path, so it falls wholly
        // inside the widget instead of being cut at the edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        QColor fill = OColor::surfaceAlt.resolve(dark);
        fill.setAlphaF(0.7);
        p.fillPath(capsule, fill);
        QColor line = OColor::border.resolve(dark);
        line.setAlphaF(0.6);
        p.setPen(QPen(line, 1));
        p.drawPath(capsule);
        OSymbol::draw(p, QRectF(12, r.center().y() - 6, 12, 12), "magnifyingglass", OColor::textTertiary.resolve(dark));
        // The field's own colours follow the appearance.
        QPalette pal = field->palette();
        pal.setColor(QPalette::Text, OColor::textPrimary.resolve(dark));
        QColor placeholder = OColor::textTertiary.resolve(dark);
        pal.setColor(QPalette::PlaceholderText, placeholder);
        // A changed palette makes the field repaint, from inside this paint. The comparison limits
        // that to the times a colour really differs, such as after a switch between light and
        // dark.
        if (pal != field->palette()) field->setPalette(pal);
        OFocusRing::paint(p, *field, QRectF(rect()), -1);
    }
};

} // namespace

// Reads the model once and returns finished texts. The first branch is for an app its service has
// yet to remove; every other case is a plain move to the Trash, worded by whether the app's own
// item is checked.
UninstallerPage::Confirmation UninstallerPage::confirmation(const UninstallerModel& m) {
    if (m.asksService())
        return {
            oLocF(QStringLiteral("确认卸载 %@？"), m.displayName()),
            oLocF(QStringLiteral("卸载并移入废纸篓（%d 项）"), m.selectedCount()),
            oLocF(
                QStringLiteral(
                    "将请系统删除 %@（可能需要管理员授权），成功后把已勾选的 %d 项关联文件移入废纸篓（%@），可在废纸篓中恢复。"),
                m.displayName(), m.selectedCount(), formattedBytes(m.selectedSize()))};
    // The app's own item is named as such, not counted among its related files.
    const QString message =
        m.appItemSelected()
            ? QStringLiteral(
                  "将把应用本体与已勾选的 %d 项关联文件移入废纸篓（%@），可在文件管理器的废纸篓中恢复。请确认勾选项中没有你仍需要的数据。")
            : QStringLiteral(
                  "将把已勾选的 %d 项关联文件移入废纸篓（%@），应用本体不会移动，可在文件管理器的废纸篓中恢复。请确认勾选项中没有你仍需要的数据。");
    // The button counts all checked items, the message only the related ones. With the app's own
    // item and two others checked, the button says 3 and the message names the app plus 2; with
    // three related files alone, both say 3.
    return {oLocF(QStringLiteral("确认卸载 %@？"), m.displayName()),
            oLocF(QStringLiteral("卸载并移入废纸篓（%d 项）"), m.selectedCount()),
            oLocF(message, m.selectedRelatedCount(), formattedBytes(m.selectedSize()))};
}

// Builds the fixed frame first, then connects the model, then draws once. The page shares
// ownership of the model, and the connections name the page as context, so they end with it.
UninstallerPage::UninstallerPage(std::shared_ptr<UninstallerModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    setObjectName(QStringLiteral("UninstallerView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The list column's backdrop: a light translucent surface with a hairline along its trailing edge.
    auto* column = new EdgeBand({.lightOpacity = 0.55, .darkOpacity = 0.35, .hairline = EdgeBand::Edge::trailing}, this);
    column->setObjectName(QStringLiteral("appListColumn"));
    column->setFixedWidth(listWidth);
    auto* list = new QVBoxLayout(column);
    // The 1 on the right keeps the list off the backdrop's hairline.
    list->setContentsMargins(0, 0, 1, 0);
    list->setSpacing(0);
    auto* trailing = new QWidget(column);
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    headerSpinner_ = new OSpinner({.size = 16, .lineWidth = 2.5}, trailing);
    headerSpinner_->setObjectName(QStringLiteral("loadingSpinner"));
    trailingRow->addWidget(headerSpinner_);
    // The count of 0 is only a start value; refreshHeader at the end of the constructor replaces
    // it.
    header_ = new OHeaderBar(oLoc(QStringLiteral("卸载器")), oLocF(QStringLiteral("%d 个应用"), 0), trailing, column);
    list->addWidget(header_);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 8);
    auto* capsule = new SearchCapsule(column);
    search_ = capsule->field;
    searchRow->addWidget(capsule);
    list->addLayout(searchRow);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->setQuery(text); });

    listScroll_ = new PageScrollArea(nullptr, {.slimBar = false}, column);
    listScroll_->setObjectName(QStringLiteral("appList"));
    list->addWidget(listScroll_, 1);
    row->addWidget(column);

    auto* detailArea = new QWidget(this);
    detailHost_ = new QVBoxLayout(detailArea);
    detailHost_->setContentsMargins(0, 0, 0, 0);
    detailHost_->setSpacing(0);
    row->addWidget(detailArea, 1);

    auto* m = model_.get();
    connect(m, &UninstallerModel::appsChanged, this, [this] {
        refreshHeader();
        refreshList();
    });
    connect(m, &UninstallerModel::queryChanged, this, [this] {
        // Typing comes back here through setQuery and queryChanged. Setting the same text again is
        // skipped, because setText would also move the cursor to the end while the user edits in
        // the middle.
        if (search_->text() != model_->query()) search_->setText(model_->query());
        refreshList();
    });
    connect(m, &UninstallerModel::selectedChanged, this, [this] {
        // The clicked row is still handling its click: rows are marked, not rebuilt.
        const auto& selected = model_->selected();
        for (auto* row : appRows()) row->setSelectedRow(selected && selected->id == row->app().id);
        refreshDetail();
    });
    connect(m, &UninstallerModel::stateChanged, this, [this] {
        refreshHeader();
        refreshDetail();
        refreshActionBar();
    });
    connect(m, &UninstallerModel::targetsChanged, this, [this] { refreshTargets(); });
    // Slots run in the order they were connected, so the detail page has been switched by the time
    // this runs. It also covers the case where refreshDetail keeps its page because the key is the
    // same, yet the notice or the button has to change.
    connect(m, &UninstallerModel::selectedChanged, this, [this] { refreshActionBar(); });
    connect(m, &UninstallerModel::checksChanged, this, [this] { refreshChecks(); });

    // The model may already hold apps or a selection when it is handed in, so the first drawing
    // does not wait for a signal.
    refreshHeader();
    refreshList();
    refreshDetail();
}

UninstallerPage::~UninstallerPage() = default;

// These give null for a part that is not on show: on the prompt there is no check box, button or
// spinner, and on an app's page the button and the spinner stand in for each other.
QWidget* UninstallerPage::detail() const { return detail_; }
OCheckbox* UninstallerPage::allCheckbox() const { return allCheck_; }
OButton* UninstallerPage::uninstallButton() const { return uninstallButton_; }
QWidget* UninstallerPage::workingSpinner() const { return spinner_; }
ConfirmationDialog* UninstallerPage::confirmDialog() const { return confirm_; }

// An empty list is read on each show, but not while a load is running, so hiding and showing the
// page during the first read does not start a second.
void UninstallerPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Coming back to a list that is there does not read it again.
    if (model_->apps().empty() && !model_->loading()) model_->load();
}

// Rows are found in the scroll area's current content rather than kept in a list of pointers,
// which would have to be renewed at each rebuild.
QList<AppRow*> UninstallerPage::appRows() const {
    return listScroll_->widget() ? listScroll_->widget()->findChildren<AppRow*>() : QList<AppRow*>{};
}

QList<TargetRow*> UninstallerPage::targetRows() const {
    return targetsHolder_ ? targetsHolder_->findChildren<TargetRow*>() : QList<TargetRow*>{};
}

// Returns at once, with the cached icon or an empty one. The empty icon is cached before the
// request goes out, so the list rebuilds that follow, such as those for a new search text, find an
// entry and do not ask again for the same id.
QIcon UninstallerPage::iconOf(const InstalledApp& app) {
    const QString key = qs(app.id);
    if (auto it = icons_.find(key); it != icons_.end()) return *it;
    // Loaded on a worker: the generic symbol is drawn until the icon arrives, and for good
    // when the entry names none that can be read.
    icons_.insert(key, QIcon());
    const auto entry = installedAppEntry(app);
    if (entry.empty()) return {};
    AppIcons::request(this, entry, static_cast<int>(AppRow::iconSide) * 2 * 2, [this, key](QImage image) {
        if (image.isNull()) return;
        const QIcon icon(QPixmap::fromImage(image));
        icons_[key] = icon;
        // The rows are looked up by id when the image arrives, not captured with the request: the
        // list may have been rebuilt in the meantime.
        for (auto* row : appRows())
            if (qs(row->app().id) == key) row->setIcon(icon);
        // The detail page's painter holds its own copy of the icon, and the key for this app is
        // unchanged. Without emptying the key, refreshDetail would return early and keep the
        // generic symbol.
        if (model_->selected() && qs(model_->selected()->id) == key) {
            detailKey_.clear(); // drawn again with the icon
            refreshDetail();
        }
    });
    return {};
}

// Counts all installed apps, not the ones that match the search.
void UninstallerPage::refreshHeader() {
    if (auto* sub = header_->subtitleLabel())
        sub->setText(oLocF(QStringLiteral("%d 个应用"), static_cast<std::int64_t>(model_->apps().size())));
    headerSpinner_->setVisible(model_->loading());
}

// Rebuilds every row from the filtered list. The selection is marked again by id, as the new rows
// know nothing of the old ones.
void UninstallerPage::refreshList() {
    // Read before the content is swapped, which can change the bar's value; it is put back at the
    // end, where setValue clamps it to the bar's range.
    const int scrollY = listScroll_->verticalScrollBar()->value();
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(8, 0, 8, 16);
    stack->setSpacing(2);
    const auto& selected = model_->selected();
    for (const auto& app : model_->filteredApps()) {
        auto* row = new AppRow(app, iconOf(app), selected && selected->id == app.id, holder);
        // The app is captured by value: filteredApps returns a temporary vector, which is gone
        // once the loop ends, long before a click.
        connect(row, &AppRow::clicked, this, [this, app] { model_->select(app); });
        stack->addWidget(row);
    }
    stack->addStretch(1);
    // The old rows live on until control is back in the event loop, so one whose signal is still
    // on the stack stays valid.
    if (QWidget* old = listScroll_->replaceContent(holder)) old->deleteLater();
    listScroll_->verticalScrollBar()->setValue(scrollY);
}

// Chooses one of three pages by a key: a picked app comes first, then the result of the last
// removal, then the prompt. Freeing 2048 bytes in 3 items gives done:2048:3, for example. The same
// key keeps the page as it is, so a stateChanged for loading or working does not throw away the
// list and its scroll position.
void UninstallerPage::refreshDetail() {
    const auto& selected = model_->selected();
    QString key;
    if (selected)
        key = QStringLiteral("app:") + qs(selected->id);
    else if (model_->lastFreed())
        key = QStringLiteral("done:%1:%2").arg(*model_->lastFreed()).arg(model_->lastRemovedCount());
    else
        key = QStringLiteral("prompt");
    if (key == detailKey_ && detail_) return;
    detailKey_ = key;

    // The old page is deleted later, so these would go on pointing into it for a while. Cleared
    // here, they make the refresh functions skip it when the next page has no such parts.
    targetsHolder_ = nullptr;
    targetHeaderText_ = nullptr;
    notice_ = nullptr;
    allCheck_ = nullptr;
    actionHost_ = nullptr;
    actionBar_ = nullptr;
    uninstallButton_ = nullptr;
    spinner_ = nullptr;
    QWidget* next = nullptr;
    if (selected) {
        next = makeAppDetail();
    } else if (const auto freed = model_->lastFreed()) {
        // The panel lays itself out over the whole area, its burst included.
        next = new TaskCompletionView(*freed, &TaskCompletionView::freedText,
                                      oLocF(QStringLiteral("已卸载 %d 项 · 可在废纸篓恢复"), model_->lastRemovedCount()),
                                      std::nullopt, std::nullopt, this);
        next->setObjectName(QStringLiteral("completionView"));
    } else {
        next = new QWidget(this);
        next->setObjectName(QStringLiteral("promptView"));
        auto* column = new QVBoxLayout(next);
        column->addStretch(1);
        auto* prompt = new OEmptyState("xmark.bin", oLoc(QStringLiteral("选择要卸载的应用")),
                                       oLoc(QStringLiteral("从左侧列表选择一个应用，Ovra 会找出它的全部关联文件供你一并清除。")),
                                       OEmptyState::Kind::neutral, next);
        column->addWidget(prompt);
        column->addStretch(1);
    }
    // The old page is hidden at once because its deletion waits for the event loop; otherwise it
    // would stay visible beside the new one.
    if (detail_) {
        detailHost_->removeWidget(detail_);
        detail_->hide();
        detail_->deleteLater();
    }
    detail_ = next;
    detailHost_->addWidget(next);
    // makeAppDetail leaves the target list and the action bar empty, so they are filled here
    // through the pointers it has set. The targets may still be the previous app's; the button
    // stays disabled until the right ones arrive.
    if (selected) {
        refreshTargets();
        refreshActionBar();
    }
}

// Needs a selection, which refreshDetail has checked: the optional is dereferenced without a test.
// Besides returning the page it sets the pointers that refreshTargets, refreshChecks and
// refreshActionBar work through.
QWidget* UninstallerPage::makeAppDetail() {
    const InstalledApp app = *model_->selected();
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("appDetail"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Head: icon, name and identifier.
    auto* head = new QHBoxLayout;
    head->setContentsMargins(24, 24, 24, 24);
    head->setSpacing(12);
    auto* icon = new QWidget(page);
    icon->setFixedSize(54, 54);
    // Paints a plain widget from outside through an event filter, which saves a widget subclass.
    // It has no signals or slots of its own, so it can be a local class without Q_OBJECT.
    class IconPainter : public QObject {
    public:
        // The widget is also the parent, so the filter is deleted with the widget it paints.
        IconPainter(QWidget* w, QIcon i) : QObject(w), icon(std::move(i)) { w->installEventFilter(this); }
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                auto* w = static_cast<QWidget*>(o);
                QPainter p(w);
                p.setRenderHint(QPainter::Antialiasing);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                paintAppIcon(p, QRectF(w->rect()), icon);
                // Marks the paint event as handled, so the widget's own painting does not follow.
                return true;
            }
            return false;
        }
        QIcon icon;
    };
    new IconPainter(icon, iconOf(app));
    head->addWidget(icon);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new OLabel(qs(app.name), OFont::title.font(), OColor::textPrimary, page);
    name->setObjectName(QStringLiteral("appName"));
    // Names and identifiers come from the installed apps. With the label's automatic format, one
    // that looks like markup would be rendered as rich text instead of shown as written.
    name->setTextFormat(Qt::PlainText);
    auto* id = new OLabel(qs(app.bundleID), OFont::caption.font(), OColor::textSecondary, page);
    id->setObjectName(QStringLiteral("appIdentifier"));
    id->setTextFormat(Qt::PlainText);
    // The label's width hint is ignored, so a long identifier cannot widen the page; the tooltip
    // shows it in full.
    id->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    id->setToolTip(qs(app.bundleID));
    names->addWidget(name);
    names->addWidget(id);
    // What it is, and why it cannot be removed from here or did not go (whole).
    auto* notice = new OLabel(noticeText(*model_), OFont::caption.font(), OColor::textSecondary, page);
    notice->setObjectName(QStringLiteral("removalNotice"));
    notice->setTextFormat(Qt::PlainText);
    notice->setWordWrap(true);
    notice->setVisible(!notice->text().isEmpty());
    notice_ = notice;
    names->addWidget(notice);
    head->addLayout(names, 1);
    column->addLayout(head);

    // The list's header: check all, title, selection.
    auto* bar = new QHBoxLayout;
    // The 16 on both sides repeats the margin that refreshTargets gives the list, so the two have
    // to change together.
    bar->setContentsMargins(16 + 10, 4, 16 + 12, 0); // over the rows' own checks and sizes
    bar->setSpacing(8);
    allCheck_ = new OCheckbox(
        model_->allTargetsSelected(), OColor::brandGradientColors(),
        [this] { model_->toggleAllTargets(!model_->allTargetsSelected()); }, page);
    allCheck_->setObjectName(QStringLiteral("allTargets"));
    bar->addWidget(allCheck_);
    auto* title = new OLabel(oLoc(QStringLiteral("关联文件")), OFont::captionEmphasis.font(), OColor::textSecondary, page);
    bar->addWidget(title);
    bar->addStretch(1);
    auto* summary = new OLabel(QString(), OFont::caption.font(), OColor::textTertiary, page);
    summary->setObjectName(QStringLiteral("targetSummary"));
    targetHeaderText_ = summary;
    bar->addWidget(summary);
    column->addLayout(bar);

    auto* scroll = new PageScrollArea(nullptr, {.slimBar = false}, page);
    scroll->setObjectName(QStringLiteral("targetList"));
    targetsHolder_ = scroll;
    column->addWidget(scroll, 1);

    auto* actionHolder = new QWidget(page);
    // The action bar has a layout to itself, so refreshActionBar can replace it without disturbing
    // the rest of the column.
    actionHost_ = new QVBoxLayout(actionHolder);
    actionHost_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(actionHolder);
    return page;
}

// Rebuilds the rows for a new list of targets. Without an app's page the pointer is null, the cast
// gives null and nothing happens.
void UninstallerPage::refreshTargets() {
    auto* scroll = qobject_cast<PageScrollArea*>(targetsHolder_.data());
    if (!scroll) return;
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(2);
    for (const auto& t : model_->targets()) {
        // Copied for the lambda, because t refers into the model's vector, which a later lookup
        // replaces.
        const Uuid id = t.id;
        stack->addWidget(new TargetRow(
            t, [this, id] { model_->toggle(id); }, holder));
    }
    stack->addStretch(1);
    if (QWidget* old = scroll->replaceContent(holder)) old->deleteLater();
    // The check-all box, the summary and the button's size depend on the targets too, so they are
    // brought in line with the new rows here.
    refreshChecks();
}

// Updates the existing rows in place, so a toggle neither rebuilds the list nor moves its scroll
// position. Rows are matched by id; one that the model no longer lists is left as it is.
void UninstallerPage::refreshChecks() {
    const auto& targets = model_->targets();
    for (auto* row : targetRows()) {
        const auto it =
            std::find_if(targets.begin(), targets.end(), [&](const CleanableItem& t) { return t.id == row->item().id; });
        if (it != targets.end()) row->setChecked(it->isSelected);
    }
    if (allCheck_) {
        allCheck_->setOn(model_->allTargetsSelected());
        allCheck_->setMixed(model_->selectedCount() > 0);
    }
    if (auto* summary = qobject_cast<QLabel*>(targetHeaderText_.data()))
        summary->setText(
            oLocF(QStringLiteral("已选 %d 项 · %@"), model_->selectedCount(), formattedBytes(model_->selectedSize())));
    // The bar shows the number and size of the checked items, and its button may become enabled or
    // disabled with them.
    refreshActionBar();
}

// The first case that applies wins: refused items, for any app; then, for a system app alone, a
// failed removal, the advice on how to remove it, or just its origin. A user's own app without
// refused items gets an empty text, which hides the line.
QString UninstallerPage::noticeText(const UninstallerModel& m) {
    if (!m.selected()) return {};
    if (const auto& refused = m.lastRefused(); !refused.empty()) {
        QStringList named;
        // Named as its row shows it, with its folder: an app's items in ~/.config, ~/.cache and
        // ~/.local/share often share one name.
        const auto& targets = m.targets();
        // Failures carry a path, so rows are matched by path and not by id. An item that is not
        // among the targets shown is named by its full path.
        for (const auto& f : refused) {
            const auto row = std::find_if(targets.begin(), targets.end(), [&](const CleanableItem& t) { return t.url == f.url; });
            named << oLocF(QStringLiteral("%@（原因：%@）"), row != targets.end() ? row->detail : f.url.string(), f.reason);
        }
        return oLocF(QStringLiteral("有 %d 项未能移入废纸篓，仍留在原处：%@"), static_cast<std::int64_t>(refused.size()),
                     named.join(QStringLiteral("\n")));
    }
    if (!m.selected()->isSystem()) return {};
    if (const auto& failure = m.lastFailure()) return oLocF(QStringLiteral("未能卸载：%@。没有移动任何文件。"), *failure);
    // While a new pick's lookup runs, the targets still belong to the previous app, so only the
    // origin is shown and no advice.
    if (const auto& advice = m.removalAdvice(); advice && m.targetsMatchSelection())
        return appOriginText(m.selected()->origin) + QStringLiteral(" · ") + qs(*advice);
    return appOriginText(m.selected()->origin);
}

// Updates the notice and then replaces the whole action bar. The notice comes first and has its
// own check, so it is handled whether or not there is a bar to fill.
void UninstallerPage::refreshActionBar() {
    if (auto* notice = qobject_cast<OLabel*>(notice_.data())) {
        notice->setText(noticeText(*model_));
        notice->setVisible(!notice->text().isEmpty());
        notice->setColor(model_->lastFailure() || !model_->lastRefused().empty() ? OColor::danger : OColor::textSecondary);
    }
    if (!actionHost_) return;
    if (actionBar_) {
        actionHost_->removeWidget(actionBar_);
        actionBar_->hide();
        actionBar_->deleteLater();
    }
    auto* trailing = new QWidget;
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    // The old bar's button and spinner exist until the event loop deletes them, so the pointers
    // are cleared by hand. After this just one of the two is set.
    uninstallButton_ = nullptr;
    spinner_ = nullptr;
    if (model_->working()) {
        spinner_ = new OSpinner({.size = 16, .lineWidth = 2.5}, trailing);
        spinner_->setObjectName(QStringLiteral("workingSpinner"));
        row->addWidget(spinner_);
    } else {
        // Not before the picked app's own files are shown.
        const bool any = model_->canUninstall();
        uninstallButton_ = new OButton(oLocF(QStringLiteral("卸载 · %@"), formattedBytes(model_->selectedSize())),
                                       OPrimaryButtonStyle{.enabled = any}, trailing);
        uninstallButton_->setObjectName(QStringLiteral("uninstallButton"));
        uninstallButton_->setEnabled(any);
        connect(uninstallButton_, &OButton::clicked, this, [this] { requestUninstall(); });
        row->addWidget(uninstallButton_);
    }
    // Changes only the explanation beside the count; which way the removal goes is decided in the
    // model.
    const bool system = model_->asksService();
    actionBar_ = new OActionBar(oLocF(QStringLiteral("已选 %d 项"), model_->selectedCount()),
                                system ? oLoc(QStringLiteral("先由系统删除应用，再把关联文件移入废纸篓"))
                                       : oLoc(QStringLiteral("将移入废纸篓，可在文件管理器中恢复")),
                                trailing);
    actionBar_->setObjectName(QStringLiteral("actionBar"));
    actionHost_->addWidget(actionBar_);
}

// Does nothing while an earlier confirmation still exists, so repeated presses open one dialog.
// canUninstall is asked here as well, since this method is public and can be called without the
// button.
void UninstallerPage::requestUninstall() {
    if (confirm_ || !model_->canUninstall()) return;
    // The texts are fixed when the dialog opens and do not follow later changes of the checks.
    auto* box = new ConfirmationDialog(confirmation(*model_), {.dialog = QStringLiteral("confirmUninstall")}, this);
    // The state may have changed while the dialog was open; uninstall() does nothing unless
    // canUninstall() holds at that moment.
    connect(box, &ConfirmationDialog::confirmed, this, [this] { model_->uninstall(); });
    // A QPointer, so it turns null when the dialog is deleted, and the next press can open a new
    // one.
    confirm_ = box;
    box->open();
}

// The page has no parent yet, so the caller takes it over and has to cope with nullptr. The model
// gets no QObject parent either; the page's shared pointer keeps it alive.
QWidget* makeUninstallerPage(const PageContext& context) {
    if (!context.env) return nullptr;
    return new UninstallerPage(std::make_shared<UninstallerModel>(UninstallerServices::live(context.env)));
}

} // namespace ovra
