#pragma once
// A screen as the app places windows on it, and the same screen in the windowing system's own
// pixels. The toolkit scales the app's pixels by a device pixel ratio but keeps each screen's
// top-left corner where the windowing system has it: the two agree at that corner and part from
// there. UI-free but for current(); any thread.
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <vector>

namespace ovra {

struct ScreenArea {
    QRect geometry{};  // the whole screen, in the app's pixels
    QRect available{}; // its part outside the strips bars keep (the whole screen where none is known)
    QRect native{};    // the whole screen in the windowing system's pixels (empty: as geometry)

    // The windowing system's pixels per pixel of the app's.
    qreal ratio() const;
    QPoint toNative(QPoint p) const;
    QPoint fromNative(QPoint p) const;
    const QRect& nativeGeometry() const { return native.isValid() ? native : geometry; }

    friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

namespace ScreenAreas {

// The app's screens now, the primary one first, each with the part outside the bars the desktop
// states for it. GUI thread.
std::vector<ScreenArea> current();
// `screens` with each one's part of the desktop's work area (`workArea`, in the windowing system's
// pixels) as its available area, where no screen states one of its own. The toolkit takes the X
// work area only on a single screen, as it is one rectangle across them all; the window manager
// keeps it short of the bars along its outer edges, which is where bars lie.
std::vector<ScreenArea> withWorkArea(std::vector<ScreenArea> screens, const QRect& workArea);
// The index of the screen whose app pixels hold `p`; -1 for none.
int at(const std::vector<ScreenArea>& screens, QPoint p);
// The windowing system's pixels of `reach` (in the app's pixels): each piece mapped by the screen
// it lies on and grown outward to whole pixels; pieces on no screen are dropped.
QRegion toNative(const QRegion& reach, const std::vector<ScreenArea>& screens);

} // namespace ScreenAreas

} // namespace ovra
