#pragma once
// Where a tray item's click took place on the screen, the point its panel and menu open at.
// A host's click point is taken when it can be a screen point. Some hosts send a point relative
// to their item's icon, which falls in the screen's top-left cell; it is taken only when the
// pointer, where the windowing system tells where it is, confirms it. Otherwise the pointer's
// position holds; where nothing tells (an X client of a Wayland compositor), the click is taken
// to be at the end of the screen edge where the bar keeps its strip (the top edge when no
// strip is known), where trays keep their items. UI-free, any thread.
#include <QPoint>
#include <QRect>

#include <optional>

namespace ovra {

struct TrayAnchorInputs {
    std::optional<QPoint> reported{}; // the host's point for the click
    std::optional<QPoint> pointer{};  // the pointer's position, none where the windowing system does not tell
    QRect screen{};                   // the screen the click came on
    QRect available{};                // its area outside the bars' strips
};

namespace TrayAnchor {

// Icon-relative points lie within this many pixels of the screen's top-left corner on both axes.
inline constexpr int iconCell = 64;
// The pointer confirms a point within this many pixels of it.
inline constexpr int pointerReach = 48;
// A bar of unknown size is taken to be this thick.
inline constexpr int usualBar = 28;

QPoint of(const TrayAnchorInputs& in);
// Whether the host's point can be taken for a screen point without the pointer's word.
bool plausible(QPoint reported, const QRect& screen);

} // namespace TrayAnchor

} // namespace ovra
