#include "platform/desktop/DesktopInputWatch.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace ovra {

namespace {

// Raw events come even while another client holds the pointer from this version on.
constexpr std::uint16_t neededMinor = 1;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

bool checked(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    const bool ok = !error;
    std::free(error);
    return ok;
}

} // namespace

DesktopInputWatch::DesktopInputWatch(QObject* parent) : QObject(parent) {}

DesktopInputWatch::~DesktopInputWatch() {
    notifier_.reset();
    // The selections and the window go with the connection.
    if (connection_) xcb_disconnect(connection_);
}

bool DesktopInputWatch::connectOnce() {
    if (tried_) return inputOpcode_ >= 0;
    tried_ = true;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    const QByteArray display = qgetenv("DISPLAY");
    connection_ = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return false;
    }
    xcb_connection_t* c = connection_;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
    if (!ext || !ext->present) return false;
    const std::unique_ptr<xcb_input_xi_query_version_reply_t, FreeReply> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < neededMinor))
        return false;
    const std::string_view name = "_OVRA_INPUT_CLOCK";
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    if (!atom) return false;
    clockAtom_ = atom->atom;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    root_ = screen->root;
    // Never mapped: it only hears its own property's changes.
    window_ = xcb_generate_id(c);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (!checked(c, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window_, root_, -1, -1, 1, 1, 0,
                                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events)))
        return false;
    inputOpcode_ = ext->major_opcode;
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &DesktopInputWatch::drain);
    return true;
}

bool DesktopInputWatch::select(bool presses) {
    struct {
        xcb_input_event_mask_t head{XCB_INPUT_DEVICE_ALL_MASTER, 1};
        std::uint32_t bits = 0;
    } mask;
    mask.bits = presses ? std::uint32_t{XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS} : 0u;
    const bool ok = checked(connection_, xcb_input_xi_select_events_checked(connection_, root_, 1, &mask.head));
    // Events read while waiting for the answer wait in the library's queue.
    QMetaObject::invokeMethod(this, &DesktopInputWatch::drain, Qt::QueuedConnection);
    return ok;
}

bool DesktopInputWatch::watch() {
    stop();
    if (!connectOnce() || !select(true)) return false;
    // An empty append to its own window's property changes nothing but is stamped with the
    // clock's time by the server. The reading comes after every press made before it: from then
    // on each press is one made while the window showed.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, clockAtom_, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection_);
    ++readingsDue_;
    watching_ = true;
    return true;
}

void DesktopInputWatch::stop() {
    if (watching_) select(false);
    watching_ = false;
}

void DesktopInputWatch::drain() {
    if (!connection_) return;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
        const std::unique_ptr<xcb_generic_event_t, FreeReply> event(raw);
        const int type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(raw);
            if (change->atom != clockAtom_ || change->state != XCB_PROPERTY_NEW_VALUE || readingsDue_ == 0) continue;
            if (--readingsDue_ == 0 && watching_) emit clockRead(change->time);
            continue;
        }
        if (type != XCB_GE_GENERIC || !watching_ || readingsDue_ > 0) continue;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(raw);
        if (generic->extension != inputOpcode_ || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS) continue;
        // Buttons 4 to 7 turn a wheel: a turn outside a passing window closes it as a press does.
        emit pressed(reinterpret_cast<const xcb_input_raw_button_press_event_t*>(raw)->time);
    }
    if (xcb_connection_has_error(connection_)) {
        notifier_.reset();
        watching_ = false;
    }
}

} // namespace ovra
