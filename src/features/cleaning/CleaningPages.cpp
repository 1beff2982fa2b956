#include "features/cleaning/CleaningPages.h"

#include "design/OButton.h"
#include "design/OColor.h"
#include "design/OFont.h"
#include "design/OIconTile.h"
#include "design/core/Localization.h"
#include "features/cleaning/SessionScaffold.h"
#include "features/kit/FeatureLabel.h"
#include "features/kit/ItemPreview.h"
#include "features/model/AppModel.h"
#include "features/model/ModuleSessionViewModel.h"
#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"
#include "infrastructure/ModuleCatalog.h"

#include <QVBoxLayout>

namespace ovra {

namespace {

// The screen before the first scan: the module's tile, title and subtitle, and the start button.
QWidget* moduleIdle(QWidget* parent, const ModuleMetadata& meta, DeleteIntent intent,
                    const std::shared_ptr<ModuleSessionViewModel>& session) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("moduleIdle"));
    auto* column = new QVBoxLayout(page);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(new OIconTile(meta.systemImage, OColor::brandGradientColors(), 76, false, page), 0, Qt::AlignHCenter);
    auto* title = new FeatureLabel(oLoc(QString::fromStdString(meta.title)), OFont::largeTitle.font(), OColor::textPrimary, page);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* subtitle =
        new FeatureLabel(oLoc(QString::fromStdString(meta.subtitle)), OFont::body.font(), OColor::textSecondary, page);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    auto* start = new OButton(intent == DeleteIntent::permanent ? oLoc(QStringLiteral("扫描废纸篓"))
                                                                : oLoc(QStringLiteral("开始扫描")),
                              OPrimaryButtonStyle{.large = true}, page);
    start->setObjectName(QStringLiteral("startScan"));
    QObject::connect(start, &OButton::clicked, page, [weak = std::weak_ptr(session)] {
        if (auto s = weak.lock()) s->start();
    });
    column->addWidget(start, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

} // namespace

QWidget* makeCleaningPage(const PageRoute& route, const PageContext& context) {
    if (route.kind != PageKind::moduleScan || !context.app) return nullptr;
    const auto meta = ModuleCatalog::find(route.module);
    if (!meta) return nullptr;
    const DeleteIntent intent = route.intent.value_or(DeleteIntent::trash);
    auto session = context.app->moduleSession(route.module, intent, oLoc(meta->title));
    const QString verb = intent == DeleteIntent::permanent ? oLoc(QStringLiteral("清空")) : oLoc(QStringLiteral("清理"));
    ResultListView::Actions actions{
        .preview = [](const std::filesystem::path& p) { ItemPreview::show(p); },
        .reveal = [](const std::filesystem::path& p) { revealItem(p); },
    };
    auto* page = new SessionScaffold(
        session, verb,
        [meta = *meta, intent, session = std::weak_ptr(session)](QWidget* parent) -> QWidget* {
            auto s = session.lock();
            return s ? moduleIdle(parent, meta, intent, s) : new QWidget(parent);
        },
        actions);
    page->setObjectName(QString::fromLatin1(pageName(route.kind)));
    page->setOpenFullDiskAccess([app = QPointer<AppModel>(context.app)] {
        if (app) app->openFullDiskAccessSettings();
    });
    return page;
}

} // namespace ovra
