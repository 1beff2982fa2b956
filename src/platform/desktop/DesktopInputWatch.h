#pragma once
// What a passing window of the app (a tray item's panel) learns of the rest of the desktop
// without ever holding the pointer or the keyboard: each press of a pointer button anywhere on
// the screen, and a reading of the windowing system's input clock (the one its input events are
// stamped with). It also hands such a window the keyboard focus at once.
// On X11 the presses are the raw button events of the input extension, which any client may
// hear and which come even while another client holds the pointer; the clock is read as the
// time of a property change on the root window. The X server a Wayland compositor runs for X
// clients (Xwayland) hears the pointer only while it is over an X window: there a window that
// cannot be seen covers what the app asks to be heard while it listens (see cover()). Wayland
// tells a client of neither: nothing is heard there (watch() returns false). GUI thread.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRegion>
#include <QWindow>

#include <cstdint>
#include <memory>

namespace ovra {

class CoverGuard;

class DesktopInputWatch : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit DesktopInputWatch(QObject* parent = nullptr);
    ~DesktopInputWatch() override;
    DesktopInputWatch(const DesktopInputWatch&) = delete;
    DesktopInputWatch& operator=(const DesktopInputWatch&) = delete;

    // Starts listening: reads the input clock, and from that reading on tells of every press. A
    // press made before the reading (one already on its way when a window showed) is never
    // told. False when presses cannot be heard here.
    bool watch();
    // While listening through Xwayland, a see-through window covers `reach` (screen
    // rectangles, left clear of the app's own windows) until stop() or the next cover(): a press
    // there is heard, and goes to nothing under it (it is the press that closes a passing
    // window). It never takes the keyboard. Elsewhere every press is heard without it, and this
    // does nothing. False when nothing covers `reach`. Should the GUI thread stand still for
    // a quarter of a second, the cover comes down by itself (CoverGuard), and goes up again
    // once the thread runs.
    bool cover(const QRegion& reach);
    // The X server's pixels of `reach`, given in the app's pixels at a device pixel ratio of
    // `ratio`: each rectangle scaled and grown outward to whole pixels.
    static QRegion nativeReach(const QRegion& reach, qreal ratio);
    // Stops listening; a reading still on its way is dropped.
    void stop();
    bool watching() const { return watching_; }

    // Gives `window` (shown, and out of the window manager's hands) the keyboard focus now,
    // whatever moment of the input clock the app saw last, and tells the window manager of a
    // moment after it (so that it can give the focus to another window later). False where the
    // app cannot.
    static bool focus(QWindow* window);

signals:
    // The input clock's reading asked for by watch(), in milliseconds (it wraps at 2^32).
    void clockRead(quint32 time);
    // A pointer button other than a wheel's went down somewhere on the screen at `time`.
    void pressed(quint32 time);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool select(bool presses);
    void uncover();
    void answer();

    std::uint32_t clockAtom_ = 0;
    std::uint32_t catcher_ = 0; // the see-through window of cover(), once made
    std::uint32_t catcherColours_ = 0;
    bool covering_ = false;
    QRegion covered_;                   // what it covers while covering_
    std::unique_ptr<CoverGuard> guard_; // once a cover went up
    int inputOpcode_ = -1;              // the input extension's major opcode once it was found usable
    int readingsDue_ = 0;               // clock readings asked for and not yet come
    bool watching_ = false;
    bool filtering_ = false;
};

} // namespace ovra
