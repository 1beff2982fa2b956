#include "platform/desktop/DesktopFocus.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <xcb/xcb.h>

namespace ovra {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

} // namespace

bool DesktopFocus::give(QWindow* window) {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui || !window || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    // At the server's present time: the toolkit asks with the time of the last event it saw,
    // which is refused once any other window took the focus since.
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()), XCB_CURRENT_TIME));
    const bool ok = !error;
    std::free(error);
    // A window manager that asks for the focus with the last moment it saw would be refused from
    // now on, until it sees a later one: a property of the root window made and taken away again
    // is such a moment, which everyone listening to the root hears, and leaves nothing behind.
    const std::string_view name = "_OVRA_FOCUS_GIVEN";
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    if (atom) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_change_property(c, XCB_PROP_MODE_APPEND, root, atom->atom, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_delete_property(c, root, atom->atom);
        xcb_flush(c);
    }
    return ok;
}

} // namespace ovra
