#pragma once
// The area under a chart's line as coverage per pixel column: each pixel's exact share of the
// polygon the line (a function graph, one y per x) closes with verticals down to the base row,
// as an antialiased fill of it. Only the rows a column's line crosses are worked out one by one;
// the rows below them are covered by the column's whole share.
#include <QPolygonF>

#include <cstdint>
#include <vector>

namespace ovra {

struct OChartRasterArea {
    // Per column: no coverage above row `from`, `edge` values for rows [from, to) (from
    // `offset` on), `full` from there on (a partly covered column at the ends is less than 255).
    std::vector<int> from, to, offset;
    std::vector<std::uint8_t> full, edge;
    // Each row's share above the base: 255 for rows wholly above it.
    std::vector<std::uint8_t> rowShare;

    // The coverage (0...255) of pixel (x, y).
    std::uint8_t at(int x, int y) const {
        const auto c = static_cast<std::size_t>(x);
        std::uint32_t v = y < from[c] ? 0u : y < to[c] ? edge[static_cast<std::size_t>(offset[c] + y - from[c])] : full[c];
        const std::uint32_t share = rowShare[static_cast<std::size_t>(y)];
        return static_cast<std::uint8_t>(share == 255 ? v : (v * share + 127) / 255);
    }

    // The area between `line` (layer pixels, drawn left to right) and the row y = base in a
    // w x h layer, into `a` (its memory kept from the last time).
    static void cover(OChartRasterArea& a, const QPolygonF& line, double base, int w, int h);
};

} // namespace ovra
