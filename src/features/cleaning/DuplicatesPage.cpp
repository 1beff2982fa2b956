/*
 * Shows the duplicates page: a folder bar, a line about the scan's limits, and the scaffold that
 * displays the session. The chosen folder lives in box_, shared by the page, the scan provider and
 * the idle screen. The provider reads it when a scan runs, so a new folder needs no new session,
 * but it must be stored before the scan starts. The session's phaseChanged signal drives the rest:
 * it locks the folder button during a clean and updates the limits line.
 */
#include "features/cleaning/DuplicatesPage.h"

#include "design/controls/OButton.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/SizeLimit.h"
#include "features/cleaning/FolderChooser.h"
#include "features/cleaning/ModuleIdleHero.h"
#include "features/cleaning/SessionScaffold.h"
#include "features/kit/EdgeBand.h"
#include "features/kit/ItemPreview.h"
#include "features/model/AppModel.h"
#include "features/model/ModuleSessionViewModel.h"
#include "features/model/PageContext.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/scanning/DuplicatesScanner.h"
#include "shared/XdgUserDirs.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace ovra {

QString duplicatesFloorText(std::int64_t minSizeBytes) { return QString::fromStdString(formattedLimit(minSizeBytes)); }

// No count means the scan is still running, so only the rules are stated. A count at the cap is
// read as cut off, since the scan cannot list more: with a cap of 50, 50 groups give the "limit
// reached" text, while 49 or 0 give the "all listed" one.
QString duplicatesLimitsText(std::optional<std::size_t> groupsFound, std::int64_t minSizeBytes, int maxGroups) {
    const QString floor = duplicatesFloorText(minSizeBytes);
    if (!groupsFound) return oLocF(QStringLiteral("只比较 %@ 及以上的文件，最多列出可释放空间最多的 %d 组。"), floor, maxGroups);
    if (*groupsFound >= static_cast<std::size_t>(maxGroups))
        return oLocF(QStringLiteral("已达上限：只列出可释放空间最多的 %d 组，其余未列出；小于 %@ 的文件未比较。"), maxGroups,
                     floor);
    return oLocF(QStringLiteral("小于 %@ 的文件未比较；结果未达 %d 组上限，已全部列出。"), floor, maxGroups);
}

std::filesystem::path defaultDuplicatesRoot() {
    // The user's folders file is read by our own reader: the toolkit's would block on a FIFO.
    const std::filesystem::path home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toStdString();
    // The folder set in the user's configuration wins. The fallback is only a path; it is not
    // checked for existence.
    if (const auto downloads = XdgUserDirs::named(home, "XDG_DOWNLOAD_DIR")) return *downloads;
    return home / "Downloads";
}

namespace {

// The folder symbol of the bar, in the brand colour.
class FolderGlyph : public QWidget {
public:
    explicit FolderGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        OSymbol::draw(p, QRectF(1, 1, 14, 14), "folder.fill", OColor::brand().resolve(OAppearance::isDark(this)));
    }
};

// The scan root on one line, shortened in the middle so its last folder stays in view.
class PathLabel : public OLabel {
public:
    PathLabel(QWidget* parent) : OLabel(QString(), OFont::caption.font(), OColor::textPrimary, parent) {}

    // Keeps the whole path for later resizes and for the tooltip, then shortens the shown text at
    // once, as a new path of the same width brings no resize event.
    void setPath(const QString& full) {
        full_ = full;
        setToolTip(full);
        elide();
    }
    const QString& path() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        OLabel::resizeEvent(event);
        elide();
    }

private:
    // Starts from full_ each time, so text that was cut returns when there is room. The floor of
    // 40 keeps a bit of the path even if the label has almost no width yet.
    void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(40, width()))); }

    QString full_;
};

// A path with a trailing slash has an empty file name, so "/data/Music/" takes "Music" from its
// parent. The root has no name at all and is shown whole as "/".
QString lastComponent(const std::filesystem::path& p) {
    auto name = p.filename();
    if (name.empty()) name = p.parent_path().filename();
    return QString::fromStdString(name.empty() ? p.string() : name.string());
}

} // namespace

