#pragma once
// Where a tray item's click took place, on which screen and on which bar, and where its panel
// opens and where a press closes it. UI-free, any thread.
//
// A host's point is read in the units it comes in: the windowing system's pixels (an X11 panel,
// or a Wayland bar whose compositor runs its X server at the bar's scale), or the compositor's
// device pixels, which lie past the X screen by the compositor's scale (a Wayland bar at a
// fractional scale). It is taken when it can be a screen point. Some hosts send a point relative
// to their item's icon, which falls in the screen's top-left cell; it is taken only when the
// pointer, where the windowing system tells where it is, confirms it. Otherwise the pointer's
// position holds; where nothing tells (an X client of a Wayland compositor), the click is taken
// to be at the end of the bar of that screen (the top edge's when no strip is known), where
// trays keep their items.
//
// Bars keep strips along the screens' edges (a screen's area outside its available geometry),
// on any edge. Where a screen states none (an X server of a Wayland compositor knows nothing of
// the compositor's bars) it is taken to have a bar like the one a screen does state, else one of
// usualBar pixels along its top edge.
#include "platform/desktop/ScreenArea.h"

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <array>
#include <optional>
#include <vector>

namespace ovra {

struct TrayAnchorInputs {
    std::optional<QPoint> reported{};  // the host's point for the click, as it came
    std::optional<QPoint> pointer{};   // the pointer's position, none where the windowing system does not tell
    std::vector<ScreenArea> screens{}; // the primary screen first
    qreal deviceScale = 0;             // the compositor's scale where the desktop tells it (0: unknown)
};

enum class BarEdge { none, top, bottom, left, right };

// A click on a tray item, in the app's pixels.
struct TrayClick {
    QPoint at{};
    int screen = -1; // the index of its screen; -1 for none
    QRect bar{};     // the strip of the bar it lies on (empty: on no bar)
    BarEdge edge = BarEdge::none;

    friend bool operator==(const TrayClick&, const TrayClick&) = default;
};

namespace TrayAnchor {

// Icon-relative points lie within this many pixels of the screen's top-left corner on both axes.
inline constexpr int iconCell = 64;
// The pointer confirms a point within this many pixels of it.
inline constexpr int pointerReach = 48;
// A bar of unknown size is taken to be this thick, in the windowing system's pixels.
inline constexpr int usualBar = 28;
// The scales a compositor may run its screens at, for a host's point in its device pixels: the
// desktop's own scale where it tells it, else the smallest of these that puts the point on a bar
// (else on a screen). Trays keep their items at the far end of a bar, where a smaller scale
// puts the point past the screen. A point nearer the start of a bar can fit several scales, or
// lie within the X screen already, and is then misread.
inline constexpr std::array<qreal, 8> deviceScales{1.25, 1.5, 1.75, 2, 2.25, 2.5, 3, 4};
// Between a click on no bar and the panel's edge.
inline constexpr int gap = 14;

// The click for a host's point, or the pointer, or (neither) the end of a bar.
TrayClick of(const TrayAnchorInputs& in);
// The click at a point in the app's pixels: its screen (the primary one when on none) and the bar it is on.
TrayClick at(QPoint point, const std::vector<ScreenArea>& screens);
// Whether the host's point can be taken for a screen point without the pointer's word.
bool plausible(QPoint reported, const QRect& screen);
// The strips the bars keep on `screens[index]`, stated or taken (see above), in the app's pixels.
std::vector<QRect> bars(const std::vector<ScreenArea>& screens, std::size_t index);
// Which edge of `screen` the strip `bar` lies along.
BarEdge edgeOf(const QRect& bar, const QRect& screen);

// Top-left of a panel of `size` for `click`: against the bar it came on, next to its point,
// else below the point (above it where the screen has no room below); within its screen's area
// outside the bars.
QPoint placement(QSize size, const TrayClick& click, const std::vector<ScreenArea>& screens);
// Where a press closes a panel at `panel`, where the app has to ask to hear presses (through
// Xwayland): every screen but the bars on each and the panel. Every bar keeps its clicks: a
// neighbouring glyph opens its own panel and a bar's own menu works.
QRegion pressReach(const std::vector<ScreenArea>& screens, const QRect& panel);

} // namespace TrayAnchor

} // namespace ovra
