/*
 * Reads theme colours from the store at each call and turns colour lists into gradients. Where a
 * list is empty, the theme's list and then its accent stand in, so a gradient always has a colour.
 */
#include "design/tokens/OColor.h"

#include "design/paint/OPaint.h"
#include "design/tokens/OTheme.h"

namespace ovra {

ODynColor OColor::brand() { return OThemeStore::current().accent; }

ODynColors OColor::brandGradientColors() { return OThemeStore::current().gradient; }

ODynColors OColor::ringColors() { return OThemeStore::current().ring; }

ODynColor OColor::ring(int i) {
    // One copy serves both the count and the lookup, so a theme change in between cannot put the
    // index out of range.
    const OTheme theme = OThemeStore::current();
    const auto n = static_cast<long long>(theme.ring.size());
    if (n == 0) return theme.accent;
    // C++ remainders keep the sign, hence the added n: with n = 4, -1 gives -1, then 3, and 5
    // gives 1.
    return theme.ring[static_cast<qsizetype>(((i % n) + n) % n)];
}

// The higher threshold is tested first: 0.95 gets the danger pair, 0.85 the warning pair.
ODynColors OColor::gauge(double fraction) {
    if (fraction >= 0.9) return {danger, accentPink};
    if (fraction >= 0.78) return {warning, accentPink};
    return orRing(ringColors());
}

QLinearGradient OColor::brandGradient(const QRectF& rect, bool dark) {
    return OPaint::linearTopLeadingToBottomTrailing(rect, oResolve(orGradient(brandGradientColors()), dark));
}

QLinearGradient OColor::successGradient(const QRectF& rect, bool dark) {
    return OPaint::linearTopLeadingToBottomTrailing(rect, oResolve({accentTeal, success}, dark));
}

ODynColors OColor::orGradient(const ODynColors& colors) {
    if (!colors.isEmpty()) return colors;
    const OTheme theme = OThemeStore::current();
    return theme.gradient.isEmpty() ? ODynColors{theme.accent} : theme.gradient;
}

ODynColors OColor::orRing(const ODynColors& colors) {
    if (!colors.isEmpty()) return colors;
    const OTheme theme = OThemeStore::current();
    return theme.ring.isEmpty() ? ODynColors{theme.accent} : theme.ring;
}

} // namespace ovra
