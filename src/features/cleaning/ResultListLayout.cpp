/*
 * Turns groups and a width into rectangles, then finds which of them meet a band or a point. make
 * walks down the list once with a running y and appends cards and entries from top to bottom. The
 * lookups rely on that order, because they use binary search. The functions after them are plain
 * arithmetic for the entrance, the lift shadow and the name with its tag, and use no layout
 * instance.
 */
#include "features/cleaning/ResultListLayout.h"

#include "design/motion/OMotion.h"

#include <algorithm>
#include <cmath>

namespace ovra {

std::size_t ResultListLayout::tileColumns(double innerWidth) {
    // n tiles need n * 108 + (n - 1) * 8, so adding one gap to the width makes it divide evenly:
    // 340 gives 348 / 116 = 3. The minimum of 1 matters to make, whose tile loop advances by this
    // number and would never end at 0.
    return static_cast<std::size_t>(std::max(1.0, std::floor((innerWidth + tileGap) / (tileMinWidth + tileGap))));
}

ResultListLayout ResultListLayout::make(const std::vector<Group>& groups, double width) {
    ResultListLayout layout;
    const double cardWidth = std::max(0.0, width - 2 * inset);
    const double innerX = inset + padding;
    const double innerWidth = std::max(0.0, cardWidth - 2 * padding);
    double y = inset;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& group = groups[g];
        const double top = y;
        y += padding;
        const double header = std::max(headerHeight, group.header);
        layout.entries.push_back({Kind::header, g, 0, 1, QRectF(innerX, y, innerWidth, header)});
        y += header;
        if (group.expanded) {
            y += dividerSpace;
            const std::size_t firstEntry = layout.entries.size();
            if (group.visual && group.shownCount > 0) {
                y += 4;
                const std::size_t columns = tileColumns(innerWidth);
                for (std::size_t first = 0; first < group.shownCount; first += columns) {
                    const std::size_t count = std::min(columns, group.shownCount - first);
                    layout.entries.push_back({Kind::tileRow, g, first, count, QRectF(innerX, y, innerWidth, tileHeight)});
                    y += tileHeight + tileRowGap;
                }
                // Takes back the gap after the last tile row. The shownCount check above ensures
                // there was one.
                y -= tileRowGap;
            } else {
                for (std::size_t i = 0; i < group.shownCount; ++i) {
                    layout.entries.push_back({Kind::row, g, i, 1, QRectF(innerX, y, innerWidth, rowHeight)});
                    y += rowHeight;
                }
            }
            if (group.reveal < 1 && group.revealFrom < group.shownCount) {
                // Opening: the part from `revealFrom` on shows as far as the card has grown.
                auto& list = layout.entries;
                // Finds the first entry holding an item from `revealFrom` on. With 6 columns and
                // `revealFrom` 80, that is the row of tiles 78 to 83.
                std::size_t cut = firstEntry;
                while (cut < list.size() && list[cut].first + list[cut].count <= group.revealFrom) ++cut;
                if (cut < list.size()) {
                    // A tile row that begins before `revealFrom` already showed some tiles, so it
                    // stays whole and the growth starts below it.
                    const double from = list[cut].kind == Kind::tileRow && list[cut].first < group.revealFrom
                                            ? list[cut].rect.bottom() + tileRowGap
                                            : list[cut].rect.top();
                    // y is still the full end of the list here. Twenty new rows of 42 take 840; at
                    // a reveal of 0.5 the end lies 420 below `from`, and ten of them are kept.
                    const double end = from + std::max(0.0, group.reveal) * (y - from);
                    std::size_t keep = cut;
                    while (keep < list.size() && list[keep].rect.top() < end) {
                        // A tile row is taller than the space to the next card: it is cut at the edge.
                        if (list[keep].kind == Kind::tileRow && list[keep].rect.bottom() > end) list[keep].rect.setBottom(end);
                        ++keep;
                    }
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(keep), list.end());
                    // Moving y back makes the "show all" row, the card's bottom and the cards
                    // below follow the opening.
                    y = end;
                }
            }
            if (group.showAllRow) {
                y += 4;
                layout.entries.push_back({Kind::showAll, g, 0, 1, QRectF(innerX, y, innerWidth, showAllHeight)});
                y += showAllHeight;
            }
        }
        y += padding;
        // Added last, since the height is known only now: a collapsed card with a header of 36 is
        // 68 high.
        layout.cards.emplace_back(inset, top, cardWidth, y - top);
        y += spacing;
    }
    // Replaces the spacing after the last card with the bottom inset. One collapsed card of 68
    // gives 24 + 68 + 24 = 116.
    layout.height = groups.empty() ? 2 * inset : y - spacing + inset;
    return layout;
}

