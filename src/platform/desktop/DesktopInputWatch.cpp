#include "platform/desktop/DesktopInputWatch.h"

#include "platform/desktop/CoverGuard.h"
#include "platform/desktop/DisplayServer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <sys/uio.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace ovra {

namespace {

// The input extension's wire format (version 2), as far as it is used here.
xcb_extension_t inputExtension{"XInputExtension", 0};
constexpr std::uint8_t selectEventsRequest = 46;
constexpr std::uint8_t queryVersionRequest = 47;
constexpr std::uint16_t allMasterDevices = 1;
constexpr std::uint16_t rawButtonPress = 15;
// Raw events come even while another client holds the pointer from this version on.
constexpr std::uint16_t neededMinor = 1;
// The last version the app's toolkit may have announced on the same connection: asking for a
// lower one than it did is refused.
constexpr std::uint16_t askedMinor = 4;

// How long the GUI thread may stand still before a cover comes down without it: longer than any
// step of its own work while a panel shows (a layout, a paint, a reading of the monitors), short
// enough that a click made during a stall is lost rarely and for less time than a user waits
// before clicking again.
constexpr auto stallBound = std::chrono::milliseconds(250);

// The shape extension's request that sets a window's input region.
xcb_extension_t shapeExtension{"SHAPE", 0};
constexpr std::uint8_t shapeRectanglesRequest = 1;
constexpr std::uint8_t shapeSet = 0;
constexpr std::uint8_t shapeInput = 2;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

xcb_connection_t* x11Connection() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* c, std::string_view name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A visual with an alpha channel, whose windows the compositor shows see-through.
xcb_visualid_t alphaVisual(const xcb_screen_t* screen) {
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth)) {
        if (depth.data->depth != 32) continue;
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual))
            if (visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return visual.data->visual_id;
    }
    return 0;
}

template <typename T>
T readAt(const void* data, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(data) + offset, sizeof value);
    return value;
}

// The extension's major opcode when the server speaks version 2.1 or later to this client.
int usableInputOpcode(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &inputExtension);
    if (!ext || !ext->present) return -1;
    std::array<std::uint16_t, 4> request{0, 0, 2, askedMinor}; // opcodes and length filled in below
    iovec parts[1] = {{request.data(), sizeof request}};
    const xcb_protocol_request_t info{1, &inputExtension, queryVersionRequest, 0};
    const unsigned int sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, parts, &info);
    xcb_generic_error_t* error = nullptr;
    const std::unique_ptr<void, FreeReply> reply(xcb_wait_for_reply(c, sequence, &error));
    std::free(error);
    if (!reply) return -1;
    const auto major = readAt<std::uint16_t>(reply.get(), 8);
    const auto minor = readAt<std::uint16_t>(reply.get(), 10);
    return major > 2 || (major == 2 && minor >= neededMinor) ? ext->major_opcode : -1;
}

} // namespace

DesktopInputWatch::DesktopInputWatch(QObject* parent) : QObject(parent) {}

DesktopInputWatch::~DesktopInputWatch() {
    stop();
    guard_.reset();
    xcb_connection_t* c = x11Connection();
    if (!c || !catcher_) return;
    xcb_destroy_window(c, catcher_);
    xcb_free_colormap(c, catcherColours_);
    xcb_flush(c);
}

bool DesktopInputWatch::select(bool presses) {
    xcb_connection_t* c = x11Connection();
    if (!c || inputOpcode_ < 0) return false;
    // Header (opcodes and length filled in by the library), the window, one mask; then the
    // mask for every master device: one word of event bits.
    struct {
        std::uint32_t header = 0;
        std::uint32_t window = 0;
        std::uint16_t masks = 1, pad = 0;
        std::uint16_t device = allMasterDevices, words = 1;
        std::uint32_t bits = 0;
    } request;
    request.bits = presses ? 1u << rawButtonPress : 0u;
    const xcb_protocol_request_t info{1, &inputExtension, selectEventsRequest, 1};
    bool ok = true;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        request.window = it.data->root;
        iovec parts[1] = {{&request, sizeof request}};
        const xcb_void_cookie_t cookie{xcb_send_request(c, XCB_REQUEST_CHECKED, parts, &info)};
        xcb_generic_error_t* error = xcb_request_check(c, cookie);
        ok = ok && !error;
        std::free(error);
    }
    return ok;
}

