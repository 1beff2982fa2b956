#pragma once
// The sunburst's geometry as plain data: which segment goes where, computed without a screen
// and read by both painting and hit-testing.
#include "domain/DiskNode.h"

#include <cstdint>
#include <vector>

namespace ovra {

struct SunburstArc {
    const DiskNode* node = nullptr; // non-owning: the tree outlives the arcs built from it
    int depth = 1;                  // 1 for the children of the node drawn
    double start = 0;               // degrees, clockwise from 12 o'clock
    double end = 0;
    int colorIndex = 0; // into the chart palette; descendants keep their wedge's index
};

struct SunburstOptions {
    int maxDepth = 4;
    double minDegrees = 0.5; // narrower segments are left out with their subtrees
};

// Children of `node`, larger first; equal sizes keep their order.
std::vector<const DiskNode*> sortedChildren(const DiskNode& node);

// The segments of `node`'s descendants in depth-first pre-order.
std::vector<SunburstArc> buildSunburstArcs(const DiskNode& node, const SunburstOptions& options = {});

// Radii of the rings in a square of side `side`.
struct RingGeometry {
    double side = 0;
    int maxDepth = 4;
    double hole() const { return 0.2 * side; }
    double band() const { return (0.5 * side - 0.2 * side) / maxDepth; }
    double inner(int depth) const { return hole() + (depth - 1) * band(); }
    double outer(int depth) const { return inner(depth) + band() - 1.5; }
};

enum class SunburstHitKind { none, centre, arc };
struct SunburstHit {
    SunburstHitKind kind = SunburstHitKind::none;
    int arc = -1; // index into the arcs when kind is arc
};

// What lies under (dx, dy), the offset from the ring square's centre (y down).
SunburstHit hitTestSunburst(const std::vector<SunburstArc>& arcs, const RingGeometry& geometry, double dx, double dy);

// Whether a and b lie on one path of the tree (one inside the other, or the same), by path text.
bool isRelatedNode(const DiskNode& a, const DiskNode* b);

// The depth opacity of a ring: 0.95, 0.82, 0.70, then 0.58.
double ringOpacity(int depth);

// Nearest integer to `percent`, halves away from zero.
long long roundedPercent(double percent);
// `part` of `whole` as a whole percentage, rounded once on the exact quotient (halves away from
// zero): 1005 of 1000 is 101, where the share as a double (100.49999…) would round to 100.
// 0 for a whole of 0 or less.
long long sharePercent(std::int64_t part, std::int64_t whole);

} // namespace ovra
