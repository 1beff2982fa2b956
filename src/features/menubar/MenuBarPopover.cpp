#include "features/menubar/MenuBarPopover.h"

#include "design/AppAppearance.h"
#include "design/OColor.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace ovra {

MenuBarPopover::MenuBarPopover(std::function<Clock::time_point()> clock, std::function<QPoint()> pointer, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      clock_(clock ? std::move(clock) : [] { return Clock::now(); }),
      pointer_(pointer ? std::move(pointer) : [] { return QCursor::pos(); }) {
    setObjectName(QStringLiteral("menuBarPopover"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

QSize MenuBarPopover::fittingSize(QSize hint) {
    return {hint.width() > 0 ? hint.width() : fallbackSize.width(), hint.height() > 0 ? hint.height() : fallbackSize.height()};
}

QPoint MenuBarPopover::placement(QSize size, QPoint anchor, const QRect& available) {
    int x = anchor.x() - size.width() / 2;
    int y = anchor.y() + gap;
    // A tray at the bottom of the screen: open upwards.
    if (y + size.height() > available.bottom() + 1 && anchor.y() - gap - size.height() >= available.top())
        y = anchor.y() - gap - size.height();
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

void MenuBarPopover::showPanel(const QString& id, QWidget* panel, std::optional<QPoint> anchor) {
    if (panel_) {
        layout()->removeWidget(panel_);
        panel_->deleteLater();
    }
    panel_ = panel;
    shownId_ = id;
    anchor_ = anchor;
    itemAt_ = anchor.value_or(pointer_());
    pressOnItem_ = false;
    panel->setParent(this);
    layout()->addWidget(panel);
    relayout();
    show();
    raise();
    activateWindow();
}

void MenuBarPopover::relayout() {
    if (!panel_) return;
    panel_->ensurePolished();
    panel_->adjustSize();
    const QSize size = fittingSize(panel_->size());
    const QPoint at = anchor_.value_or(itemAt_);
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    setFixedSize(size);
    move(placement(size, at, available));
}

void MenuBarPopover::closePanel() {
    if (!isVisible()) return;
    // Hiding the active window takes its activation away at once, with the pointer still on the
    // item that was clicked: that is no press on it.
    closing_ = true;
    hide();
    closing_ = false;
}

void MenuBarPopover::closeByItsItem() {
    byItsItem_ = isVisible();
    closePanel();
    byItsItem_ = false;
}

bool MenuBarPopover::closedJustNowFor(const QString& id) const {
    return closedAt_ && closedId_ == id && clock_() - *closedAt_ < closedGuard_;
}

bool MenuBarPopover::onItem(QPoint at, QPoint item) {
    return std::abs(at.x() - item.x()) <= itemReach && std::abs(at.y() - item.y()) <= itemReach;
}

bool MenuBarPopover::event(QEvent* event) {
    // A press anywhere else takes the focus away: the panel closes, as Escape closes it. (A popup
    // that grabs the pointer would eat that press, and cannot take the pointer while the tray
    // still holds it.) Only a press on the shown item is followed by that item's click.
    if (event->type() == QEvent::WindowDeactivate && isVisible() && !closing_) {
        pressOnItem_ = onItem(pointer_(), itemAt_);
        closePanel();
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) closePanel();
    if (event->type() == QEvent::LayoutRequest && isVisible()) relayout();
    return QWidget::event(event);
}

void MenuBarPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (shownId_.isEmpty()) return;
    closedId_ = shownId_;
    closedAt_ = pressOnItem_ || byItsItem_ ? std::optional(clock_()) : std::nullopt;
    closedGuard_ = pressOnItem_ ? Clock::duration(reopenGuard) : Clock::duration(repeatGuard);
    pressOnItem_ = false;
    const QString id = shownId_;
    shownId_.clear();
    if (panel_) {
        layout()->removeWidget(panel_);
        panel_->deleteLater();
        panel_ = nullptr;
    }
    emit closed(id);
}

void MenuBarPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    // A plain rectangle: without a compositor a window has no see-through corners.
    p.fillRect(rect(), OColor::surface.resolve(dark));
    p.setPen(QPen(OColor::border.resolve(dark), 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace ovra
