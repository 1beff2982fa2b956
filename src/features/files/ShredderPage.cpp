/*
 * Turns the state of one shared model into widgets and sends the user's actions back to it. The
 * add button, drops and each row's remove button call the model and touch no widget themselves;
 * the model's signals then rebuild the middle panel and the bottom bar, or rewrite just the
 * progress text. Shredding takes one more step: the button opens a dialog, and the dialog's
 * confirmed signal starts the run. Replaced widgets are hidden and deleted later, because the
 * signal that replaces them may come from a click inside them.
 */
#include "features/files/ShredderPage.h"

#include "common/Paths.h"
#include "design/charts/ODiskBar.h"
#include "design/controls/OButton.h"
#include "design/controls/OEmptyState.h"
#include "design/controls/OFocusRing.h"
#include "design/controls/OHeaderBar.h"
#include "design/controls/OLabel.h"
#include "design/controls/OSpinner.h"
#include "design/controls/OSurface.h"
#include "design/controls/OThumbnail.h"
#include "design/locale/Localization.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "features/files/ShredderModel.h"
#include "features/kit/ConfirmationDialog.h"
#include "features/kit/PageScrollArea.h"
#include "features/kit/TaskCompletionView.h"
#include "features/model/PageContext.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace ovra {

namespace fs = std::filesystem;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Only the first name is checked; the fallback is returned as it is, so it should be a symbol
// known to exist.
std::string symbolOr(const char* name, const char* fallback) { return OSymbol::has(name) ? name : fallback; }

// The local files of a drag; other kinds of items are not taken.
std::vector<fs::path> droppedFiles(const QMimeData* mime) {
    // The result is empty for null data and for a drag without URLs, and callers use that
    // emptiness as their refusal test. A drag of one local file and one web link gives one path.
    // Folders pass as well, since only the URL's scheme is tested.
    std::vector<fs::path> out;
    if (!mime || !mime->hasUrls()) return out;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) out.emplace_back(url.toLocalFile().toStdString());
    return out;
}

// The notice: a quiet band with an info symbol and a text that wraps.
class NoticeBar : public OSurface {
public:
    explicit NoticeBar(QWidget* parent)
        : OSurface({.radius = 0, .fill = OColor::surfaceAlt.opacity(0.5), .stroke = std::nullopt, .inset = 0}, parent) {
        auto* row = new QHBoxLayout(this);
        // The left margin of 46 is the symbol's place: it starts at 24, is 14 wide and leaves a
        // gap of 8. paintEvent uses the same 24 and 14, so the numbers have to change together.
        row->setContentsMargins(24 + 14 + 8, 8, 24, 8);
        row->setSpacing(8);
        text = new OLabel(
            oLoc(QStringLiteral(
                "提示：在 SSD 或写时复制文件系统（如 Btrfs）上，覆写不保证物理抹除（写时复制 + 磨损均衡）；对敏感数据，全盘 LUKS 加密才是最可靠的保护。")),
            OFont::caption.font(), OColor::textSecondary, this);
        text->setObjectName(QStringLiteral("noticeText"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
    }
    OLabel* text;

protected:
    void paintEvent(QPaintEvent* event) override {
        OSurface::paintEvent(event);
        // Centres the symbol on the first line of text, not on the whole label, so it stays at the
        // top when the text wraps. With the label at 8 and a line height of 16, y is 16 and the
        // symbol spans 9 to 23.
        const double y = text->geometry().top() + QFontMetricsF(text->font()).height() / 2;
        drawSymbol(QRectF(24, y - 7, 14, 14), symbolOr("info.circle", "info.circle.fill"), OColor::textTertiary);
    }
};

// One listed item: its icon, its name, and a button that takes it off the list.
class FileRow : public QWidget {
public:
    FileRow(const fs::path& path, std::function<void()> onRemove, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("fileRow"));
        setAccessibleName(qs(lastComponent(path)));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 5, 8, 5);
        row->setSpacing(12);
        std::error_code ec;
        QString location = qs(path.string());
        // symlink_status does not follow links, so a link to a folder gets no slash and counts as
        // the link it is. With the error code passed in, a path that has vanished does not throw;
        // it is simply not a directory.
        if (fs::is_directory(fs::symlink_status(path, ec))) location += QLatin1Char('/');
        row->addWidget(new OThumbnail(location, {.side = 24, .corner = 5}, this));
        auto* name = new OLabel(qs(lastComponent(path)), OFont::body.font(), OColor::textPrimary, this);
        name->setObjectName(QStringLiteral("fileName"));
        // A file name may contain characters that look like markup; as plain text they are shown
        // literally.
        name->setTextFormat(Qt::PlainText);
        name->setToolTip(qs(path.string()));
        // The name's own width is ignored, so a long name cannot widen the row or push the remove
        // button out; the label just takes the space that is left.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(name, 1);
        auto* remove = new RemoveButton(this);
        remove->setObjectName(QStringLiteral("removeRow"));
        remove->setAccessibleName(oLoc(QStringLiteral("移除")));
        // The row is the connection's context, so the callback ends with the row.
        QObject::connect(remove, &QAbstractButton::clicked, this, std::move(onRemove));
        row->addWidget(remove);
    }

private:
    class RemoveButton : public QAbstractButton {
    public:
        explicit RemoveButton(QWidget* parent) : QAbstractButton(parent) {
            setFixedSize(22, 22);
            setCursor(Qt::PointingHandCursor);
            // The button can be reached with the Tab key, but a mouse click does not move the
            // focus to it.
            setFocusPolicy(Qt::TabFocus);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            // The colour is resolved at every paint, so the symbol follows a switch between light
            // and dark without being told.
            QColor c = OColor::textTertiary.resolve(OAppearance::isDark(this));
            if (isDown()) c.setAlphaF(0.6);
            OSymbol::draw(p, QRectF(rect()).adjusted(3, 3, -3, -3), "xmark.circle.fill", c);
            OFocusRing::paint(p, *this, QRectF(rect()), -1);
        }
    };
};

