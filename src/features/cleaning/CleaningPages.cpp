/*
 * Turns a route into the matching page widget. Smart scan, duplicates and similar images have
 * pages of their own; a module scan is assembled here from a session, a SessionScaffold and a
 * builder for its idle screen. That builder runs later, when the scaffold wants the idle content,
 * so it captures what it needs by value and holds the session weakly. The metadata found for the
 * module names the session, titles the idle screen and selects its history record, so all three
 * must come from the same lookup.
 */
#include "features/cleaning/CleaningPages.h"

#include "design/controls/OButton.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "features/cleaning/CleaningFigures.h"
#include "features/cleaning/DuplicatesPage.h"
#include "features/cleaning/FolderChooser.h"
#include "features/cleaning/ModuleIdleHero.h"
#include "features/cleaning/SessionScaffold.h"
#include "features/cleaning/SimilarImagesPage.h"
#include "features/cleaning/SmartScanHome.h"
#include "features/kit/DateTexts.h"
#include "features/kit/ItemPreview.h"
#include "features/model/AppModel.h"
#include "features/model/ModuleSessionViewModel.h"
#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"
#include "infrastructure/ModuleCatalog.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "infrastructure/scanning/ScannerMetadata.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

#include <chrono>

namespace ovra {

namespace {

// The chips of a module's idle screen, read again each time the idle content is built.
std::vector<ModuleIdleHero::Fact> moduleFacts(DeleteIntent intent, const std::optional<ModuleMetadata>& meta,
                                              const std::shared_ptr<HistoryStore>& history) {
    // Turns the facts from idleFacts into chips with looked-up text and a colour. Without a
    // history store the record list is empty, so only the chip for the delete intent is left.
    std::vector<ModuleIdleHero::Fact> out;
    // Only the records returned by this request are searched, so a module whose last clean lies
    // further back shows no such chip.
    const auto records = history ? history->recent(30) : std::vector<CleaningRecord>{};
    // The session records its (looked-up) title as the history's module.
    const auto title = meta ? std::optional<std::string>(oLoc(std::string_view(meta->title))) : std::nullopt;
    for (const auto& fact : idleFacts(intent, title, records)) {
        switch (fact.kind) {
        case IdleFactKind::trashIntent:
            out.push_back({fact.icon, oLoc(QStringLiteral("仅移入废纸篓 · 一键可撤销")), OColor::success});
            break;
        case IdleFactKind::permanentIntent:
            out.push_back({fact.icon, oLoc(QStringLiteral("彻底删除 · 执行前二次确认")), OColor::warning});
            break;
        case IdleFactKind::lastClean: {
            const QString when = QString::fromStdString(
                relativeDateText(fact.date, std::chrono::system_clock::now(), interfaceDateLocale(), RelativeUnits::short_));
            out.push_back({fact.icon,
                           oLocF(QStringLiteral("上次清理 %@ · 释放 %@"), when,
                                 QString::fromStdString(formattedBytes(fact.reclaimedBytes))),
                           OColor::textSecondary});
            break;
        }
        }
    }
    return out;
}

// Without metadata the screen falls back to a magnifying glass, a plain scan title and no
// subtitle. Title and subtitle are handed over as stored, while the button and chip texts are
// looked up here. A permanent intent also changes the button, which then names the Trash as what
// gets scanned.
QWidget* moduleIdle(QWidget* parent, const std::optional<ModuleMetadata>& meta, DeleteIntent intent,
                    const std::shared_ptr<ModuleSessionViewModel>& session, const std::shared_ptr<HistoryStore>& history) {
    ModuleIdleHero::Content content{
        .icon = meta ? meta->systemImage : std::string("magnifyingglass"),
        .colors = OColor::brandGradientColors(),
        .title = meta ? QString::fromStdString(meta->title) : QStringLiteral("扫描"),
        .subtitle = meta ? QString::fromStdString(meta->subtitle) : QString(),
        .buttonTitle = intent == DeleteIntent::permanent ? oLoc(QStringLiteral("扫描废纸篓")) : oLoc(QStringLiteral("开始扫描")),
        .facts = moduleFacts(intent, meta, history),
        .action =
            [weak = std::weak_ptr(session)] {
                // The hero does not keep the session alive; a click after the session is gone does
                // nothing.
                if (auto s = weak.lock()) s->start();
            },
    };
    return new ModuleIdleHero(std::move(content), parent);
}

// How a module presents itself: its sidebar row, else (privacy and deep scan, which the sidebar
// does not list) the name its scanner goes by, so its screen and its history records are named.
std::optional<ModuleMetadata> presentation(const ModuleID& id) {
    if (auto row = ModuleCatalog::find(id)) return row;
    if (id == ModuleID::privacy) return ScannerMetadata::privacy();
    if (id == ModuleID::deepScan) return ScannerMetadata::deepScan();
    // The page still works without metadata: its session gets an empty title, the idle screen uses
    // its generic texts, and the last-clean chip is left out.
    return std::nullopt;
}

// "--autoscan": a module screen that comes on screen with its session idle starts scanning.
class AutoscanOnShow : public QObject {
public:
    // The page is the parent, so this object needs no other owner and goes away with the page it
    // watches.
    AutoscanOnShow(std::weak_ptr<ModuleSessionViewModel> session, QWidget* page) : QObject(page), session_(std::move(session)) {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Show comes each time the page returns to the screen. The idle test keeps a second
        // showing from throwing away results or disturbing a scan or clean that is under way.
        if (event->type() == QEvent::Show)
            if (auto s = session_.lock(); s && s->phase().kind == ModuleSessionViewModel::PhaseKind::idle) s->start();
        // False passes the event on, so the page still handles its own showing.
        return false;
    }

private:
    std::weak_ptr<ModuleSessionViewModel> session_;
};

} // namespace

// Returns nullptr when there is no app model, which the pages build on, and for a route kind that
// is not one of the four handled here. The page comes back without a parent, so the caller has to
// take ownership.
QWidget* makeCleaningPage(const PageRoute& route, const PageContext& context) {
    if (!context.app) return nullptr;
    if (route.kind == PageKind::smartScan) return makeSmartScanPage(context);
    if (route.kind == PageKind::duplicates) return new DuplicatesPage(context, makeDialogFolderChooser());
    if (route.kind == PageKind::similarImages) return new SimilarImagesPage(context);
    if (route.kind != PageKind::moduleScan) return nullptr;
    const auto found = presentation(route.module);
    // A route that names no intent moves files to the Trash; permanent deletion has to be asked
    // for.
    const DeleteIntent intent = route.intent.value_or(DeleteIntent::trash);
    // The title is looked up here the same way moduleFacts does it. If the two differed, the idle
    // screen would no longer find the records this session writes.
    auto session = context.app->moduleSession(route.module, intent, found ? oLoc(found->title) : std::string());
    const QString verb = intent == DeleteIntent::permanent ? oLoc(QStringLiteral("清空")) : oLoc(QStringLiteral("清理"));
    ResultListView::Actions actions{
        .preview = [](const std::filesystem::path& p) { ItemPreview::show(p); },
        .reveal = [](const std::filesystem::path& p) { revealItem(p); },
    };
    // The idle builder gets a weak session, so the page's callback does not prolong the session's
    // life, and it returns a blank widget if the session has gone. The history may be null, which
    // moduleFacts allows for.
    auto* page = new SessionScaffold(
        session, verb,
        [meta = found, intent, session = std::weak_ptr(session),
         history = context.env ? context.env->history() : nullptr](QWidget* parent) -> QWidget* {
            auto s = session.lock();
            return s ? moduleIdle(parent, meta, intent, s, history) : new QWidget(parent);
        },
        actions);
    page->setObjectName(QString::fromLatin1(pageName(route.kind)));
    // QPointer turns null when the app model is destroyed, so a late click is ignored.
    page->setOpenFullDiskAccess([app = QPointer<AppModel>(context.app)] {
        if (app) app->openFullDiskAccessSettings();
    });
    // Installed before the page is returned, so the filter sees the first Show event. The bare
    // `new` is owned by the page through its parent.
    if (QCoreApplication::arguments().contains(QStringLiteral("--autoscan"))) new AutoscanOnShow(session, page);
    return page;
}

} // namespace ovra
