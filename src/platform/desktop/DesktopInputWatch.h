#pragma once
// What a passing window of the app (a tray item's panel) learns of the rest of the desktop
// without ever holding the pointer or the keyboard: each press of a pointer button or turn of a
// wheel anywhere on the screen, and a reading of the windowing system's input clock (the one its
// input events are stamped with).
// On X11 the presses are the raw button events of the input extension, which any client may
// hear and which come even while another client holds the pointer. The watch hears them on a
// connection to the X server of its own, and reads the clock as the time of a change to a
// property of a window of its own: all it asks of the server ends with that connection, and
// nothing of the toolkit's connection, the app's windows or the root window changes. The X
// server a Wayland compositor runs for X clients (Xwayland) hears the pointer only while it is
// over an X window (see DesktopCover). Wayland tells a client of neither: nothing is heard there
// (watch() returns false). GUI thread.
#include <QObject>

#include <cstdint>
#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

namespace ovra {

class DesktopInputWatch : public QObject {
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
    // Stops listening; a reading still on its way is dropped.
    void stop();
    bool watching() const { return watching_; }

signals:
    // The input clock's reading asked for by watch(), in milliseconds (it wraps at 2^32).
    void clockRead(quint32 time);
    // A pointer button went down (a wheel turned) somewhere on the screen at `time`.
    void pressed(quint32 time);

private:
    bool connectOnce();
    bool select(bool presses);
    // Takes what the server sent.
    void drain();

    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::uint32_t root_ = 0;
    std::uint32_t window_ = 0; // its own, whose property changes read the clock
    std::uint32_t clockAtom_ = 0;
    int inputOpcode_ = -1;
    int readingsDue_ = 0; // clock readings asked for and not yet come
    bool tried_ = false;
    bool watching_ = false;
};

} // namespace ovra
