/*
 * Keeps a column with at most one banner above one page, both driven by signals of the model. A
 * selection change leads to showSelection(), which derives a route and has the factory build the
 * page, while the two permission signals lead to showBanner(). The two paths share only the
 * layout, so the banner can come and go without rebuilding the page.
 */
#include "features/DetailView.h"

#include "design/AppAppearance.h"
#include "design/AppBackground.h"
#include "design/OEmptyState.h"
#include "design/core/Localization.h"
#include "features/AppModel.h"
#include "features/PermissionBanner.h"
#include "infrastructure/ModuleCatalog.h"

#include <QPainter>
#include <QVBoxLayout>

namespace ovra {

DetailView::DetailView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), factory_(&DetailView::placeholderPage) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    connect(&model_, &AppModel::selectionChanged, this, [this] { showSelection(false); });
    connect(&model_, &AppModel::hasFullDiskAccessChanged, this, &DetailView::showBanner);
    connect(&model_, &AppModel::permissionBannerDismissedChanged, this, &DetailView::showBanner);
    showBanner();
    showSelection(true);
}

PermissionBanner* DetailView::banner() const { return banner_; }

void DetailView::setPageFactory(PageFactory factory) {
    factory_ = std::move(factory);
    // The selection is the same as before, so without force the page of the old factory would
    // stay.
    showSelection(true);
}

// The title and symbol come from the catalog row if there is one, then from the settings case. Any
// other module shows its raw value and the default symbol.
QWidget* DetailView::placeholderPage(const PageRoute& route, AppModel&) {
    QString title;
    if (const auto row = ModuleCatalog::find(route.module))
        title = QString::fromStdString(oLoc(row->title));
    else if (route.module == ModuleID::settings)
        title = oLoc(QStringLiteral("设置"));
    else
        title = QString::fromStdString(route.module.rawValue);
    std::string symbol = "sparkles";
    if (const auto row = ModuleCatalog::find(route.module)) symbol = row->systemImage;
    else if (route.module == ModuleID::settings) symbol = "gearshape.fill";
    auto* page = new OEmptyState(symbol, title, {}, OEmptyState::Kind::neutral);
    page->setObjectName(QString::fromStdString(route.page));
    return page;
}

void DetailView::showSelection(bool force) {
    const auto& selection = model_.selection();
    // The outer optional is empty until the first page is built; an empty inner one is a real
    // state, namely no selection.
    if (!force && identity_ && *identity_ == selection) return;
    identity_ = selection;
    route_ = PageRoute::of(selection, model_.storageVolumes());
    if (page_) {
        stack_->removeWidget(page_);
        // Deleted at once, so the old page is gone before the factory runs; the QPointer then
        // reads null.
        delete page_.data();
    }
    page_ = factory_(route_, model_);
    // The factory gets no parent to use and must not return null. Changing the parent hides a
    // widget, hence the show() below.
    page_->setParent(this);
    stack_->addWidget(page_, 1);
    page_->show();
}

void DetailView::showBanner() {
    const bool due = !model_.hasFullDiskAccess() && !model_.permissionBannerDismissed();
    if (due && !banner_) {
        banner_ = new PermissionBanner(model_, this);
        // Index 0 keeps the banner above the page, whether or not a page exists yet.
        stack_->insertWidget(0, banner_);
        banner_->show();
    } else if (!due && banner_) {
        stack_->removeWidget(banner_);
        // Deferred deletion keeps the banner alive should the signal have started in one of its
        // own handlers. Clearing the pointer lets a later call build a new one.
        banner_->deleteLater();
        banner_->hide();
        banner_ = nullptr;
    }
}

void DetailView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    AppBackground::paint(p, QRectF(rect()), OAppearance::isDark(this));
}

} // namespace ovra
