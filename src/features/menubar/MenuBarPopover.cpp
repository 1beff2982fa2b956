#include "features/menubar/MenuBarPopover.h"

#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "features/menubar/TrayAnchor.h"
#include "platform/desktop/DesktopFocus.h"
#include "platform/desktop/DisplayServer.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace ovra {

namespace {

Qt::WindowFlags flagsFor(MenuBarPopover::Dismissal dismissal) {
    const Qt::WindowFlags tool = Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    // Where presses are heard the panel stays out of the window manager's hands, as a menu
    // does: it stands where it is placed and takes the focus when it shows.
    return dismissal == MenuBarPopover::Dismissal::deactivation ? tool : tool | Qt::X11BypassWindowManagerHint;
}

} // namespace

MenuBarPopover::Dismissal MenuBarPopover::platformDismissal() {
    // A Wayland client can neither place a window of its own nor hear another client's presses.
    switch (DisplayServer::current()) {
    case DisplayServerKind::wayland: return Dismissal::deactivation;
    case DisplayServerKind::xwayland: return Dismissal::coveredPresses;
    case DisplayServerKind::x11:
    case DisplayServerKind::other: break;
    }
    return Dismissal::screenPresses;
}

MenuBarPopover::MenuBarPopover(std::function<Clock::time_point()> clock, std::function<QPoint()> pointer,
                               std::optional<Dismissal> dismissal, QWidget* parent,
                               std::function<std::vector<ScreenArea>()> screens)
    : QWidget(parent, flagsFor(dismissal.value_or(platformDismissal()))),
      clock_(clock ? std::move(clock) : [] { return Clock::now(); }),
      pointer_(pointer ? std::move(pointer) : [] { return QCursor::pos(); }),
      screens_(screens ? std::move(screens) : [] { return ScreenAreas::current(); }),
      dismissal_(dismissal.value_or(platformDismissal())) {
    setObjectName(QStringLiteral("menuBarPopover"));
    // The panel itself takes the focus when it shows, so no button of it has it before Tab
    // gives it one.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&watch_, &DesktopInputWatch::clockRead, this, &MenuBarPopover::inputClockRead);
    connect(&watch_, &DesktopInputWatch::pressed, this, [this](quint32 time) {
        lag_.note(time, clock_());
        screenPressed();
    });
}

QSize MenuBarPopover::fittingSize(QSize hint) {
    return {hint.width() > 0 ? hint.width() : fallbackSize.width(), hint.height() > 0 ? hint.height() : fallbackSize.height()};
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
    settling_ = dismissal_ == Dismissal::coveredPresses;
    // Through Xwayland a focus taken from another client's window goes straight back to it, and
    // the panel would close as it opened: it takes the focus only from a window of the app's.
    const bool takeFocus = DisplayServer::mayTakeFocus(DisplayServer::current(), QGuiApplication::focusWindow() != nullptr);
    panel->setParent(this);
    layout()->addWidget(panel);
    relayout();
    setFocus();
    show();
    raise();
    lag_.reset();
    if (!filteringKeys_) {
        qApp->installEventFilter(this);
        filteringKeys_ = true;
    }
    if (takeFocus) activateWindow();
    if (dismissal_ == Dismissal::deactivation || !windowHandle()) return;
    // Out of the window manager's hands the window gets the focus only by asking for it, and
    // at once: the activation asked for above carries the moment of the last event the app saw,
    // and is refused when any window took the focus since.
    if (takeFocus) DesktopFocus::give(windowHandle());
    if (watch_.watch()) coverDesktop();
}

void MenuBarPopover::coverDesktop() {
    const auto screens = screens_();
    cover_.cover(TrayAnchor::pressReach(screens, geometry()), screens);
}

void MenuBarPopover::release() {
    cover_.uncover();
    watch_.stop();
    if (filteringKeys_) qApp->removeEventFilter(this);
    filteringKeys_ = false;
    activated_ = false;
    settling_ = false;
}

void MenuBarPopover::relayout() {
    if (!panel_) return;
    panel_->ensurePolished();
    panel_->adjustSize();
    const QSize size = fittingSize(panel_->size());
    const auto screens = screens_();
    setFixedSize(size);
    move(TrayAnchor::placement(size, TrayAnchor::at(anchor_.value_or(itemAt_), screens), screens));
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

void MenuBarPopover::screenPressed() {
    if (!isVisible() || closing_) return;
    const QPoint at = pointer_();
    if (geometry().contains(at)) return; // the panel's own press
    pressOnItem_ = onItem(at, itemAt_);
    closePanel();
}

void MenuBarPopover::inputClockRead(quint32 time) { lag_.note(time, clock_()); }

bool MenuBarPopover::event(QEvent* event) {
    // Losing the activation it had closes the panel, as Escape does: a press elsewhere that
    // took another window to the front, a new window, a switch of windows. Only a press on the
    // shown item is followed by that item's click. A window manager that never gave the
    // activation says nothing by taking it from another window.
    if (event->type() == QEvent::WindowActivate) activated_ = true;
    if (event->type() == QEvent::WindowDeactivate && activated_ && isVisible() && !closing_) {
        if (settling_) {
            // Handed back: the panel stays, and closes on a press outside it.
            settling_ = false;
            activated_ = false;
        } else {
            pressOnItem_ = onItem(pointer_(), itemAt_);
            closePanel();
        }
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) closePanel();
    if (event->type() == QEvent::LayoutRequest && isVisible()) {
        relayout();
        if (cover_.covering()) coverDesktop();
    }
    return QWidget::event(event);
}

bool MenuBarPopover::staleKey(QObject* watched, QEvent* event) {
    const auto type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    const bool pointer = type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease;
    if (!key && !pointer) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget))) return false;
    // The user's own key or press on the panel: a loss of the activation from now on is theirs.
    if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress) settling_ = false;
    const auto stamp = static_cast<quint32>(static_cast<QInputEvent*>(event)->timestamp());
    const auto handled = clock_();
    const bool stale = key && lag_.isStale(stamp, handled);
    lag_.note(stamp, handled);
    return stale;
}

bool MenuBarPopover::eventFilter(QObject* watched, QEvent* event) {
    if (isVisible() && staleKey(watched, event)) {
        // Typed while the app stood still, meant for whatever had the focus then: Escape still
        // closes the panel, nothing else reaches it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) closePanel();
        return true;
    }
    return QWidget::eventFilter(watched, event);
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