DuplicatesPage::DuplicatesPage(const PageContext& context, std::shared_ptr<FolderChooser> chooser, QWidget* parent)
    : QWidget(parent), box_(std::make_shared<PathBox>(defaultDuplicatesRoot())), chooser_(std::move(chooser)) {
    setObjectName(QStringLiteral("duplicates"));
    std::shared_ptr<const OvraEnvironment> env = context.env;
    // Captures the environment and the box by shared pointer and not the page, so a scan that is
    // still running does not reach into a destroyed widget.
    ScanProvider provider = [env, box = box_](const ProgressCallback& progress,
                                              std::stop_token stop) -> Expected<std::vector<ScanResult>> {
        // Read once per scan, so a folder chosen meanwhile takes effect with the next scan and not
        // halfway through this one.
        const auto root = box->get();
        const auto scanner = env->duplicatesScanner(root);
        return std::vector<ScanResult>{scanner->scan(progress, std::move(stop))};
    };
    session_ = std::make_shared<ModuleSessionViewModel>(oLoc("重复文件"), DeleteIntent::trash, std::move(provider),
                                                        context.app->makeSessionServices());
    session_->setKeepsOneCopy(true); // every group keeps one copy, checked again before a clean

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The folder bar: a thin translucent surface with a hairline below.
    auto* bar = new EdgeBand({.lightOpacity = 0.6, .darkOpacity = 0.55, .hairline = EdgeBand::Edge::bottom}, this);
    bar->setObjectName(QStringLiteral("folderBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 8, 24, 8);
    row->setSpacing(8);
    row->addWidget(new FolderGlyph(bar));
    row->addWidget(new OLabel(oLoc(QStringLiteral("扫描位置：")), OFont::caption.font(), OColor::textSecondary, bar));
    auto* path = new PathLabel(bar);
    path->setPath(QString::fromStdString(box_->get().string()));
    // Kept through the base type; pickFolder casts it back, so path_ must always point to this
    // PathLabel.
    path_ = path;
    path_->setObjectName(QStringLiteral("scanRoot"));
    path_->setTextInteractionFlags(Qt::NoTextInteraction);
    path_->setMinimumWidth(40);
    // The Ignored policy together with the stretch below lets the path take the space that is left
    // without pushing the button out of the bar.
    path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(path_, 1);
    auto* choose = new OButton(oLoc(QStringLiteral("选择文件夹")), OSecondaryButtonStyle{.compact = true}, bar);
    choose->setObjectName(QStringLiteral("chooseFolder"));
    connect(choose, &OButton::clicked, this, &DuplicatesPage::pickFolder);
    // A clean in progress keeps its folder: no other can be chosen until it ends.
    connect(session_.get(), &ModuleSessionViewModel::phaseChanged, choose,
            [choose, s = session_.get()] { choose->setEnabled(s->phase().kind != ModuleSessionViewModel::PhaseKind::cleaning); });
    row->addWidget(choose);
    column->addWidget(bar);

    // The floor and the cap of the scan: stated while it runs and with what it found.
    limits_ = new OLabel(QString(), OFont::caption.font(), OColor::textSecondary, this);
    limits_->setObjectName(QStringLiteral("duplicatesLimits"));
    limits_->setWordWrap(true);
    limits_->setContentsMargins(24, 6, 24, 0);
    limits_->hide();
    column->addWidget(limits_);
    // `found` sits behind a shared pointer so that its value lasts from one signal to the next. A
    // scan that ends with 12 groups stores 12, and the line goes on saying so during and after the
    // clean, though the session's groups may have changed by then. A new scan clears it.
    auto showLimits = [this, s = session_.get(), found = std::make_shared<std::optional<std::size_t>>()] {
        using Kind = ModuleSessionViewModel::PhaseKind;
        switch (s->phase().kind) {
        case Kind::idle:
        case Kind::failed: limits_->hide(); return;
        case Kind::scanning: *found = std::nullopt; break;
        case Kind::results:
        case Kind::empty: *found = s->groups().size(); break;
        case Kind::cleaning:
        case Kind::finished: break; // what the scan found, before the clean took its groups
        }
        // Both figures are the defaults of the scanner's Limits. If the provider ever scans with
        // other limits, this line and the chips of the idle screen must use them too.
        limits_->setText(
            duplicatesLimitsText(*found, DuplicatesScanner::Limits{}.minSizeBytes, DuplicatesScanner::Limits{}.maxGroups));
        limits_->show();
    };
    connect(session_.get(), &ModuleSessionViewModel::phaseChanged, limits_, showLimits);

    ResultListView::Actions actions{
        .preview = [](const std::filesystem::path& p) { ItemPreview::show(p); },
        .reveal = [](const std::filesystem::path& p) { revealItem(p); },
    };
    auto* scaffold = new SessionScaffold(
        session_, oLoc(QStringLiteral("删除重复")),
        [box = box_, weak = std::weak_ptr(session_)](QWidget* parent) -> QWidget* {
            // The folder is read each time the idle screen is built, so the button names the one
            // in use at that moment. The action holds the session weakly, as the session's owner
            // is the page.
            return new ModuleIdleHero(
                {.icon = "doc.on.doc",
                 .colors = {OColor::accentTeal, OColor::brand()},
                 .title = QStringLiteral("重复文件"),
                 .subtitle = QStringLiteral(
                     "在所选文件夹中按内容（大小 + 头尾哈希）查找重复文件，每组智能保留一份、勾选其余。已自动忽略硬链接。"),
                 .buttonTitle = oLocF(QStringLiteral("扫描「%@」"), lastComponent(box->get())),
                 .facts = {{"doc.fill",
                            oLocF(QStringLiteral("只比较 %@ 及以上的文件"),
                                  duplicatesFloorText(DuplicatesScanner::Limits{}.minSizeBytes)),
                            OColor::accentTeal},
                           {"info.circle.fill", oLocF(QStringLiteral("最多列出 %d 组"), DuplicatesScanner::Limits{}.maxGroups),
                            OColor::brand()}},
                 .action =
                     [weak] {
                         if (auto s = weak.lock()) s->start();
                     }},
                parent);
        },
        actions);
    scaffold->setObjectName(QStringLiteral("duplicatesScaffold"));
    column->addWidget(scaffold, 1);
}

DuplicatesPage::~DuplicatesPage() = default;

void DuplicatesPage::pickFolder() {
    // The disabled button already blocks this during a clean; the test here also covers any other
    // caller. Without a chooser nothing happens.
    if (!chooser_ || session_->phase().kind == ModuleSessionViewModel::PhaseKind::cleaning) return;
    const auto chosen = chooser_->chooseFolder(this, box_->get());
    // A cancelled dialog or an empty path leaves the folder and the present results as they are.
    if (!chosen || chosen->empty()) return;
    // Must come before start(), because the provider takes its root from the box; the other way
    // round the scan could still read the old folder.
    box_->set(*chosen);
    static_cast<PathLabel*>(path_)->setPath(QString::fromStdString(chosen->string()));
    session_->start();
}

} // namespace ovra