// Equal stretches above and below keep the inner widget in the vertical middle. The name becomes
// the page's object name, which refreshContent compares to tell one panel from another.
QWidget* centred(QWidget* parent, QWidget* inner, const char* name) {
    auto* page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    inner->setParent(page);
    column->addWidget(inner, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

} // namespace

// Takes the count from the model at the moment of the call, so the texts do not follow later
// changes to the list.
ShredderPage::Confirmation ShredderPage::confirmation(const ShredderModel& m) {
    return {oLocF(QStringLiteral("确认粉碎 %d 项？"), static_cast<std::int64_t>(m.files().size())),
            oLoc(QStringLiteral("彻底粉碎（不可恢复）")),
            oLoc(QStringLiteral(
                "将对每个文件多次随机覆写后删除，无法从废纸篓恢复、也难以用恢复工具找回。请确认这些文件确实不再需要。"))};
}

// Builds the fixed parts once: the header, the notice and two empty hosts. The content host has
// the stretch and takes the free height, while the action host shrinks to nothing when there is no
// bar. The two refresh calls at the end are needed because the model is passed in and may already
// hold files or a result, for which no signal would come.
ShredderPage::ShredderPage(std::shared_ptr<ShredderModel> model, QWidget* parent) : QWidget(parent), model_(std::move(model)) {
    setObjectName(QStringLiteral("ShredderView"));
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    add_ = new OButton(oLoc(QStringLiteral("添加文件")), OSecondaryButtonStyle{.compact = true});
    add_->setObjectName(QStringLiteral("addFiles"));
    connect(add_, &OButton::clicked, this, [this] { model_->pickFiles(); });
    column->addWidget(
        new OHeaderBar(oLoc(QStringLiteral("文件粉碎")), oLoc(QStringLiteral("多次覆写后彻底删除，难以恢复")), add_, this));

    notice_ = new NoticeBar(this);
    notice_->setObjectName(QStringLiteral("noticeBar"));
    column->addWidget(notice_);

    contentHost_ = new QVBoxLayout;
    contentHost_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(contentHost_, 1);
    actionHost_ = new QVBoxLayout;
    actionHost_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(actionHost_);

    auto* m = model_.get();
    connect(m, &ShredderModel::filesChanged, this, [this] {
        refreshContent();
        refreshActionBar();
    });
    connect(m, &ShredderModel::stateChanged, this, [this] {
        refreshContent();
        refreshActionBar();
    });
    // Progress rewrites only the label. Rebuilding the bar here would replace the spinner and the
    // cancel button at each step, even under the user's pointer.
    connect(m, &ShredderModel::progressChanged, this, [this] { refreshProgress(); });
    refreshContent();
    refreshActionBar();
}

// Defined here, where the classes that the header only forward-declares are complete.
ShredderPage::~ShredderPage() = default;

QWidget* ShredderPage::content() const { return content_; }
QWidget* ShredderPage::actionBar() const { return actionBar_; }
OButton* ShredderPage::shredButton() const { return shredButton_; }
OButton* ShredderPage::cancelButton() const { return cancelButton_; }
QWidget* ShredderPage::workingSpinner() const { return spinner_; }
OLabel* ShredderPage::progressLabel() const { return progressLabel_; }
ConfirmationDialog* ShredderPage::confirmDialog() const { return confirm_; }

// Searches the current panel at all depths by object name, so the result is empty whenever a panel
// other than the file list is shown.
QList<QWidget*> ShredderPage::rows() const {
    QList<QWidget*> out;
    if (!content_) return out;
    for (auto* w : content_->findChildren<QWidget*>())
        if (w->objectName() == QLatin1String("fileRow")) out << w;
    return out;
}

// Picks one panel by priority: listed files, then a completion, then a result text, then the idle
// prompt. Files added after a finished run therefore hide its completion panel. The new panel is
// built first and compared with the old one by object name; the list is always replaced, since its
// rows can differ under the same name. Two different panels must not share a name.
void ShredderPage::refreshContent() {
    QWidget* next = nullptr;
    const auto& files = model_->files();
    if (!files.empty()) {
        auto* scroll = new PageScrollArea(nullptr, {.slimBar = false}, this);
        scroll->setObjectName(QStringLiteral("fileList"));
        auto* holder = new QWidget;
        auto* stack = new QVBoxLayout(holder);
        stack->setContentsMargins(24, 24, 24, 24);
        stack->setSpacing(2);
        // Each row's callback holds its own copy of the path, because the model's list can change
        // while the row still exists.
        for (const auto& f : files)
            stack->addWidget(new FileRow(
                f, [this, f] { model_->remove(f); }, holder));
        stack->addStretch(1);
        scroll->replaceContent(holder);
        next = scroll;
    } else if (const auto& done = model_->completion()) {
        auto* view = new TaskCompletionView(
            done->freed, &TaskCompletionView::freedText, oLocF(QStringLiteral("已粉碎 %d 项"), done->count), std::nullopt,
            TaskCompletionView::Button{oLoc(QStringLiteral("完成")), [this] { model_->clear(); }}, this);
        view->setObjectName(QStringLiteral("completionView"));
        next = view;
    } else if (const auto& text = model_->resultText()) {
        auto* state = new OEmptyState("checkmark.seal.fill", oLoc(QStringLiteral("完成")), qs(*text), OEmptyState::Kind::neutral);
        next = centred(this, state, "resultView");
    } else {
        auto* state = new OEmptyState("flame", oLoc(QStringLiteral("拖入或添加要粉碎的文件")),
                                      oLoc(QStringLiteral("选择确实不想被任何人恢复的文件。粉碎前会二次确认。")),
                                      OEmptyState::Kind::neutral);
        next = centred(this, state, "idleView");
    }
    if (content_) {
        // The same panel stays when nothing about it changed (its count-up is not restarted).
        if (content_->objectName() == next->objectName() && next->objectName() != QLatin1String("fileList")) {
            // The new panel was never put in the layout and no event is running in it, so it can
            // be deleted at once.
            delete next;
            return;
        }
        // The old panel may contain the button whose click led here, so it must outlive this call.
        // Until the event loop deletes it, it is still a child of the page, and hiding it keeps it
        // from showing beside the new one.
        contentHost_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = next;
    contentHost_->addWidget(next);
}

// Throws the bar away and builds it anew for the current state: no bar for an empty list, progress
// with a cancel button during a run, otherwise the shred button.
void ShredderPage::refreshActionBar() {
    if (actionBar_) {
        actionHost_->removeWidget(actionBar_);
        actionBar_->hide();
        actionBar_->deleteLater();
        actionBar_ = nullptr;
    }
    // These pointers would clear themselves only when the old bar is really deleted, which happens
    // later. Resetting them now keeps refreshProgress and the accessors off widgets that are on
    // their way out.
    shredButton_ = nullptr;
    cancelButton_ = nullptr;
    spinner_ = nullptr;
    progressLabel_ = nullptr;
    if (model_->files().empty()) return;
    auto* trailing = new QWidget;
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    if (model_->working()) {
        progressLabel_ = new OLabel(QString(), OFont::caption.font(), OColor::textSecondary, trailing);
        progressLabel_->setObjectName(QStringLiteral("shredProgress"));
        progressLabel_->setTextFormat(Qt::PlainText);
        // The same 260 is the width that refreshProgress shortens the name to; the two must agree.
        progressLabel_->setMaximumWidth(260);
        row->addWidget(progressLabel_);
        spinner_ = new OSpinner({.size = 16, .lineWidth = 2.5}, trailing);
        spinner_->setObjectName(QStringLiteral("workingSpinner"));
        row->addWidget(spinner_);
        cancelButton_ = new OButton(oLoc(QStringLiteral("取消")), OSecondaryButtonStyle{.compact = true}, trailing);
        cancelButton_->setObjectName(QStringLiteral("cancelShred"));
        // Once a stop has been asked for, the button stays but cannot be pressed again.
        cancelButton_->setEnabled(!model_->cancelling());
        connect(cancelButton_, &OButton::clicked, this, [this] { model_->cancel(); });
        row->addWidget(cancelButton_);
    } else {
        shredButton_ = new OButton(oLocF(QStringLiteral("粉碎 · %@"), formattedBytes(model_->totalSize())),
                                   OPrimaryButtonStyle{.enabled = true}, trailing);
        shredButton_->setObjectName(QStringLiteral("shredButton"));
        connect(shredButton_, &OButton::clicked, this, [this] { requestShred(); });
        row->addWidget(shredButton_);
    }
    actionBar_ = new OActionBar(oLocF(QStringLiteral("已选 %d 项"), static_cast<std::int64_t>(model_->files().size())),
                                oLoc(QStringLiteral("粉碎不可恢复，请谨慎")), trailing, this);
    actionBar_->setObjectName(QStringLiteral("actionBar"));
    actionHost_->addWidget(actionBar_);
    // A bar rebuilt in the middle of a run starts with an empty label; this fills it without
    // waiting for the next progress signal.
    refreshProgress();
}

// Does nothing outside a run, when there is no label, and leaves the label empty until the first
// item has started. With the third of 12 items at work on report.pdf it shows "report.pdf · 3/12".
void ShredderPage::refreshProgress() {
    if (!progressLabel_) return;
    const auto started = model_->itemsStarted();
    if (started == 0) {
        progressLabel_->clear();
        return;
    }
    // Only data and punctuation: the item at work and how far along the run is.
    const QString counter = QStringLiteral("%1/%2").arg(started).arg(model_->runSize());
    const QString name = qs(model_->currentItem());
    const QFontMetrics fm(progressLabel_->font());
    // The counter and separator are measured first and the name gets the rest: if they take 40
    // pixels, the name is cut to 220. Cutting in the middle keeps the start of the name and its
    // extension, and the counter stays whole.
    const QString shown = fm.elidedText(name, Qt::ElideMiddle, 260 - fm.horizontalAdvance(counter + QStringLiteral(" · ")));
    progressLabel_->setText(shown + QStringLiteral(" · ") + counter);
}

// A dialog that still exists, a run in progress or an empty list each stop the request. confirm_
// clears itself when its dialog is destroyed, which makes the next request possible.
void ShredderPage::requestShred() {
    if (confirm_ || model_->working() || model_->files().empty()) return;
    auto* box = new ConfirmationDialog(confirmation(*model_), {.dialog = QStringLiteral("confirmShred")}, this);
    connect(box, &ConfirmationDialog::confirmed, this, [this] { model_->shred(); });
    confirm_ = box;
    box->open();
}

// Qt sends the later move and drop events only if the drag was accepted on entry, so the test for
// local files is already made here.
void ShredderPage::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void ShredderPage::dragMoveEvent(QDragMoveEvent* event) {
    if (!droppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

// Adds the local files of a mixed drop and passes over the rest. Duplicates are not filtered here;
// each path goes to the model as it came.
void ShredderPage::dropEvent(QDropEvent* event) {
    const auto files = droppedFiles(event->mimeData());
    if (files.empty()) return;
    for (const auto& f : files) model_->add(f);
    event->acceptProposedAction();
}

// The page has no parent yet, so the caller must take it over. It shares ownership of the new
// model, which therefore lives at least as long as the page.
QWidget* makeShredderPage(const PageContext& context) {
    if (!context.env) return nullptr;
    return new ShredderPage(std::make_shared<ShredderModel>(ShredderServices::live(context.env)));
}

} // namespace ovra
