#include "platform/desktop/DesktopCover.h"

#include "platform/desktop/CoverGuard.h"
#include "platform/desktop/DisplayServer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace ovra {

namespace {

// How long the GUI thread may stand still before a cover comes down without it: longer than any
// step of its own work while a panel shows (a layout, a paint, a reading of the monitors), also
// on a loaded machine, where such a step can take a few tenths of a second of the wall clock;
// short enough that a click made during a real stall is lost rarely and for less time than a
// user waits before clicking again.
constexpr auto stallBound = std::chrono::seconds(1);

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// The toolkit's connection: the cover stands among the app's windows.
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

} // namespace

DesktopCover::DesktopCover(QObject* parent) : QObject(parent) {}

DesktopCover::~DesktopCover() {
    uncover();
    guard_.reset();
    xcb_connection_t* c = x11Connection();
    if (!c || !window_) return;
    xcb_destroy_window(c, window_);
    xcb_free_colormap(c, colours_);
    xcb_flush(c);
}

bool DesktopCover::cover(const QRegion& reach, const std::vector<ScreenArea>& screens) {
    xcb_connection_t* c = x11Connection();
    if (!c || DisplayServer::current() != DisplayServerKind::xwayland) return false;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    // The app's windows are placed in its own pixels; the X server counts its own.
    const QRegion native = ScreenAreas::toNative(reach, screens);
    if (native.isEmpty() || !shape || !shape->present) {
        uncover();
        return false;
    }
    if (covering_ && reach == covered_ && screens == screens_) return true;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!window_) {
        const xcb_visualid_t visual = alphaVisual(screen);
        if (!visual) return false;
        colours_ = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colours_, screen->root, visual);
        // Wholly see-through, out of the window manager's hands; it listens to nothing itself
        // (the input extension hears its presses).
        window_ = xcb_generate_id(c);
        const std::uint32_t values[] = {0, 0, 1, colours_};
        xcb_create_window(c, 32, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP, values);
        // A kind of window no compositor hands the keyboard to (nor decorates or animates).
        const xcb_atom_t type = internAtom(c, "_NET_WM_WINDOW_TYPE");
        const xcb_atom_t dragged = internAtom(c, "_NET_WM_WINDOW_TYPE_DND");
        if (type && dragged) xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, type, XCB_ATOM_ATOM, 32, 1, &dragged);
    }
    const QRect bounds = native.boundingRect();
    const std::uint32_t place[] = {static_cast<std::uint32_t>(bounds.x()), static_cast<std::uint32_t>(bounds.y()),
                                   static_cast<std::uint32_t>(bounds.width()), static_cast<std::uint32_t>(bounds.height())};
    xcb_configure_window(c, window_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, place);
    // It takes the pointer only over `reach`: the compositor hands a press elsewhere to what is under it.
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& r : native)
        rectangles.push_back({static_cast<std::int16_t>(r.x() - bounds.x()), static_cast<std::int16_t>(r.y() - bounds.y()),
                              static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())});
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_shape_rectangles_checked(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0,
                                        static_cast<std::uint32_t>(rectangles.size()), rectangles.data()));
    const bool shaped = !error;
    std::free(error);
    if (!shaped) {
        uncover();
        return false;
    }
    const bool mapping = !covering_;
    if (mapping) xcb_map_window(c, window_);
    xcb_flush(c);
    covering_ = true;
    covered_ = reach;
    screens_ = screens;
    if (mapping) {
        if (!guard_)
            guard_ = std::make_unique<CoverGuard>(
                qEnvironmentVariable("DISPLAY").toStdString(), [] { return CoverGuard::Clock::now(); },
                [this] { QMetaObject::invokeMethod(this, &DesktopCover::answer, Qt::QueuedConnection); }, stallBound);
        guard_->covered(window_);
    }
    return true;
}

void DesktopCover::answer() {
    if (!guard_ || !guard_->answered() || !covering_) return;
    // The cover came down while this thread stood still: up again over the same reach.
    covering_ = false;
    const QRegion reach = covered_;
    const auto screens = screens_;
    cover(reach, screens);
}

void DesktopCover::uncover() {
    xcb_connection_t* c = x11Connection();
    if (!c || !covering_) return;
    xcb_unmap_window(c, window_);
    xcb_flush(c);
    covering_ = false;
    if (guard_) guard_->uncovered();
}

} // namespace ovra
