/*
 * Turns what is known of a tray click into a screen, a bar strip and a corner for the panel. of()
 * decides which point to believe and hands it to at(), which finds the screen and strip under it;
 * placement() then works from that click. These and pressReach() take their strips from bars(), so
 * a strip that had to be assumed is the same for each of them.
 */
#include "features/menubar/TrayAnchor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ovra {

namespace {

// The strips of `s` outside its available area, along the top, bottom, left and right edges.
std::vector<QRect> statedBars(const ScreenArea& s) {
    std::vector<QRect> out;
    const QRect& g = s.geometry;
    const QRect a = s.available.intersected(g);
    // An empty overlap counts as nothing stated, not as one bar covering the whole screen.
    if (!a.isValid() || a == g) return out;
    // QRect's bottom() and right() name the last pixel inside, hence the 1s: on a screen from y 0
    // whose available area starts at y 32, the strip is rows 0 to 31. Side strips run the full
    // height and so share the corners with the top and bottom ones.
    if (a.top() > g.top()) out.emplace_back(QPoint(g.left(), g.top()), QPoint(g.right(), a.top() - 1));
    if (a.bottom() < g.bottom()) out.emplace_back(QPoint(g.left(), a.bottom() + 1), g.bottomRight());
    if (a.left() > g.left()) out.emplace_back(QPoint(g.left(), g.top()), QPoint(a.left() - 1, g.bottom()));
    if (a.right() < g.right()) out.emplace_back(QPoint(a.right() + 1, g.top()), QPoint(g.right(), g.bottom()));
    return out;
}

// A strip along `edge` of `g`, `thickness` pixels deep.
QRect strip(const QRect& g, BarEdge edge, int thickness) {
    switch (edge) {
    case BarEdge::bottom: return {g.left(), g.bottom() + 1 - thickness, g.width(), thickness};
    case BarEdge::left: return {g.left(), g.top(), thickness, g.height()};
    case BarEdge::right: return {g.right() + 1 - thickness, g.top(), thickness, g.height()};
    case BarEdge::top:
    case BarEdge::none: break;
    }
    return {g.left(), g.top(), g.width(), thickness};
}

int depth(const QRect& bar, BarEdge edge) { return edge == BarEdge::left || edge == BarEdge::right ? bar.width() : bar.height(); }

// A host's point in the app's pixels: one in the windowing system's pixels on a screen, else one
// in a compositor's device pixels that its scale puts on a bar (else on a screen at all).
std::optional<QPoint> fromHost(QPoint p, const std::vector<ScreenArea>& screens, qreal deviceScale) {
    for (const ScreenArea& s : screens)
        if (s.nativeGeometry().contains(p)) return s.fromNative(p);
    std::vector<qreal> scales;
    if (deviceScale > 1) scales.push_back(deviceScale);
    scales.insert(scales.end(), TrayAnchor::deviceScales.begin(), TrayAnchor::deviceScales.end());
    std::optional<QPoint> onScreen;
    for (const qreal scale : scales) {
        // For (2500, 20) on a single 1920 wide screen whose native pixels equal the app's, 1.25
        // gives x 2000, off the screen; 1.5 gives (1666, 13), which a 28 pixel top bar contains.
        const QPoint q(static_cast<int>(std::floor(p.x() / scale)), static_cast<int>(std::floor(p.y() / scale)));
        for (std::size_t i = 0; i < screens.size(); ++i) {
            if (!screens[i].nativeGeometry().contains(q)) continue;
            const QPoint at = screens[i].fromNative(q);
            const auto bars = TrayAnchor::bars(screens, i);
            if (std::any_of(bars.begin(), bars.end(), [&](const QRect& b) { return b.contains(at); })) return at;
            if (!onScreen) onScreen = at;
        }
    }
    return onScreen;
}

} // namespace

BarEdge TrayAnchor::edgeOf(const QRect& bar, const QRect& screen) {
    if (bar.isEmpty()) return BarEdge::none;
    // Width decides first, so a strip as wide as the screen is never taken for a side bar,
    // whatever its height.
    if (bar.width() >= screen.width()) return bar.top() <= screen.top() ? BarEdge::top : BarEdge::bottom;
    return bar.left() <= screen.left() ? BarEdge::left : BarEdge::right;
}

std::vector<QRect> TrayAnchor::bars(const std::vector<ScreenArea>& screens, std::size_t index) {
    if (index >= screens.size()) return {};
    const ScreenArea& s = screens[index];
    if (auto stated = statedBars(s); !stated.empty()) return stated;
    // A bar like a screen's that states one, as deep in the windowing system's pixels.
    for (const ScreenArea& other : screens)
        for (const QRect& bar : statedBars(other)) {
            // The first strip found settles it, by screen order and then top, bottom, left, right.
            const BarEdge edge = edgeOf(bar, other.geometry);
            // A 32 deep bar at ratio 2 is 64 native pixels; on a screen at ratio 1.5 that is
            // 42.67, rounded up to 43.
            const qreal pixels = depth(bar, edge) * other.ratio();
            return {strip(s.geometry, edge, std::max(1, static_cast<int>(std::ceil(pixels / s.ratio()))))};
        }
    return {strip(s.geometry, BarEdge::top, static_cast<int>(std::ceil(usualBar / s.ratio())))};
}

