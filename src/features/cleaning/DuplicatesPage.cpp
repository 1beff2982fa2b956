#include "features/cleaning/DuplicatesPage.h"

#include "design/OButton.h"
#include "design/OColor.h"
#include "design/OFont.h"
#include "design/OIconTile.h"
#include "design/core/Localization.h"
#include "features/cleaning/FolderChooser.h"
#include "features/cleaning/ModuleIdleHero.h"
#include "features/cleaning/SessionScaffold.h"
#include "features/kit/FeatureLabel.h"
#include "features/kit/ItemPreview.h"
#include "features/model/AppModel.h"
#include "features/model/ModuleSessionViewModel.h"
#include "features/model/PageContext.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/scanning/DuplicatesScanner.h"

#include <QHBoxLayout>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace ovra {

std::filesystem::path defaultDuplicatesRoot() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    // Without a configured Downloads folder the desktop answers the home folder itself.
    if (!downloads.isEmpty() && downloads != home) return std::filesystem::path(downloads.toStdString());
    return std::filesystem::path(home.toStdString()) / "Downloads";
}

namespace {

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
    ScanProvider provider = [env, box = box_](const ProgressCallback& progress,
                                              std::stop_token stop) -> Expected<std::vector<ScanResult>> {
        const auto root = box->get();
        const auto scanner = env->duplicatesScanner(root);
        return std::vector<ScanResult>{scanner->scan(progress, std::move(stop))};
    };
    session_ = std::make_shared<ModuleSessionViewModel>(oLoc("重复文件"), DeleteIntent::trash, std::move(provider),
                                                        context.app->makeSessionServices());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("folderBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 8, 24, 8);
    row->setSpacing(8);
    row->addWidget(new OIconTile("folder.fill", {OColor::brand()}, 16, true, bar));
    row->addWidget(new FeatureLabel(oLoc(QStringLiteral("扫描位置：")), OFont::caption.font(), OColor::textSecondary, bar));
    path_ = new FeatureLabel(QString::fromStdString(box_->get().string()), OFont::caption.font(), OColor::textPrimary, bar);
    path_->setObjectName(QStringLiteral("scanRoot"));
    path_->setTextInteractionFlags(Qt::NoTextInteraction);
    path_->setMinimumWidth(40);
    path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(path_, 1);
    auto* choose = new OButton(oLoc(QStringLiteral("选择文件夹")), OSecondaryButtonStyle{.compact = true}, bar);
    choose->setObjectName(QStringLiteral("chooseFolder"));
    connect(choose, &OButton::clicked, this, &DuplicatesPage::pickFolder);
    row->addWidget(choose);
    column->addWidget(bar);

    ResultListView::Actions actions{
        .preview = [](const std::filesystem::path& p) { ItemPreview::show(p); },
        .reveal = [](const std::filesystem::path& p) { revealItem(p); },
    };
    auto* scaffold = new SessionScaffold(
        session_, oLoc(QStringLiteral("删除重复")),
        [box = box_, weak = std::weak_ptr(session_)](QWidget* parent) -> QWidget* {
            return new ModuleIdleHero(
                {.icon = "doc.on.doc",
                 .colors = {OColor::accentTeal, OColor::brand()},
                 .title = QStringLiteral("重复文件"),
                 .subtitle = QStringLiteral("在所选文件夹中按内容（大小 + 头尾哈希）查找重复文件，每组智能保留一份、勾选其余。已自动忽略硬链接。"),
                 .buttonTitle = oLocF(QStringLiteral("扫描「%@」"), lastComponent(box->get())),
                 .action = [weak] {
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
    if (!chooser_) return;
    const auto chosen = chooser_->chooseFolder(this, box_->get());
    if (!chosen || chosen->empty()) return;
    box_->set(*chosen);
    const QString full = QString::fromStdString(chosen->string());
    path_->setText(path_->fontMetrics().elidedText(full, Qt::ElideMiddle, std::max(40, path_->width())));
    path_->setToolTip(full);
    session_->start();
}

} // namespace ovra
