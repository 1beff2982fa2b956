#pragma once
// The five ways a metric is drawn in the tray, stored per item under "ovra.mb.<id>.style" by
// their raw value, and the three colours a glyph is drawn with.
#include "design/tokens/ODynColor.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

enum class MenuBarStyle { iconValue, valueOnly, graph, rich, ring };

struct MenuBarStyleInfo {
    static constexpr std::array<MenuBarStyle, 5> allCases{MenuBarStyle::iconValue, MenuBarStyle::valueOnly, MenuBarStyle::graph,
                                                          MenuBarStyle::rich, MenuBarStyle::ring};
    // Exactly the five raw values, case-sensitive; anything else is no style.
    static std::optional<MenuBarStyle> fromRaw(std::string_view raw);
    static std::string_view rawValue(MenuBarStyle style);
    // Looked up in the interface language at every call.
    static std::string title(MenuBarStyle style);
    static std::string shortTitle(MenuBarStyle style);
    // Only the ring draws one fraction instead of a history.
    static bool needsFraction(MenuBarStyle style) { return style == MenuBarStyle::ring; }
};

// fg: everything drawn inside a glyph; stroke and fill: the box round its graph.
struct GlyphChip {
    ODynColor fg;
    ODynColor stroke;
    ODynColor fill;
    bool operator==(const GlyphChip&) const = default;
};

} // namespace ovra
