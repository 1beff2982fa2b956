#include "features/spacemap/SunburstRing.h"

#include "design/locale/Localization.h"
#include "design/motion/OFrameClock.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OAccessible.h"
#include "features/spacemap/SunburstView.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace ovra {

SunburstRing::SunburstRing(SunburstView* view) : QWidget(view), view_(view) {
    setObjectName(QStringLiteral("sunburstRing"));
    ticker_ = new OTicker(this, [this] {
        const double now = OFrameClock::now();
        if (!fade_.animating(now)) previous_ = QImage();
        return entrance_.animating(now) || fade_.animating(now) || sizeRoll_.animating(now) || shareRoll_.animating(now);
    });
    setMouseTracking(true);
    setMinimumWidth(300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The painted centre disc is its own element for assistive technology.
    OAccessible::describe(this, QAccessible::Chart);
    OAccessible::setItems(this, [this] {
        const QPointF c = square().center();
        const double r = std::max(0.0, geometry().hole() - 3);
        return std::vector<OAccessibleItem>{
            {view_->centreAccessibleName(), {}, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), QAccessible::Button}};
    });
}

QRectF SunburstRing::square() const {
    const double side = std::min(width(), height());
    return {(width() - side) / 2.0, (height() - side) / 2.0, side, side};
}

SunburstHit SunburstRing::hitAt(const QPointF& pos) const {
    const QPointF c = square().center();
    return hitTestSunburst(view_->arcs_, geometry(), pos.x() - c.x(), pos.y() - c.y());
}

void SunburstRing::invalidate(bool fade) {
    const double now = OFrameClock::now();
    if (fade && !OMotion::reduceMotion() && isVisible() && !dirty_ && !cache_.isNull()) {
        // The look on screen, with its figures, gives way to the new one. What the new look drops
        // or gains is settled when it is painted: one event may change the hover in steps (the
        // pointer leaving a segment for the disc), and only its last state is drawn.
        previous_ = cache_;
        leaving_ = figures_;
        leavingSize_ = sizeRoll_.glyphs(now);
        leavingShare_ = shareRoll_.glyphs(now);
        leavingPending_ = true;
        figuresFadeIn_ = false;
        fade_.jump(0);
        fade_.setTarget(1, now);
    } else if (!fade) {
        previous_ = QImage();
        gone_ = {};
        leavingPending_ = false;
        figuresFadeIn_ = false;
        fade_.jump(1);
    }
    const SunburstCentreFigures coming = sunburstCentreFigures(square().center(), geometry().hole(), state(cacheDark_));
    if (coming.shown) {
        sizeRoll_.set(coming.size, now);
        shareRoll_.set(coming.share, now);
    }
    dirty_ = true;
    ticker_->kick();
}

void SunburstRing::settleLeavingFigures() {
    leavingPending_ = false;
    // Figures the new look no longer has leave with the old look; figures it gains come in
    // with the new one.
    const bool dropsAll = leaving_.shown && !figures_.shown;
    const bool dropsShare = !leaving_.share.isEmpty() && figures_.share.isEmpty();
    // They are drawn over the old look as the figures were, by the same painter: the fade's first
    // frame is the look on screen, pixel for pixel.
    gone_ = {};
    if (!previous_.isNull() && (dropsAll || dropsShare)) {
        gone_ = leaving_;
        if (!dropsAll) {
            gone_.size.clear();
            leavingSize_.clear();
        }
    }
    figuresFadeIn_ = !leaving_.shown && figures_.shown;
}

std::vector<RolledGlyph> SunburstRing::sizeFigure() const { return sizeRoll_.glyphs(OFrameClock::now()); }

std::vector<RolledGlyph> SunburstRing::shareFigure() const { return shareRoll_.glyphs(OFrameClock::now()); }

double SunburstRing::entrance() const { return entered_ ? entrance_.value(OFrameClock::now()) : 1.0; }

double SunburstRing::fade() const { return previous_.isNull() ? 1.0 : std::clamp(fade_.value(OFrameClock::now()), 0.0, 1.0); }

