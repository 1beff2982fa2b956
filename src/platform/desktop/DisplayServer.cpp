/*
 * Classifies the windowing system and answers from that what the app may rely on. current()
 * gathers the platform name, the screen name and the environment, and kindFrom alone decides. The
 * pointer and grab queries ask current() afresh on each call, while mayTakeFocus works on a kind
 * it is handed.
 */
#include "platform/desktop/DisplayServer.h"

#include <QGuiApplication>
#include <QScreen>

namespace ovra {

DisplayServerKind DisplayServer::kindFrom(std::string_view platform, std::string_view firstScreen, bool waylandDisplaySet) {
    if (platform.starts_with("wayland")) return DisplayServerKind::wayland;
    if (platform != "xcb") return DisplayServerKind::other;
    // Either sign is enough: xcb with a screen "XWAYLAND0" is xwayland even when WAYLAND_DISPLAY
    // is unset.
    return firstScreen.starts_with("XWAYLAND") || waylandDisplaySet ? DisplayServerKind::xwayland : DisplayServerKind::x11;
}

DisplayServerKind DisplayServer::current() {
    // A null instance fails the cast too, so a call before the application exists gives other.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return DisplayServerKind::other;
    const QByteArray platform = QGuiApplication::platformName().toUtf8();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QByteArray name = screen ? screen->name().toUtf8() : QByteArray();
    // The views point into the two byte arrays, which must outlive this call.
    return kindFrom(std::string_view(platform.constData(), static_cast<std::size_t>(platform.size())),
                    std::string_view(name.constData(), static_cast<std::size_t>(name.size())),
                    !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

bool DisplayServer::pointerKnownEverywhere() { return current() == DisplayServerKind::x11; }

bool DisplayServer::screenGrabShowsDesktop() { return current() == DisplayServerKind::x11; }

bool DisplayServer::mayTakeFocus(DisplayServerKind kind, bool appHoldsFocus) {
    return kind != DisplayServerKind::xwayland || appHoldsFocus;
}

} // namespace ovra
