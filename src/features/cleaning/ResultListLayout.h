#pragma once
// Where every part of the result list lies, as plain data: one card per group, and inside an
// expanded card its item rows (or rows of gallery tiles) and the "show all" row. Painting and
// hit-testing both read it; only the parts in view are ever drawn.
#include <QRectF>

#include <cstddef>
#include <utility>
#include <vector>

namespace ovra {

struct ResultListLayout {
    struct Group {
        std::size_t itemCount = 0;
        std::size_t shownCount = 0; // rows or tiles shown (the cap applied)
        bool expanded = false;
        bool showAllRow = false;
        bool visual = false;
        // While "show all" opens: the rows (or tile rows) from item `revealFrom` on take only
        // `reveal` (0...1) of their height, so the card grows towards its full size.
        std::size_t revealFrom = 0;
        double reveal = 1;
        // The header's height: taller than `headerHeight` when its description wraps.
        double header = headerHeight;
    };
    enum class Kind { header, row, tileRow, showAll };
    struct Entry {
        Kind kind = Kind::header;
        std::size_t group = 0;
        std::size_t first = 0; // row: position in the sorted items; tile row: first tile
        std::size_t count = 1; // tiles in a tile row
        QRectF rect;           // in list coordinates
    };

    static constexpr double inset = 24, spacing = 12, padding = 16;
    static constexpr double headerHeight = 36, dividerSpace = 13, rowHeight = 42, showAllHeight = 26;
    // A tile: the thumbnail, its name and the folder it lies in.
    static constexpr double tileMinWidth = 108, tileGap = 8, tileRowGap = 12, tileHeight = 100 + 4 + 14 + 13;

    std::vector<QRectF> cards;  // one per group
    std::vector<Entry> entries; // top to bottom, never overlapping
    double height = 0;

    static ResultListLayout make(const std::vector<Group>& groups, double width);
    // Tiles per gallery row for the inner width of a card.
    static std::size_t tileColumns(double innerWidth);
    // Entries and cards that meet the band [top, bottom).
    std::pair<std::size_t, std::size_t> entriesIn(double top, double bottom) const;
    std::pair<std::size_t, std::size_t> cardsIn(double top, double bottom) const;
    // The entry under a point, or null.
    const Entry* entryAt(const QPointF& point) const;

    // A card's entrance, t seconds after the list came on screen: it fades in and rises from
    // `entranceRise` below its place on a spring, each card `entranceStagger` after the one before.
    struct Entrance {
        double opacity = 1;
        double offset = 0; // below its place
        friend bool operator==(const Entrance&, const Entrance&) = default;
    };
    static constexpr double entranceRise = 16, entranceStagger = 0.05;
    static Entrance entrance(std::size_t card, double t);
    // When the last of `cards` cards is in place.
    static double entranceEnd(std::size_t cards);

    // The shadow under a card lifted by the pointer, at `lift` (0 at rest ... 1 fully raised):
    // black at `opacity`, blurred by `radius`, `offset` points down. The blur keeps its radius
    // and fades in, so its mask is made once per card shape.
    struct LiftShadow {
        double opacity = 0;
        double radius = 0;
        double offset = 0;
        friend bool operator==(const LiftShadow&, const LiftShadow&) = default;
    };
    static LiftShadow liftShadow(double lift);

    // A row's name and its note tag (the tag's width with its padding) in a row `room` wide:
    // the tag after the name where both fit whole on the first line; otherwise the name has the
    // first line and the tag opens the second, before the item's detail, cut short at its end
    // only when longer than the whole room. Neither ever reaches past the room.
    struct NameAndTag {
        double name = 0, tag = 0;
        bool tagBelow = false;
        friend bool operator==(const NameAndTag&, const NameAndTag&) = default;
    };
    static constexpr double tagGap = 6;
    static NameAndTag nameAndTag(double room, double name, double tag);
};

} // namespace ovra
