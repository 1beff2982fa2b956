#include "features/menubar/TrayAnchor.h"

#include <cstdlib>

namespace ovra {

bool TrayAnchor::plausible(QPoint reported, const QRect& screen) {
    if (!screen.contains(reported)) return false;
    const QPoint fromCorner = reported - screen.topLeft();
    return fromCorner.x() >= iconCell || fromCorner.y() >= iconCell;
}

QPoint TrayAnchor::of(const TrayAnchorInputs& in) {
    const auto near = [](QPoint a, QPoint b) {
        return std::abs(a.x() - b.x()) <= pointerReach && std::abs(a.y() - b.y()) <= pointerReach;
    };
    if (in.reported) {
        if (in.pointer ? near(*in.reported, *in.pointer) : plausible(*in.reported, in.screen)) return *in.reported;
        // A point the pointer contradicts, or one relative to the icon: the pointer, where known.
        if (in.pointer) return *in.pointer;
    } else if (in.pointer) {
        return *in.pointer;
    }
    // Nothing tells where the item is: the right end of the bar's strip.
    const QRect& s = in.screen;
    if (in.available.isValid() && in.available.bottom() < s.bottom() && in.available.top() <= s.top())
        return {s.right(), s.bottom() - (s.bottom() - in.available.bottom()) / 2};
    if (in.available.isValid() && in.available.top() > s.top()) return {s.right(), s.top() + (in.available.top() - s.top()) / 2};
    return {s.right(), s.top() + usualBar / 2};
}

} // namespace ovra
