#include "features/shell/DetailView.h"

#include "design/controls/AppBackground.h"
#include "design/controls/OEmptyState.h"
#include "design/locale/Localization.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OGhost.h"
#include "design/motion/OTransaction.h"
#include "design/paint/OBlur.h"
#include "design/tokens/AppAppearance.h"
#include "features/model/AppModel.h"
#include "features/shell/PermissionBanner.h"
#include "infrastructure/BackgroundCall.h"
#include "infrastructure/ModuleCatalog.h"
#include "infrastructure/OvraEnvironment.h"
#include "platform/kernel/FreedMemory.h"
#include "platform/settings/Defaults.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovra {

DetailView::DetailView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), factory_(&DetailView::placeholderPage), entrance_(1, OMotion::crossfade) {
    // The canvas covers the whole view with opaque colours: what is repainted inside (a live
    // figure, a pulse) never makes the toolkit paint the window and the splitter beneath first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    AppBackground::markCanvas(this);
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    slot_ = new QWidget(this);
    slot_->installEventFilter(this);
    stack_->addWidget(slot_, 1);
    holder_ = new QWidget(slot_);
    auto* fill = new QVBoxLayout(holder_);
    fill->setContentsMargins(0, 0, 0, 0);

    // What a page that was left kept (the shadows drawn for it, the freed parts of the heap and
    // of its workers' arenas) goes back once the change has settled.
    release_ = new QTimer(this);
    release_->setSingleShot(true);
    release_->setInterval(releaseDelayMs);
    connect(release_, &QTimer::timeout, this, [this] {
        OBlur::clearCache();
        // The trim walks the whole heap: a worker does it, the window goes on.
        runInBackground(
            this, [](std::stop_token) { returnFreedMemory(); }, [] {});
    });
    connect(&model_, &AppModel::selectionChanged, this, [this] { showSelection(false, true); });
    // The disk benchmark page names its disk by the volumes: a model read after it opened
    // replaces the name it opened with.
    connect(&model_, &AppModel::detailChanged, this, [this] {
        if (route_.kind != PageKind::diskBenchmark || !page_) return;
        const std::string device = PageRoute::of(model_.selection(), model_.storageVolumes()).device;
        if (device == route_.device) return;
        route_.device = device;
        page_->setProperty("device", QString::fromStdString(device));
    });
    connect(&model_, &AppModel::hasFullDiskAccessChanged, this, &DetailView::showBanner);
    connect(&model_, &AppModel::permissionBannerDismissedChanged, this, &DetailView::showBanner);
    showBanner();
    route_ = PageRoute::of(model_.selection(), model_.storageVolumes());
}

PermissionBanner* DetailView::banner() const { return banner_; }

void DetailView::setPageFactory(PageFactory factory) {
    factory_ = std::move(factory);
    showSelection(true, false);
}

double DetailView::pageEntrance() const { return std::clamp(entrance_.value(OFrameClock::now()), 0.0, 1.0); }

bool DetailView::animating() const { return isVisible() && !OMotion::reduceMotion(); }

PageContext DetailView::context() const {
    return PageContext{model_.env(), model_.env() ? model_.env()->defaults() : nullptr, &model_};
}

QWidget* DetailView::placeholderPage(const PageRoute& route, const PageContext&) {
    QString title;
    if (const auto row = ModuleCatalog::find(route.module))
        title = QString::fromStdString(oLoc(row->title));
    else if (route.module == ModuleID::settings)
        title = oLoc(QStringLiteral("设置"));
    else
        title = QString::fromStdString(route.module.rawValue);
    std::string symbol = "sparkles";
    if (const auto row = ModuleCatalog::find(route.module))
        symbol = row->systemImage;
    else if (route.module == ModuleID::settings)
        symbol = "gearshape.fill";
    auto* page = new OEmptyState(symbol, title, {}, OEmptyState::Kind::neutral);
    page->setObjectName(QString::fromLatin1(pageName(route.kind)));
    return page;
}

QWidget* DetailView::page() {
    if (firstPageOwed_) showSelection(true, false);
    return page_;
}

void DetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (firstPageOwed_) showSelection(true, false);
}

void DetailView::showSelection(bool force, bool animate) {
    firstPageOwed_ = false;
    const auto& selection = model_.selection();
    if (!force && identity_ && *identity_ == selection) return;
    identity_ = selection;
    route_ = PageRoute::of(selection, model_.storageVolumes());
    // Every change of the selection crossfades: the old page, gone at once with its state, leaves
    // as a snapshot fading and sinking away over the new one, which is in place and live from
    // the start. Only the snapshot is drawn anew each frame: the page itself, drawn through an
    // effect, would be rendered whole every frame. A page left before it was ever drawn
    // (selections passed through quickly) has nothing on screen to fade: drawing all of it into
    // a snapshot would only hold up the change.
    const bool fade = animate && page_ && animating();
    if (page_) {
        if (fade && pageDrawn_)
            leavingPage_ = new OGhost(leavingSnapshot(), holder_->geometry(), OMotion::crossfade, {0, pageTravel}, slot_);
        holder_->layout()->removeWidget(page_);
        delete page_.data();
        release_->start();
    }
    page_ = factory_(route_, context());
    pageDrawn_ = false;
    page_->installEventFilter(this);
    if (page_->objectName().isEmpty()) page_->setObjectName(QString::fromLatin1(pageName(route_.kind)));
    holder_->layout()->addWidget(page_);
    page_->show();
    if (fade) {
        entrance_.jump(0);
        entrance_.setTarget(1, OFrameClock::now());
    } else {
        entrance_.jump(1);
    }
    placePage();
    if (leavingPage_) leavingPage_->raise();
}

QPixmap DetailView::leavingSnapshot() {
    // The page has no background of its own: it shows the canvas through. Its snapshot has the
    // canvas beneath it as on screen, never the palette's window colour a plain grab fills in
    // (a pale sheet flashing over a dark page).
    const qreal dpr = devicePixelRatioF();
    QPixmap shot((QSizeF(holder_->size()) * dpr).toSize());
    shot.setDevicePixelRatio(dpr);
    shot.fill(Qt::transparent);
    const QPoint at = holder_->mapTo(this, QPoint(0, 0));
    {
        QPainter p(&shot);
        p.translate(-at);
        background_.paint(p, size(), dpr, OAppearance::isDark(this), QRegion(QRect(at, holder_->size())));
    }
    holder_->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    return shot;
}

void DetailView::placePage() { holder_->setGeometry(slot_->rect()); }

bool DetailView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == slot_ && event->type() == QEvent::Resize) placePage();
    if (watched == page_ && event->type() == QEvent::Paint) pageDrawn_ = true;
    return QWidget::eventFilter(watched, event);
}

void DetailView::showBanner() {
    const bool due = !model_.hasFullDiskAccess() && !model_.permissionBannerDismissed();
    if (due && !banner_) {
        banner_ = new PermissionBanner(model_, this);
        stack_->insertWidget(0, banner_);
        banner_->show();
    } else if (!due && banner_) {
        const auto animation = OTransaction::animation();
        if (animation && animating() && banner_->isVisible()) {
            // It slides up out of the column and fades; the page follows its bottom edge up.
            const QRect place = banner_->geometry();
            auto* space = new QWidget(this);
            space->setFixedHeight(place.height());
            stack_->insertWidget(stack_->indexOf(banner_), space);
            leavingBanner_ = new OGhost(banner_->grab(), place, *animation, {0, -double(place.height())}, this);
            connect(leavingBanner_, &OGhost::frame, space, [space, h = place.height()](double p) {
                space->setFixedHeight(std::max(0, static_cast<int>(std::lround(h * (1 - p)))));
            });
            connect(leavingBanner_, &OGhost::settled, space, &QObject::deleteLater);
        }
        stack_->removeWidget(banner_);
        banner_->hide();
        banner_->deleteLater();
        banner_ = nullptr;
    }
}

void DetailView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    background_.paint(p, size(), devicePixelRatioF(), OAppearance::isDark(this), event->region());
}

} // namespace ovra
