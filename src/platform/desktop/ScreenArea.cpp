/*
 * Converts between the app's pixels and the windowing system's, and lists the screens with their
 * usable areas. current() makes one ScreenArea per screen and, when there are several, asks the X
 * server for the work area, which withWorkArea() cuts up per screen in native pixels and maps
 * back. Every conversion scales the distance from the screen's top-left corner by ratio(); points
 * are rounded to the nearest pixel, regions outward.
 */
#include "platform/desktop/ScreenArea.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <xcb/xcb.h>

namespace ovra {

namespace {

// xcb replies are allocated with malloc, so they must be released with free() rather than delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// A cardinal list on the root window of the toolkit's X connection.
std::vector<std::uint32_t> rootCardinals(xcb_connection_t* c, std::string_view name) {
    // The 1 asks for an existing atom only: a name nobody has interned comes back as atom 0 and
    // gives an empty list.
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    if (!atom || !atom->atom) return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_CARDINAL, 0, 1024), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and each value takes four, so 16 bytes make 4 values.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// The X work area of the current desktop, where the window manager states one.
std::optional<QRect> x11WorkArea() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui || QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return std::nullopt;
    const auto areas = rootCardinals(c, "_NET_WORKAREA");
    if (areas.size() < 4) return std::nullopt;
    const auto desktop = rootCardinals(c, "_NET_CURRENT_DESKTOP");
    // Each desktop has four values: x, y, width and height. Desktop 2 therefore starts at index 8;
    // if the list is too short for that, the first area is used.
    std::size_t at = desktop.empty() ? 0 : std::size_t{desktop.front()} * 4;
    if (at + 4 > areas.size()) at = 0;
    return QRect(static_cast<int>(areas[at]), static_cast<int>(areas[at + 1]), static_cast<int>(areas[at + 2]),
                 static_cast<int>(areas[at + 3]));
}

} // namespace

// Stays above zero, so fromNative() can divide by it: an empty geometry gives 1, and an invalid
// native rectangle falls back to geometry.
qreal ScreenArea::ratio() const { return geometry.width() > 0 ? qreal(nativeGeometry().width()) / geometry.width() : 1.0; }

// For a screen whose corner is at x 100 in both systems and a ratio of 1.5, x 140 lies 40 in and
// maps to 100 + 60 = 160.
QPoint ScreenArea::toNative(QPoint p) const {
    const qreal r = ratio();
    const QPoint o = geometry.topLeft();
    return nativeGeometry().topLeft() + QPoint(qRound((p.x() - o.x()) * r), qRound((p.y() - o.y()) * r));
}

QPoint ScreenArea::fromNative(QPoint p) const {
    const qreal r = ratio();
    const QPoint o = nativeGeometry().topLeft();
    return geometry.topLeft() + QPoint(qRound((p.x() - o.x()) / r), qRound((p.y() - o.y()) / r));
}

std::vector<ScreenArea> ScreenAreas::current() {
    std::vector<ScreenArea> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const auto add = [&](const QScreen* s) {
        const QRect g = s->geometry();
        const qreal r = s->devicePixelRatio();
        out.push_back({g, s->availableGeometry(), QRect(g.topLeft(), QSize(qRound(g.width() * r), qRound(g.height() * r)))});
    };
    if (primary) add(primary);
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary) add(s);
    if (out.size() > 1)
        if (const auto area = x11WorkArea()) return withWorkArea(std::move(out), *area);
    return out;
}

std::vector<ScreenArea> ScreenAreas::withWorkArea(std::vector<ScreenArea> screens, const QRect& workArea) {
    if (!workArea.isValid()) return screens;
    // One screen that already has a reserved strip is enough to leave the whole list as it came.
    for (const ScreenArea& s : screens)
        if (s.available != s.geometry) return screens;
    for (ScreenArea& s : screens) {
        const QRect part = workArea.intersected(s.nativeGeometry());
        // A screen the work area does not touch keeps its available area instead of getting an
        // empty one.
        if (part.isEmpty()) continue;
        const QPoint from = s.fromNative(part.topLeft());
        // Maps the corner just past the part, since QRect's own bottom-right is inclusive; the
        // pixel comes off again below. At ratio 2 from origin 0, a part 200 wide maps to 0 and
        // 100, giving pixels 0 to 99. The intersection stops rounding from reaching past the
        // screen.
        const QPoint to = s.fromNative(part.topLeft() + QPoint(part.width(), part.height()));
        s.available = QRect(from, to - QPoint(1, 1)).intersected(s.geometry);
    }
    return screens;
}

// Where screens overlap, the earliest in the list wins.
int ScreenAreas::at(const std::vector<ScreenArea>& screens, QPoint p) {
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].geometry.contains(p)) return static_cast<int>(i);
    return -1;
}

QRegion ScreenAreas::toNative(const QRegion& reach, const std::vector<ScreenArea>& screens) {
    QRegion native;
    for (const ScreenArea& s : screens) {
        const qreal r = s.ratio();
        const QPoint from = s.geometry.topLeft(), to = s.nativeGeometry().topLeft();
        for (const QRect& piece : reach.intersected(s.geometry)) {
            // Near edges round down and far edges up, so no partly covered pixel is lost. At ratio
            // 1.5 from origin 0, a piece from x 1 to 3 spans 1.5 to 4.5 and becomes 1 to 5.
            const auto scaled = [&](int v, int origin, int target, bool up) {
                const double x = target + (v - origin) * r;
                return static_cast<int>(up ? std::ceil(x) : std::floor(x));
            };
            const int left = scaled(piece.x(), from.x(), to.x(), false);
            const int top = scaled(piece.y(), from.y(), to.y(), false);
            const int right = scaled(piece.x() + piece.width(), from.x(), to.x(), true);
            const int bottom = scaled(piece.y() + piece.height(), from.y(), to.y(), true);
            native += QRect(left, top, right - left, bottom - top);
        }
    }
    return native;
}

} // namespace ovra
