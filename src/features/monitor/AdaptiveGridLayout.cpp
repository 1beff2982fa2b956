/*
 * Arranges layout items in equal columns whose number follows the width. Measuring and placing
 * share doLayout, so the height promised by heightForWidth is the one setGeometry fills for the
 * same width. Items that report themselves empty, such as hidden widgets, take no cell.
 */
#include "features/monitor/AdaptiveGridLayout.h"

#include <algorithm>
#include <cmath>

namespace ovra {

AdaptiveGridLayout::AdaptiveGridLayout(Options options, QWidget* parent)
    : QLayout(parent), minWidth_(options.minWidth), spacing_(options.spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, but not the widgets inside them.
AdaptiveGridLayout::~AdaptiveGridLayout() {
    for (auto* item : items_) delete item;
}

// n columns need n * minWidth + (n - 1) * spacing, hence the extra spacing in the division. With
// 150 and 12, a width of 474 gives 486 / 162 = 3 columns and 473 gives 2. The result is at least
// 1, even for no items.
int AdaptiveGridLayout::columnsFor(int width, int minWidth, int spacing, int items) {
    const int fit = minWidth <= 0 ? 1 : std::max(1, (width + spacing) / (minWidth + spacing));
    return std::clamp(items, 1, fit);
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

// Ownership passes to the caller: the item leaves the list, so the destructor will not delete it.
QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    auto* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

// At the minimum width a single column fits, so this height is that of the cards stacked.
QSize AdaptiveGridLayout::sizeHint() const { return {minWidth_, heightForWidth(minWidth_)}; }
QSize AdaptiveGridLayout::minimumSize() const { return {minWidth_, heightForWidth(minWidth_)}; }

int AdaptiveGridLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int AdaptiveGridLayout::doLayout(const QRect& rect, bool apply) const {
    std::vector<QLayoutItem*> shown;
    for (auto* item : items_)
        if (!item->isEmpty()) shown.push_back(item);
    if (shown.empty()) return 0;
    const int cols = columnsFor(rect.width(), minWidth_, spacing_, static_cast<int>(shown.size()));
    // Kept fractional so that rounding does not add up along a row. At width 500 with 3 columns
    // and spacing 12 it is 158.67: the cards are 158 wide and start at 0, 171 and 341.
    const double colW = (rect.width() - spacing_ * (cols - 1)) / static_cast<double>(cols);
    int y = rect.y();
    for (std::size_t start = 0; start < shown.size(); start += static_cast<std::size_t>(cols)) {
        int rowH = 0;
        const std::size_t end = std::min(shown.size(), start + static_cast<std::size_t>(cols));
        const int cw = static_cast<int>(std::floor(colW));
        for (std::size_t i = start; i < end; ++i) {
            auto* item = shown[i];
            rowH = std::max(rowH, item->hasHeightForWidth() ? item->heightForWidth(cw) : item->sizeHint().height());
        }
        // Placing waits until the whole row is measured, since its cards share the height of the
        // tallest.
        for (std::size_t i = start; apply && i < end; ++i) {
            const int x = rect.x() + static_cast<int>(std::lround((colW + spacing_) * static_cast<double>(i - start)));
            shown[i]->setGeometry(QRect(x, y, cw, rowH));
        }
        y += rowH + spacing_;
    }
    // The last row added a spacing that has no row after it.
    return y - spacing_ - rect.y();
}

} // namespace ovra
