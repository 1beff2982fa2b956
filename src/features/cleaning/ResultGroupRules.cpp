/*
 * Stateless rules that decide how a result group is presented. sortedItems returns an order of
 * indexes, which hiddenSelected and showAllText take back, so the group itself is not rearranged.
 * The cap counts positions in that order, so the items left out are the smallest ones. The
 * remaining functions map a safety level to colours and source texts.
 */
#include "features/cleaning/ResultGroupRules.h"

#include "design/controls/OThumbnail.h"
#include "design/locale/Localization.h"
#include "design/tokens/OColor.h"

#include <algorithm>
#include <numeric>

namespace ovra {

std::vector<std::size_t> ResultGroupRules::sortedItems(const ScanResultGroup& group) {
    std::vector<std::size_t> order(group.items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sizes 5, 9, 5 give the order 1, 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return group.items[a].size > group.items[b].size; });
    return order;
}

std::size_t ResultGroupRules::shownCount(std::size_t total, bool showAll) { return showAll ? total : std::min(total, cap); }

std::size_t ResultGroupRules::hiddenSelected(const ScanResultGroup& group, const std::vector<std::size_t>& sorted, bool showAll) {
    std::size_t n = 0;
    // Starts at the first position the card leaves out: with 100 items and the cap on, it checks
    // 80 to 99. With showAll it starts at the end and the count is 0. The entries of `sorted` must
    // be valid indexes into this group, as they are not checked.
    for (std::size_t i = shownCount(sorted.size(), showAll); i < sorted.size(); ++i)
        n += group.items[sorted[i]].isSelected ? 1 : 0;
    return n;
}

std::string ResultGroupRules::showAllText(const ScanResultGroup& group, const std::vector<std::size_t>& sorted, bool showAll) {
    // Exactly 80 items still fit, so the row first appears at 81.
    if (showAll || sorted.size() <= cap) return {};
    return oLocF("显示全部 %d 项（其余 %d 项已勾选，将一并清理）", static_cast<std::int64_t>(sorted.size()),
                 static_cast<std::int64_t>(hiddenSelected(group, sorted, showAll)));
}

bool ResultGroupRules::isVisualGroup(const ScanResultGroup& group) {
    // Also keeps the ratio below from dividing by zero.
    if (group.items.empty()) return false;
    std::size_t previewable = 0;
    for (const auto& item : group.items)
        if (OThumbnail::isPreviewable(QString::fromStdString(item.url.string()))) ++previewable;
    // Two previewable files out of four reach the limit; two out of five (0.4) do not.
    return static_cast<double>(previewable) / static_cast<double>(group.items.size()) >= 0.5;
}

ODynColors ResultGroupRules::gradient(SafetyLevel level) {
    // Leaving out a default label lets a compiler warn when a new level has no case; the return
    // after the switch covers values that match none.
    switch (level) {
    case SafetyLevel::safe: return {OColor::accentTeal, OColor::success};
    case SafetyLevel::caution: return {OColor::warning, OColor::accentPink};
    case SafetyLevel::risky: return {OColor::danger, OColor::accentPink};
    }
    return {OColor::accentTeal, OColor::success};
}

ODynColor ResultGroupRules::color(SafetyLevel level) {
    switch (level) {
    case SafetyLevel::safe: return OColor::success;
    case SafetyLevel::caution: return OColor::warning;
    case SafetyLevel::risky: return OColor::danger;
    }
    return OColor::success;
}

// The texts are string literals: the pointer stays valid for the whole run and must not be freed.
// The same holds for explanation and badge.
const char* ResultGroupRules::label(SafetyLevel level) {
    switch (level) {
    case SafetyLevel::safe: return "安全";
    case SafetyLevel::caution: return "谨慎";
    case SafetyLevel::risky: return "高风险";
    }
    return "安全";
}

const char* ResultGroupRules::explanation(SafetyLevel level) {
    switch (level) {
    case SafetyLevel::safe: return "删除安全：清理这些项目不会影响系统和应用的正常使用。默认勾选，说明或项目旁注明的例外除外。";
    case SafetyLevel::caution:
        return "请留意：删除本身可恢复（移入废纸篓），但重建或再获取需要时间/流量。默认不勾选，确认后再删。";
    case SafetyLevel::risky: return "高风险：可能涉及重要或不可逆的数据。请逐项确认，默认不勾选。";
    }
    return "";
}

const char* ResultGroupRules::badge(SafetyLevel level) {
    switch (level) {
    case SafetyLevel::safe: return "";
    case SafetyLevel::caution: return "谨慎";
    case SafetyLevel::risky: return "高风险";
    }
    return "";
}

} // namespace ovra