namespace {
// Returns a half-open index range; an element that only touches the band's edge is left out. The
// list must be ordered from top to bottom without overlaps.
template <class T, class Rect>
std::pair<std::size_t, std::size_t> band(const std::vector<T>& list, Rect rectOf, double top, double bottom) {
    // Bottoms grow along the list: the first that reaches below `top`, then the first that starts at `bottom`.
    const auto first = std::partition_point(list.begin(), list.end(), [&](const T& e) { return rectOf(e).bottom() <= top; });
    const auto last = std::partition_point(first, list.end(), [&](const T& e) { return rectOf(e).top() < bottom; });
    return {static_cast<std::size_t>(first - list.begin()), static_cast<std::size_t>(last - list.begin())};
}
} // namespace

std::pair<std::size_t, std::size_t> ResultListLayout::entriesIn(double top, double bottom) const {
    return band(
        entries, [](const Entry& e) { return e.rect; }, top, bottom);
}

std::pair<std::size_t, std::size_t> ResultListLayout::cardsIn(double top, double bottom) const {
    return band(
        cards, [](const QRectF& r) { return r; }, top, bottom);
}

const ResultListLayout::Entry* ResultListLayout::entryAt(const QPointF& point) const {
    // A band of no height would miss an entry whose top is exactly at the point, because the
    // search asks for top < bottom.
    const auto [first, last] = entriesIn(point.y(), point.y() + 0.5);
    for (std::size_t i = first; i < last; ++i)
        if (entries[i].rect.contains(point)) return &entries[i];
    return nullptr;
}

namespace {
constexpr OAnimation kEntranceSpring = OAnimation::spring(0.5, 0.82);
}

ResultListLayout::Entrance ResultListLayout::entrance(std::size_t card, double t) {
    const double local = t - static_cast<double>(card) * entranceStagger;
    // Returning the default gives exactly full opacity and no offset, without a remainder from the
    // spring.
    if (local >= kEntranceSpring.settleTime()) return {};
    const double p = kEntranceSpring.value(local);
    // Only the opacity is clamped. If the spring goes past 1, the card rises slightly above its
    // place: 1.05 gives an offset of -0.8.
    return {std::clamp(p, 0.0, 1.0), entranceRise * (1 - p)};
}

double ResultListLayout::entranceEnd(std::size_t cards) {
    // The check for zero keeps the unsigned `cards - 1` from wrapping around.
    return (cards > 0 ? static_cast<double>(cards - 1) * entranceStagger : 0) + kEntranceSpring.settleTime();
}

ResultListLayout::LiftShadow ResultListLayout::liftShadow(double lift) {
    const double h = std::clamp(lift, 0.0, 1.0);
    if (h <= 0) return {};
    return {0.14 * h, 16, 10 * h};
}

ResultListLayout::NameAndTag ResultListLayout::nameAndTag(double room, double name, double tag) {
    room = std::max(0.0, room);
    name = std::clamp(name, 0.0, room);
    if (tag <= 0) return {name, 0, false};
    // In a room of 200, a name of 120 and a tag of 60 need 186 and share the line; a tag of 80
    // needs 206 and goes below.
    if (name + tagGap + tag <= room) return {name, tag, false};
    return {name, std::min(tag, room), true};
}

} // namespace ovra