bool TrayAnchor::plausible(QPoint reported, const QRect& screen) {
    if (!screen.contains(reported)) return false;
    const QPoint fromCorner = reported - screen.topLeft();
    // One axis past the cell is enough: an offset of (10, 500) passes, (20, 20) does not.
    return fromCorner.x() >= iconCell || fromCorner.y() >= iconCell;
}

TrayClick TrayAnchor::at(QPoint point, const std::vector<ScreenArea>& screens) {
    TrayClick click{.at = point};
    click.screen = ScreenAreas::at(screens, point);
    if (click.screen < 0) return click;
    const QRect& g = screens[static_cast<std::size_t>(click.screen)].geometry;
    // Where strips meet in a corner the first one holds, which is the top or bottom one.
    for (const QRect& bar : bars(screens, static_cast<std::size_t>(click.screen)))
        if (bar.contains(point)) {
            click.bar = bar;
            click.edge = edgeOf(bar, g);
            break;
        }
    return click;
}

TrayClick TrayAnchor::of(const TrayAnchorInputs& in) {
    const auto near = [](QPoint a, QPoint b) {
        return std::abs(a.x() - b.x()) <= pointerReach && std::abs(a.y() - b.y()) <= pointerReach;
    };
    const auto& screens = in.screens;
    if (in.reported)
        if (const auto host = fromHost(*in.reported, screens, in.deviceScale)) {
            // With a known pointer only nearness counts, even for a point in the icon cell;
            // plausible() judges only when there is no pointer.
            const int s = ScreenAreas::at(screens, *host);
            if (s >= 0 &&
                (in.pointer ? near(*host, *in.pointer) : plausible(*host, screens[static_cast<std::size_t>(s)].geometry)))
                return at(*host, screens);
        }
    // A point the pointer contradicts, one relative to the icon, or none: the pointer, where known.
    if (in.pointer) return at(*in.pointer, screens);
    // Returning here also lets front() below rely on a strip: bars() gives at least one for a
    // valid index.
    if (screens.empty()) return {.at = in.reported.value_or(QPoint())};
    // Nothing tells where the item is: the end of the primary screen's bar.
    const QRect bar = bars(screens, 0).front();
    const BarEdge edge = edgeOf(bar, screens.front().geometry);
    const bool across = edge == BarEdge::left || edge == BarEdge::right;
    const QPoint end =
        across ? QPoint(bar.left() + bar.width() / 2, bar.bottom()) : QPoint(bar.right(), bar.top() + bar.height() / 2);
    return {.at = end, .screen = 0, .bar = bar, .edge = edge};
}

QPoint TrayAnchor::placement(QSize size, const TrayClick& click, const std::vector<ScreenArea>& screens) {
    QRect area(0, 0, 1920, 1080);
    if (click.screen >= 0 && static_cast<std::size_t>(click.screen) < screens.size()) {
        const ScreenArea& s = screens[static_cast<std::size_t>(click.screen)];
        area = s.available.intersected(s.geometry);
        if (!area.isValid()) area = s.geometry;
        // Stated strips are already outside the area; this cuts off assumed ones too, and max and
        // min keep the area from growing back.
        for (const QRect& bar : bars(screens, static_cast<std::size_t>(click.screen))) {
            switch (edgeOf(bar, s.geometry)) {
            case BarEdge::top: area.setTop(std::max(area.top(), bar.bottom() + 1)); break;
            case BarEdge::bottom: area.setBottom(std::min(area.bottom(), bar.top() - 1)); break;
            case BarEdge::left: area.setLeft(std::max(area.left(), bar.right() + 1)); break;
            case BarEdge::right: area.setRight(std::min(area.right(), bar.left() - 1)); break;
            case BarEdge::none: break;
            }
        }
    }
    const int w = size.width(), h = size.height();
    const QPoint a = click.at;
    int x = a.x() - w / 2;
    int y = a.y() - h / 2;
    switch (click.edge) {
    case BarEdge::top: y = area.top(); break;
    case BarEdge::bottom: y = area.bottom() + 1 - h; break;
    case BarEdge::left: x = area.left(); break;
    case BarEdge::right: x = area.right() + 1 - w; break;
    case BarEdge::none:
        // For a 400 high panel, a click at y 1000 and an area ending at row 1079, 1014 + 400
        // passes 1080, so y becomes 586 if the area reaches that high.
        y = a.y() + gap;
        // No room below the click: upwards.
        if (y + h > area.bottom() + 1 && a.y() - gap - h >= area.top()) y = a.y() - gap - h;
        break;
    }
    // The inner max keeps the upper bound from dropping below the lower, which std::clamp
    // requires; a panel larger than the area sticks to its left or top edge.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - w));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - h));
    return {x, y};
}

QRegion TrayAnchor::pressReach(const std::vector<ScreenArea>& screens, const QRect& panel) {
    QRegion reach;
    for (const ScreenArea& s : screens) reach += s.geometry;
    // Bars come off after all screens are joined, so no screen added later can cover a bar again.
    for (std::size_t i = 0; i < screens.size(); ++i)
        for (const QRect& bar : bars(screens, i)) reach -= bar;
    return reach.subtracted(QRegion(panel));
}

} // namespace ovra
