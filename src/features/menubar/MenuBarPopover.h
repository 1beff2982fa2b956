#pragma once
// The drop-down of a tray item: a frameless tool window placed below the click (above it when
// the screen has no room below), clamped to the screen, closing on a press elsewhere or on Escape.
// Where a client may hold the pointer (X11) the shown panel holds the pointer and the keyboard,
// as a menu does: a press anywhere outside it reaches it and closes it, whether or not the window
// manager ever gave it the activation (many never activate such a window). Elsewhere (Wayland),
// or when another program kept the pointer through every attempt, it closes when it loses the activation it was given.
// When a press on the shown item itself closed it, it notes that close, so the item's click
// that may follow the press does not reopen the panel; when the item's own click closed it, it
// notes that too, for the moment in which a tray repeats a click (a double click's second press
// comes as one more click at once). Any other close (Escape, a press elsewhere, a switch of
// windows) leaves no such note. GUI thread only.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace ovra {

class MenuBarPopover : public QWidget {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    // How the shown panel learns of a press elsewhere.
    enum class Dismissal {
        pointerHold,  // it holds the pointer and the keyboard while shown
        deactivation, // it closes when it loses the activation
    };
    // Holding the pointer wherever the windowing system lets a client do it.
    static Dismissal platformDismissal();
    static constexpr auto reopenGuard = std::chrono::milliseconds(300);
    static constexpr auto repeatGuard = std::chrono::milliseconds(150);
    static constexpr QSize fallbackSize{280, 360};
    static constexpr int gap = 14;       // between the click and the panel's edge
    static constexpr int itemReach = 24; // the pointer within this many pixels of the click is on the item

    // `clock` times the reopen guard, `pointer` tells where the pointer is on the screen (both
    // injectable for tests; by default the steady clock and QCursor::pos()).
    // `dismissal` none: platformDismissal().
    explicit MenuBarPopover(std::function<Clock::time_point()> clock = {}, std::function<QPoint()> pointer = {},
                            std::optional<Dismissal> dismissal = std::nullopt, QWidget* parent = nullptr);
    Dismissal dismissal() const { return dismissal_; }

    // Shows `panel` (taking it) for item `id` near `anchor` (screen point; none: the pointer).
    void showPanel(const QString& id, QWidget* panel, std::optional<QPoint> anchor);
    void closePanel();
    // The shown item's own click closes the panel: the tray's repeat of that click that follows
    // at once does not reopen it, a click of the user's after it does.
    void closeByItsItem();
    const QString& shownId() const { return shownId_; }
    QWidget* panel() const { return panel_; }
    // The same item's click arrives right after the press on it (or the click) that closed its panel.
    bool closedJustNowFor(const QString& id) const;
    // Whether screen point `at` lies on the item clicked at `item`.
    static bool onItem(QPoint at, QPoint item);

    // Top-left of a panel of `size` for a click at `anchor` on a screen of `available` geometry.
    static QPoint placement(QSize size, QPoint anchor, const QRect& available);
    // A hosted panel's size, with a non-positive width or height replaced by the fallback.
    static QSize fittingSize(QSize hint);

signals:
    void closed(const QString& id);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    // Takes the pointer and the keyboard for the shown panel; while another client still holds
    // them (the tray, until the button comes up) it tries again a moment later, for a while.
    void holdPointer();
    // Lets go of what holdPointer() took.
    void release();

    std::function<Clock::time_point()> clock_;
    std::function<QPoint()> pointer_;
    Dismissal dismissal_;
    int holdAttempts_ = 0;
    bool holdingPointer_ = false, holdingKeys_ = false, filteringKeys_ = false;
    bool holdGivenUp_ = false; // every attempt to hold the pointer failed: the activation tells of a press elsewhere
    bool activated_ = false;   // the window manager gave the shown panel the activation
    QPointer<QWidget> panel_;
    QString shownId_;
    QString closedId_;
    std::optional<Clock::time_point> closedAt_;
    std::optional<QPoint> anchor_;
    Clock::duration closedGuard_{}; // how long the last close guards its item's next click
    QPoint itemAt_;                 // where the shown item was clicked
    bool pressOnItem_ = false;      // the activation went away while the pointer was on the item
    bool byItsItem_ = false;        // the item's own click is closing the panel
    bool closing_ = false;          // the panel is being hidden on purpose: the activation it loses says nothing
};

} // namespace ovra