bool DesktopInputWatch::watch() {
    stop();
    xcb_connection_t* c = x11Connection();
    if (!c) return false;
    if (inputOpcode_ < 0) inputOpcode_ = usableInputOpcode(c);
    if (inputOpcode_ < 0) return false;
    if (!clockAtom_) clockAtom_ = internAtom(c, "_OVRA_INPUT_CLOCK");
    if (!clockAtom_) return false;
    if (!filtering_) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filtering_ = true;
    }
    if (!select(true)) {
        stop();
        return false;
    }
    // An empty append to a property of the root window changes nothing but is stamped with the
    // clock's time by the server (the toolkit listens for changes on the root). The reading
    // comes after every press made before it: from then on each press is one made while the
    // window showed.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_change_property(c, XCB_PROP_MODE_APPEND, root, clockAtom_, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    ++readingsDue_;
    watching_ = true;
    return true;
}

QRegion DesktopInputWatch::nativeReach(const QRegion& reach, qreal ratio) {
    if (ratio == 1.0) return reach;
    QRegion native;
    for (const QRect& r : reach) {
        const int left = static_cast<int>(std::floor(r.x() * ratio));
        const int top = static_cast<int>(std::floor(r.y() * ratio));
        const int right = static_cast<int>(std::ceil((r.x() + r.width()) * ratio));
        const int bottom = static_cast<int>(std::ceil((r.y() + r.height()) * ratio));
        native += QRect(left, top, right - left, bottom - top);
    }
    return native;
}

bool DesktopInputWatch::cover(const QRegion& reach) {
    xcb_connection_t* c = x11Connection();
    if (!c || !watching_ || DisplayServer::current() != DisplayServerKind::xwayland) return false;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &shapeExtension);
    if (reach.isEmpty() || !shape || !shape->present) {
        uncover();
        return false;
    }
    if (covering_ && reach == covered_) return true;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!catcher_) {
        const xcb_visualid_t visual = alphaVisual(screen);
        if (!visual) return false;
        catcherColours_ = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, catcherColours_, screen->root, visual);
        // Wholly see-through, out of the window manager's hands; it listens to nothing itself
        // (the input extension hears its presses on the root).
        catcher_ = xcb_generate_id(c);
        const std::uint32_t values[] = {0, 0, 1, catcherColours_};
        xcb_create_window(c, 32, catcher_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP, values);
        // A kind of window no compositor hands the keyboard to (nor decorates or animates).
        const xcb_atom_t type = internAtom(c, "_NET_WM_WINDOW_TYPE");
        const xcb_atom_t dragged = internAtom(c, "_NET_WM_WINDOW_TYPE_DND");
        if (type && dragged) xcb_change_property(c, XCB_PROP_MODE_REPLACE, catcher_, type, XCB_ATOM_ATOM, 32, 1, &dragged);
    }
    // The app's windows are placed in its own pixels; the X server counts its own.
    const QRegion native = nativeReach(reach, qGuiApp->devicePixelRatio());
    const QRect bounds = native.boundingRect();
    const std::uint32_t place[] = {static_cast<std::uint32_t>(bounds.x()), static_cast<std::uint32_t>(bounds.y()),
                                   static_cast<std::uint32_t>(bounds.width()), static_cast<std::uint32_t>(bounds.height())};
    xcb_configure_window(c, catcher_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, place);
    // It takes the pointer only over `reach`: the compositor hands a press elsewhere to what is under it.
    struct {
        std::uint32_t header = 0;
        std::uint8_t operation = shapeSet, kind = shapeInput, ordering = 0, pad = 0;
        std::uint32_t window = 0;
        std::int16_t x = 0, y = 0;
    } request;
    request.window = catcher_;
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& r : native)
        rectangles.push_back({static_cast<std::int16_t>(r.x() - bounds.x()), static_cast<std::int16_t>(r.y() - bounds.y()),
                              static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())});
    iovec parts[2] = {{&request, sizeof request}, {rectangles.data(), rectangles.size() * sizeof(xcb_rectangle_t)}};
    const xcb_protocol_request_t info{2, &shapeExtension, shapeRectanglesRequest, 1};
    const xcb_void_cookie_t cookie{xcb_send_request(c, XCB_REQUEST_CHECKED, parts, &info)};
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    const bool shaped = !error;
    std::free(error);
    if (!shaped) {
        uncover();
        return false;
    }
    const bool mapping = !covering_;
    if (mapping) xcb_map_window(c, catcher_);
    xcb_flush(c);
    covering_ = true;
    covered_ = reach;
    if (mapping) {
        if (!guard_)
            guard_ = std::make_unique<CoverGuard>(
                qEnvironmentVariable("DISPLAY").toStdString(), [] { return CoverGuard::Clock::now(); },
                [this] { QMetaObject::invokeMethod(this, &DesktopInputWatch::answer, Qt::QueuedConnection); }, stallBound);
        guard_->covered(catcher_);
    }
    return true;
}

