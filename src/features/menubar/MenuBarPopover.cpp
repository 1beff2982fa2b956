#include "features/menubar/MenuBarPopover.h"

#include "design/AppAppearance.h"
#include "design/OColor.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace ovra {

namespace {

Qt::WindowFlags flagsFor(MenuBarPopover::Dismissal dismissal) {
    const Qt::WindowFlags common = Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    if (dismissal == MenuBarPopover::Dismissal::pointerHold) return Qt::Popup | common;
    return Qt::Tool | Qt::WindowStaysOnTopHint | common;
}

} // namespace

MenuBarPopover::Dismissal MenuBarPopover::platformDismissal() {
    // A Wayland client can neither place a window of its own nor hold the pointer.
    return QGuiApplication::platformName().startsWith(QStringLiteral("wayland")) ? Dismissal::deactivation
                                                                                 : Dismissal::pointerHold;
}

MenuBarPopover::MenuBarPopover(std::function<Clock::time_point()> clock, std::function<QPoint()> pointer,
                               std::optional<Dismissal> dismissal, QWidget* parent)
    : QWidget(parent, flagsFor(dismissal.value_or(platformDismissal()))),
      clock_(clock ? std::move(clock) : [] { return Clock::now(); }),
      pointer_(pointer ? std::move(pointer) : [] { return QCursor::pos(); }),
      dismissal_(dismissal.value_or(platformDismissal())) {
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
    if (dismissal_ == Dismissal::deactivation) {
        activateWindow();
        return;
    }
    holdAttempts_ = 0;
    holdPointer();
}

void MenuBarPopover::holdPointer() {
    // Showing a popup takes the pointer and the keyboard already; when that failed, only asking
    // again helps. About two seconds of attempts: a tray holds the pointer for a click's length.
    constexpr int attempts = 40;
    QWindow* window = windowHandle();
    if (!isVisible() || !window) return;
    if (window->setMouseGrabEnabled(true) && window->setKeyboardGrabEnabled(true)) return;
    if (++holdAttempts_ < attempts) QTimer::singleShot(50, this, &MenuBarPopover::holdPointer);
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
    // Without the pointer a press anywhere else shows only as the activation going away: the
    // panel closes, as Escape closes it. Only a press on the shown item is followed by that
    // item's click. A panel that holds the pointer sees the press itself, and activation says
    // nothing about it (a window manager may take away at will what it never gave).
    if (event->type() == QEvent::WindowDeactivate && dismissal_ == Dismissal::deactivation && isVisible() && !closing_) {
        pressOnItem_ = onItem(pointer_(), itemAt_);
        closePanel();
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) closePanel();
    if (event->type() == QEvent::LayoutRequest && isVisible()) relayout();
    return QWidget::event(event);
}

void MenuBarPopover::mousePressEvent(QMouseEvent* event) {
    // A press outside the panel while it holds the pointer: it closes (the base class sees to
    // that); a press on the shown item may still reach the tray as that item's click.
    if (!rect().contains(event->position().toPoint())) pressOnItem_ = onItem(event->globalPosition().toPoint(), itemAt_);
    QWidget::mousePressEvent(event);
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
