#include "features/menubar/MenuBarPopover.h"

#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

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
    const Qt::WindowFlags tool = Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    // A window manager that takes the window in (a frame of its own around it) unmaps it for a
    // moment, and with that the pointer it held is let go: the panel stays out of its hands, as
    // a menu does.
    return dismissal == MenuBarPopover::Dismissal::pointerHold ? tool | Qt::X11BypassWindowManagerHint : tool;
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
    // Asked for, not counted on: many window managers never give a tray's panel the activation.
    activateWindow();
    if (dismissal_ == Dismissal::deactivation) return;
    holdAttempts_ = 0;
    holdGivenUp_ = false;
    holdPointer();
}

void MenuBarPopover::holdPointer() {
    // The tray holds the pointer until the button that clicked its item comes up, and a window
    // manager may hold it a moment while it maps the window: asking again a little later helps.
    // About two seconds of attempts.
    constexpr int attempts = 40;
    QWindow* window = windowHandle();
    if (!isVisible() || !window) return;
    if (!holdingPointer_) holdingPointer_ = window->setMouseGrabEnabled(true);
    if (!holdingKeys_) holdingKeys_ = window->setKeyboardGrabEnabled(true);
    if (holdingKeys_ && !filteringKeys_) {
        // Whichever window of the app the windowing system hands the held keys to, Escape is the panel's.
        qApp->installEventFilter(this);
        filteringKeys_ = true;
    }
    if (holdingPointer_ && holdingKeys_) return;
    if (++holdAttempts_ < attempts)
        QTimer::singleShot(50, this, &MenuBarPopover::holdPointer);
    else
        holdGivenUp_ = !holdingPointer_;
}

void MenuBarPopover::release() {
    if (QWindow* window = windowHandle()) {
        if (holdingPointer_) window->setMouseGrabEnabled(false);
        if (holdingKeys_) window->setKeyboardGrabEnabled(false);
    }
    holdingPointer_ = holdingKeys_ = false;
    if (filteringKeys_) qApp->removeEventFilter(this);
    filteringKeys_ = false;
    activated_ = false;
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
    hide(); // lets go of the pointer and the keyboard (hideEvent)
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
    // A panel that holds the pointer sees a press elsewhere itself (below). One that does not
    // (Wayland, or while another program kept the pointer through every attempt) learns of it only as the activation
    // it was given going away: it closes then, as Escape closes it. A window manager that never
    // gave the activation says nothing by taking it from another window. Only a press on the
    // shown item is followed by that item's click.
    if (event->type() == QEvent::WindowActivate) activated_ = true;
    const bool unheld = dismissal_ == Dismissal::deactivation || holdGivenUp_;
    if (event->type() == QEvent::WindowDeactivate && activated_ && unheld && isVisible() && !closing_) {
        pressOnItem_ = onItem(pointer_(), itemAt_);
        closePanel();
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) closePanel();
    if (event->type() == QEvent::LayoutRequest && isVisible()) relayout();
    return QWidget::event(event);
}

bool MenuBarPopover::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isVisible() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        closePanel();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MenuBarPopover::mousePressEvent(QMouseEvent* event) {
    // While the panel holds the pointer, a press anywhere outside it comes here: it closes the
    // panel and goes no further. A press on the shown item notes that, so the item's click that
    // a tray may still see (its button coming up) does not reopen it.
    if (!rect().contains(event->position().toPoint())) {
        pressOnItem_ = onItem(event->globalPosition().toPoint(), itemAt_);
        closePanel();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MenuBarPopover::hideEvent(QHideEvent* event) {
    release();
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
