/*
 * Answers whether transparent windows are blended, trying the cheapest evidence first: a forced
 * test value, then the Qt platform name, and only on X11 a round trip to the server. Without a
 * QGuiApplication, or without an X11 connection, the answer is false.
 */
#include "platform/desktop/WindowCompositing.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace ovra {

namespace {

// Empty means that the desktop is asked; passing an empty optional to setForTesting brings that
// back.
std::optional<bool>& forced() {
    static std::optional<bool> value;
    return value;
}

// xcb allocates replies with malloc, so they must be released with free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// Whether a compositing manager owns the selection of any of the display's screens.
bool x11Compositor(xcb_connection_t* connection) {
    const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
    for (int screen = 0; screen < screens; ++screen) {
        // Screen 0 gives _NET_WM_CM_S0, screen 1 gives _NET_WM_CM_S1; one owned selection is
        // enough.
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        // Only if it exists: an atom nobody ever made has no owner.
        const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.constData()), nullptr));
        if (!atom || atom->atom == XCB_ATOM_NONE) continue;
        const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> owner(
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
        if (owner && owner->owner != XCB_WINDOW_NONE) return true;
    }
    return false;
}

} // namespace

bool WindowCompositing::active() {
    if (forced()) return *forced();
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui) return false;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection && x11Compositor(connection);
}

void WindowCompositing::setForTesting(std::optional<bool> active) { forced() = active; }

} // namespace ovra
