/*
 * Splits a rectangle among weighted items by halving the list near half its total size and cutting
 * the longer side in that proportion, then repeating on both parts. Tiles come out in list order,
 * and hit-testing applies the same block geometry that painting uses.
 */
#include "features/spacemap/TreemapLayout.h"

#include <algorithm>

namespace ovra {

namespace {

void layout(std::span<const DiskNode* const> items, const TreemapRect& r, std::vector<TreemapTile>& out) {
    if (items.empty()) return;
    if (!(r.width > 0) || !(r.height > 0)) return; // NaN counts as empty
    if (items.size() == 1) {
        out.push_back({items[0], r});
        return;
    }
    std::int64_t total = 0;
    for (const auto* n : items) total += n->size;
    // A group without weight gets no tiles, so the result can be shorter than the input.
    if (total <= 0) return;
    // Sizes 5, 3, 2 in 100 x 60: half is 5, so the first item takes the left 50. The rest, 50 x
    // 60, is cut across: 3 of 5 gives a height of 36, leaving 24.
    const std::int64_t half = total / 2;
    // The fallback leaves the last item for the second part, so neither part is empty and the
    // recursion ends.
    std::size_t k = items.size() - 2;
    std::int64_t running = 0, first = 0;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        running += items[i]->size;
        if (running >= half) {
            k = i;
            break;
        }
    }
    for (std::size_t i = 0; i <= k; ++i) first += items[i]->size;
    const double f = static_cast<double>(first) / static_cast<double>(total);
    TreemapRect a, b;
    if (r.width >= r.height) {
        const double w = f * r.width;
        a = {r.x, r.y, w, r.height};
        b = {r.x + w, r.y, r.width - w, r.height};
    } else {
        const double h = f * r.height;
        a = {r.x, r.y, r.width, h};
        b = {r.x, r.y + h, r.width, r.height - h};
    }
    layout(items.subspan(0, k + 1), a, out);
    layout(items.subspan(k + 1), b, out);
}

} // namespace

std::vector<TreemapTile> squarify(std::span<const DiskNode* const> items, const TreemapRect& area) {
    std::vector<TreemapTile> out;
    out.reserve(items.size());
    layout(items, area, out);
    return out;
}

std::vector<TreemapTile> squarify(const std::vector<std::shared_ptr<DiskNode>>& items, const TreemapRect& area) {
    std::vector<const DiskNode*> raw;
    raw.reserve(items.size());
    for (const auto& n : items)
        if (n) raw.push_back(n.get());
    return squarify(std::span<const DiskNode* const>(raw), area);
}

TreemapRect treemapBlock(const TreemapRect& t) { return {t.x, t.y, std::max(t.width - 3, 2.0), std::max(t.height - 3, 2.0)}; }

int hitTestTreemap(const std::vector<TreemapTile>& tiles, double x, double y) {
    // Backwards, because the 2-point minimum can make a block overlap its neighbour and the later
    // one is painted on top.
    for (std::size_t i = tiles.size(); i-- > 0;)
        if (treemapBlock(tiles[i].rect).contains(x, y)) return static_cast<int>(i);
    return -1;
}

} // namespace ovra
