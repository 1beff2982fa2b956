#pragma once
// The treemap's geometry as plain data: recursive bisection by weight, read by both painting
// and hit-testing.
#include "domain/DiskNode.h"

#include <span>
#include <vector>

namespace ovra {

struct TreemapRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    friend bool operator==(const TreemapRect&, const TreemapRect&) = default;
};

struct TreemapTile {
    const DiskNode* node = nullptr; // non-owning: the tree outlives the layout
    TreemapRect rect;               // the item's share of the area, before the gap
};

// Lays the items out in `area`, each with an area proportional to its size, in list order.
std::vector<TreemapTile> squarify(std::span<const DiskNode* const> items, const TreemapRect& area);
std::vector<TreemapTile> squarify(const std::vector<std::shared_ptr<DiskNode>>& items, const TreemapRect& area);

// The block drawn for a tile: 3 points of gap on the right and bottom, never under 2 x 2.
TreemapRect treemapBlock(const TreemapRect& tile);
// Whether a block is large enough for its name and size.
inline bool treemapShowsLabels(const TreemapRect& tile) { return tile.width > 64 && tile.height > 34; }

// Index of the tile whose block holds the point, or -1. Later tiles lie above earlier ones.
int hitTestTreemap(const std::vector<TreemapTile>& tiles, double x, double y);

} // namespace ovra
