/*
 * Turns a size tree into arcs and finds the arc under a point. Each folder's angle is shared among
 * its children, larger first, and the hit test goes the other way: radius gives the ring, angle
 * gives the arc. The legend lists its rows in the same sortedChildren order, which keeps its
 * colours in step with the first ring.
 */
#include "features/spacemap/SunburstLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovra {

std::vector<const DiskNode*> sortedChildren(const DiskNode& node) {
    std::vector<const DiskNode*> out;
    out.reserve(node.children.size());
    for (const auto& c : node.children)
        if (c) out.push_back(c.get());
    std::stable_sort(out.begin(), out.end(), [](const DiskNode* a, const DiskNode* b) { return a->size > b->size; });
    return out;
}

namespace {

void recurse(std::vector<SunburstArc>& out, const DiskNode& n, int depth, double a, double b, int hue,
             const SunburstOptions& options) {
    if (depth > options.maxDepth) return;
    const double total = std::max(1.0, static_cast<double>(n.size));
    const double span = b - a;
    double cursor = a;
    const auto children = sortedChildren(n);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const DiskNode* c = children[i];
        const double w = static_cast<double>(c->size) * span / total;
        // In a folder of 1000 bytes filling the circle, 600 spans 216°, 399 spans 143.64° and 1
        // spans 0.36°, which is under the default 0.5 and left out. The cursor stays put, and as
        // smaller children come last, the gap lies at the end.
        if (!(w >= options.minDegrees)) continue; // also drops NaN and negative sizes
        const int color = hue >= 0 ? hue : static_cast<int>(i % 8);
        out.push_back({c, depth, cursor, cursor + w, color});
        if (c->isDirectory && !c->children.empty()) recurse(out, *c, depth + 1, cursor, cursor + w, color, options);
        cursor += w;
    }
}

} // namespace

std::vector<SunburstArc> buildSunburstArcs(const DiskNode& node, const SunburstOptions& options) {
    std::vector<SunburstArc> out;
    recurse(out, node, 1, 0, 360, -1, options);
    return out;
}

SunburstHit hitTestSunburst(const std::vector<SunburstArc>& arcs, const RingGeometry& g, double dx, double dy) {
    const double r = std::hypot(dx, dy);
    // With a side of 400 the hole is 80 and a band 30: up to 77 is the centre, from there to 80
    // nothing, and ring 1 runs from 80 to 108.5.
    if (r <= g.hole() - 3) return {SunburstHitKind::centre, -1};
    if (r < g.hole()) return {};
    // Ring by radius, then the angle clockwise from 12 o'clock.
    const int depth = static_cast<int>((r - g.hole()) / g.band()) + 1;
    if (depth < 1 || depth > g.maxDepth || r > g.outer(depth)) return {};
    // This argument order puts 0° at the top: 3 o'clock gives 90, and 9 o'clock gives -90, then
    // 270.
    double angle = std::atan2(dx, -dy) * 180.0 / std::numbers::pi;
    if (angle < 0) angle += 360;
    // Later arcs lie above earlier ones; segments of one ring never overlap, so the first match wins.
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const auto& a = arcs[i];
        if (a.depth == depth && angle >= a.start && angle < a.end) return {SunburstHitKind::arc, static_cast<int>(i)};
    }
    return {};
}

bool isRelatedNode(const DiskNode& a, const DiskNode* b) {
    if (!b) return false;
    const std::string& p = a.url.native();
    const std::string& q = b->url.native();
    if (p == q) return true;
    auto inside = [](const std::string& x, const std::string& y) {
        // The slash test keeps /a/bc from counting as inside /a/b.
        return x.size() > y.size() && x.compare(0, y.size(), y) == 0 && x[y.size()] == '/';
    };
    return inside(p, q) || inside(q, p);
}

double ringOpacity(int depth) {
    switch (depth) {
    case 1: return 0.95;
    case 2: return 0.82;
    case 3: return 0.70;
    default: return 0.58;
    }
}

long long sharePercent(std::int64_t part, std::int64_t whole) {
    if (whole <= 0) return 0;
    // part × 100 / whole to the nearest whole, in integers: (200 × |part| + whole) / (2 × whole).
    const __int128 p = part < 0 ? -static_cast<__int128>(part) : static_cast<__int128>(part);
    const __int128 w = whole;
    // 1 of 8 gives 208 / 16 = 13. The 128-bit type keeps 200 × a huge size from overflowing.
    const auto rounded = static_cast<long long>((200 * p + w) / (2 * w));
    return part < 0 ? -rounded : rounded;
}

long long roundedPercent(double percent) {
    // llround has no defined result for infinity or NaN.
    if (!std::isfinite(percent)) return 0;
    return static_cast<long long>(std::llround(percent));
}

} // namespace ovra
