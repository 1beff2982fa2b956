#pragma once
// The drop-down of a tray item: a frameless tool window placed against the bar the click came
// on, next to the click, on the click's screen (TrayAnchor::placement). It never holds the pointer or the
// keyboard: a screen locker can always lock, another window gets its keys, and the window
// manager's shortcuts work while it shows. It takes the keyboard focus when it shows (no button
// of it has the focus until Tab moves it there) and closes on Escape, on losing the activation
// (another window taken to the front, a new window; through Xwayland not the focus the window
// manager hands straight back) and, where the windowing system lets a client hear presses
// anywhere (X11; through Xwayland off the bars of every screen), on a press or a wheel's turn
// outside it. Keys that waited in the queue while the app stood still reach none of its buttons.
// When a press on the shown item itself closed it, it notes that close, so the item's click
// that may follow the press does not reopen the panel; when the item's own click closed it, it
// notes that too, for the moment in which a tray repeats a click (a double click's second press
// comes as one more click at once). Any other close (Escape, a press elsewhere, a switch of
// windows) leaves no such note. GUI thread only.
#include "features/menubar/InputLag.h"
#include "platform/desktop/DesktopCover.h"
#include "platform/desktop/DesktopInputWatch.h"
#include "platform/desktop/ScreenArea.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace ovra {

class MenuBarPopover : public QWidget {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    // How the shown panel learns of a press elsewhere.
    enum class Dismissal {
        screenPresses,  // it hears every press on the screen, and loses the activation
        coveredPresses, // as screenPresses, but a focus it takes may be handed straight back (Xwayland)
        deactivation,   // it only loses the activation (a client hears no other client's presses)
    };
    // Hearing presses wherever the windowing system lets a client do it.
    static Dismissal platformDismissal();
    static constexpr auto reopenGuard = std::chrono::milliseconds(300);
    static constexpr auto repeatGuard = std::chrono::milliseconds(150);
    static constexpr QSize fallbackSize{280, 360};
    // A tray lays the items' square cells (22 pixels at the usual icon size) side by side: a press
    // less than a cell away from the click, along and across the bar, is on the clicked item. Any
    // point of the cell is within reach of a click anywhere in it; the middle of the next is not.
    static constexpr int cellPitch = 22;
    static constexpr int itemReach = cellPitch - 1;

    // `clock` times the reopen guard, `pointer` tells where the pointer is on the screen (both
    // injectable for tests; by default the steady clock and QCursor::pos()).
    // `dismissal` none: platformDismissal(). `screens` tells the screens (by default ScreenAreas::current()).
    explicit MenuBarPopover(std::function<Clock::time_point()> clock = {}, std::function<QPoint()> pointer = {},
                            std::optional<Dismissal> dismissal = std::nullopt, QWidget* parent = nullptr,
                            std::function<std::vector<ScreenArea>()> screens = {});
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

    // A pointer button went down somewhere on the screen: outside the shown panel, that closes
    // it. (Told by the platform's watch where it hears presses; tests call it.)
    void screenPressed();
    // A reading of the windowing system's input clock (its events' timestamps) taken just now.
    void inputClockRead(quint32 time);

    // A hosted panel's size, with a non-positive width or height replaced by the fallback.
    static QSize fittingSize(QSize hint);

signals:
    void closed(const QString& id);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    // Asks to hear the presses in TrayAnchor::pressReach() around the shown panel.
    void coverDesktop();
    // Stops listening to the screen and to the app's keys.
    void release();
    // Whether `event` for `watched` is a key for the panel that waited while the app stood still.
    bool staleKey(QObject* watched, QEvent* event);

    std::function<Clock::time_point()> clock_;
    std::function<QPoint()> pointer_;
    std::function<std::vector<ScreenArea>()> screens_;
    Dismissal dismissal_;
    DesktopInputWatch watch_;
    DesktopCover cover_;
    InputLag lag_;
    bool filteringKeys_ = false;
    bool activated_ = false; // the shown panel has had the activation
    // Through Xwayland the window manager hands a focus the panel took from another client's
    // window straight back: the first loss of the activation before the user pressed a key or a
    // button on the panel is that, not the user's doing.
    bool settling_ = false;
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