void SunburstRing::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    const QSize px(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)));
    const bool dark = OAppearance::isDark(this);
    if (dirty_ || cache_.size() != px || cacheDark_ != dark) {
        cache_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
        cache_.setDevicePixelRatio(dpr);
        cache_.fill(Qt::transparent);
        QPainter ip(&cache_);
        const SunburstPaintState now = state(dark);
        if (view_->node_) paintSunburst(ip, square(), view_->arcs_, now);
        figures_ = view_->node_ ? sunburstCentreFigures(square().center(), geometry().hole(), now) : SunburstCentreFigures{};
        if (leavingPending_) settleLeavingFigures();
        cacheDark_ = dark;
        dirty_ = false;
    }
    QPainter p(this);
    const double in = entrance();
    const double opacity = std::clamp(in, 0.0, 1.0);
    if (opacity <= 0) return;
    if (in != 1.0) {
        const double scale = 0.94 + 0.06 * in;
        const QPointF c = square().center();
        p.translate(c);
        p.scale(scale, scale);
        p.translate(-c);
    }
    p.setOpacity(opacity);
    const double f = fade();
    if (f < 1 && previous_.size() == cache_.size()) {
        // A true crossfade: the old look gives way as the new one comes in, so nothing of
        // the new look (the back mode's arrow in a half-clear disc) shows before its time, and
        // what both share stays as it is. Source at an opacity mixes each pixel linearly, alpha
        // included; drawing the two at 1 - f and f over each other would thin what they share.
        QImage blend = previous_.copy();
        QPainter bp(&blend);
        bp.setCompositionMode(QPainter::CompositionMode_Source);
        bp.setOpacity(f);
        bp.drawImage(QPointF(0, 0), cache_);
        bp.end();
        p.drawImage(QPointF(0, 0), blend);
        if (gone_.shown) {
            p.setOpacity(opacity * (1 - f));
            drawSunburstCentreFigures(p, gone_, leavingSize_, leavingShare_, dark);
        }
    } else {
        p.drawImage(QPointF(0, 0), cache_);
    }
    // The figures over the cached look, rolling on the frame clock.
    p.setOpacity(opacity * (figuresFadeIn_ ? fade() : 1.0));
    const double t = OFrameClock::now();
    drawSunburstCentreFigures(p, figures_, sizeRoll_.glyphs(t), shareRoll_.glyphs(t), dark);
}

void SunburstRing::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (entered_) return;
    entered_ = true;
    if (OMotion::reduceMotion()) {
        entrance_.jump(1);
    } else {
        entrance_.jump(0);
        entrance_.setTarget(1, OFrameClock::now());
    }
    ticker_->kick();
}

void SunburstRing::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) invalidate();
    QWidget::changeEvent(e);
}

void SunburstRing::mouseMoveEvent(QMouseEvent* e) { track(e->position()); }

void SunburstRing::leaveEvent(QEvent*) {
    leaveArc();
    view_->setCenterHover(false);
}

void SunburstRing::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressed_ = hitAt(e->position());
}

void SunburstRing::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const SunburstHit hit = hitAt(e->position());
    if (hit.kind != pressed_.kind || hit.arc != pressed_.arc) return;
    pressed_ = {};
    if (hit.kind == SunburstHitKind::centre)
        view_->goUp();
    else if (hit.kind == SunburstHitKind::arc)
        view_->activate(view_->arcs_[static_cast<std::size_t>(hit.arc)].node);
}

bool SunburstRing::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const SunburstHit hit = hitAt(help->pos());
        if (hit.kind == SunburstHitKind::arc) {
            const DiskNode* n = view_->arcs_[static_cast<std::size_t>(hit.arc)].node;
            QToolTip::showText(help->globalPos(),
                               QString::fromStdString(n->name) + QStringLiteral(" · ") + sunburstSizeText(n->size), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(e);
}

void SunburstRing::contextMenuEvent(QContextMenuEvent* e) {
    const SunburstHit hit = hitAt(e->pos());
    if (hit.kind != SunburstHitKind::arc || !view_->actions_.reveal) return;
    const auto url = view_->arcs_[static_cast<std::size_t>(hit.arc)].node->url;
    QMenu menu(this);
    menu.addAction(oLoc(QStringLiteral("在文件管理器中显示")), this, [this, url] { view_->actions_.reveal(url); });
    menu.exec(e->globalPos());
}

SunburstPaintState SunburstRing::state(bool dark) const {
    return {view_->node_.get(), view_->hovered_, view_->backMode(), dark, false};
}

void SunburstRing::track(const QPointF& pos) {
    const SunburstHit hit = hitAt(pos);
    view_->setCenterHover(hit.kind == SunburstHitKind::centre);
    if (hit.kind == SunburstHitKind::arc) {
        const DiskNode* n = view_->arcs_[static_cast<std::size_t>(hit.arc)].node;
        lastArc_ = n;
        view_->setHovered(n);
    } else {
        leaveArc();
    }
}

void SunburstRing::leaveArc() {
    if (lastArc_ && view_->hovered_ == lastArc_) view_->setHovered(nullptr);
    lastArc_ = nullptr;
}

} // namespace ovra
