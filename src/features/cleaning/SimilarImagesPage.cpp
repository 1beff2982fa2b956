/*
 * Wires a scan of look-alike pictures to the shared cleaning screen. The constructor builds a
 * provider around the environment's scanner, hands it to a new session that deletes to the Trash,
 * and gives that session to a scaffold filling the page. The idle view's button starts the
 * session; from then on the scaffold shows its phases. The page and the scaffold share ownership
 * of the session.
 */
#include "features/cleaning/SimilarImagesPage.h"

#include "design/locale/Localization.h"
#include "design/tokens/OColor.h"
#include "features/cleaning/ModuleIdleHero.h"
#include "features/cleaning/SessionScaffold.h"
#include "features/kit/ItemPreview.h"
#include "features/model/AppModel.h"
#include "features/model/ModuleSessionViewModel.h"
#include "features/model/PageContext.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/scanning/SimilarImagesScanner.h"

#include <QVBoxLayout>

namespace ovra {

SimilarImagesPage::SimilarImagesPage(const PageContext& context, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("similarImages"));
    // Copied out of the context, which is only a reference: the provider below runs long after
    // this constructor returns and keeps the environment alive through its own share.
    std::shared_ptr<const OvraEnvironment> env = context.env;
    ScanProvider provider = [env](const ProgressCallback& progress, std::stop_token stop) -> Expected<std::vector<ScanResult>> {
        // A new scanner every scan, so it sees the folders as they are now.
        return std::vector<ScanResult>{env->similarImagesScanner()->scan(progress, std::move(stop))};
    };
    session_ = std::make_shared<ModuleSessionViewModel>(oLoc("相似图片"), DeleteIntent::trash, std::move(provider),
                                                        context.app->makeSessionServices());
    session_->setKeepsOneCopy(true); // every group keeps one copy, checked again before a clean
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    ResultListView::Actions actions{
        .preview = [](const std::filesystem::path& p) { ItemPreview::show(p); },
        .reveal = [](const std::filesystem::path& p) { revealItem(p); },
    };
    // Needs session_ already set: the scaffold takes it here, and a weak pointer made from an
    // empty one would never lock, leaving the start button dead.
    auto* scaffold = new SessionScaffold(
        session_, oLoc(QStringLiteral("删除所选")),
        [weak = std::weak_ptr(session_)](QWidget* parent) -> QWidget* {
            return new ModuleIdleHero(
                {.icon = "photo.on.rectangle.angled",
                 .colors = {OColor::auroraViolet, OColor::auroraRose},
                 .title = QStringLiteral("相似图片"),
                 .subtitle = QStringLiteral(
                     "用本地感知哈希比对图片/截图（图片、桌面、下载），把视觉相近的聚为一组，每组自动保留最大的一张。全程本地计算，不上传任何图片。"),
                 .buttonTitle = oLoc(QStringLiteral("开始扫描")),
                 .action =
                     [weak] {
                         // Holds the session weakly, so the button never prolongs its life; a
                         // press after it is gone does nothing.
                         if (auto s = weak.lock()) s->start();
                     }},
                parent);
        },
        actions);
    column->addWidget(scaffold, 1);
}

SimilarImagesPage::~SimilarImagesPage() = default;

} // namespace ovra