void DesktopInputWatch::answer() {
    if (!guard_ || !guard_->answered() || !covering_) return;
    // The cover came down while this thread stood still: up again over the same reach.
    covering_ = false;
    const QRegion reach = covered_;
    cover(reach);
}

void DesktopInputWatch::uncover() {
    xcb_connection_t* c = x11Connection();
    if (!c || !covering_) return;
    xcb_unmap_window(c, catcher_);
    xcb_flush(c);
    covering_ = false;
    if (guard_) guard_->uncovered();
}

void DesktopInputWatch::stop() {
    uncover();
    if (watching_) select(false);
    watching_ = false;
    // The readings asked for still come; they are not taken for the next watch's.
    if (filtering_ && readingsDue_ == 0) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        filtering_ = false;
    }
}

bool DesktopInputWatch::focus(QWindow* window) {
    xcb_connection_t* c = x11Connection();
    if (!c || !window) return false;
    // At the server's present time: the toolkit asks with the time of the last event it saw,
    // which is refused once any other window took the focus since.
    const auto cookie =
        xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()), XCB_CURRENT_TIME);
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    const bool ok = !error;
    std::free(error);
    // A window manager that asks for the focus with the last moment it saw would be refused
    // from now on, until it sees a later one: an empty append to a property of the root window
    // (changing nothing) is such a moment, which everyone listening to the root hears.
    if (const xcb_atom_t given = internAtom(c, "_OVRA_FOCUS_GIVEN")) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_change_property(c, XCB_PROP_MODE_APPEND, root, given, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c);
    }
    return ok;
}

bool DesktopInputWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->atom != clockAtom_ || readingsDue_ == 0) return false;
        const bool current = --readingsDue_ == 0 && watching_;
        if (current) emit clockRead(change->time);
        if (readingsDue_ == 0 && !watching_) stop();
        return true;
    }
    if (type != XCB_GE_GENERIC || !watching_ || readingsDue_ > 0) return false;
    // A generic event: its extension's opcode, then its own type, device, time and detail.
    if (readAt<std::uint8_t>(message, 1) != inputOpcode_ || readAt<std::uint16_t>(message, 8) != rawButtonPress) return false;
    const auto time = readAt<std::uint32_t>(message, 12);
    const auto button = readAt<std::uint32_t>(message, 16);
    // Buttons 4 to 7 turn a wheel.
    if (button < 4 || button > 7) emit pressed(time);
    return false;
}

} // namespace ovra
