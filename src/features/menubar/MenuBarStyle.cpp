/*
 * Holds one table with the raw value and titles of each style. Raw text is found by scanning it,
 * while a style indexes it directly; the titles are source strings that go through oLoc.
 */
#include "features/menubar/MenuBarStyle.h"

#include "design/locale/Localization.h"

namespace ovra {

namespace {

struct Row {
    MenuBarStyle style;
    std::string_view raw;
    const char* title;
    const char* shortTitle;
};

// Rows must keep the declaration order of the enum, because row() indexes by its number: graph is
// 2 and picks the third row.
constexpr std::array<Row, 5> kRows{{
    {MenuBarStyle::iconValue, "iconValue", "图标 + 数值", "图标"},
    {MenuBarStyle::valueOnly, "valueOnly", "仅数值", "数值"},
    {MenuBarStyle::graph, "graph", "迷你图 + 数值", "迷你图"},
    {MenuBarStyle::rich, "rich", "可视化 + 数值", "可视化"},
    {MenuBarStyle::ring, "ring", "圆环 + 数值", "圆环"},
}};

const Row& row(MenuBarStyle style) { return kRows[static_cast<std::size_t>(style)]; }

} // namespace

std::optional<MenuBarStyle> MenuBarStyleInfo::fromRaw(std::string_view raw) {
    for (const auto& r : kRows)
        if (r.raw == raw) return r.style;
    return std::nullopt;
}

std::string_view MenuBarStyleInfo::rawValue(MenuBarStyle style) { return row(style).raw; }
std::string MenuBarStyleInfo::title(MenuBarStyle style) { return oLoc(row(style).title); }
std::string MenuBarStyleInfo::shortTitle(MenuBarStyle style) { return oLoc(row(style).shortTitle); }

} // namespace ovra
