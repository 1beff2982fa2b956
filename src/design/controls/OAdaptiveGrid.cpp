/*
 * Lays out child widgets in columns whose number follows from the width. The arithmetic sits in
 * static functions that take plain numbers, while the members supply the cells that are not hidden
 * and the heights those cells ask for. New cells, a resize and a layout request all lead to
 * relayout, which sets the geometry. The size queries run the same placement without moving
 * anything, so the height reported for a width is the height the cells then take. Margins are
 * taken off before placing and added back afterwards.
 */
#include "design/controls/OAdaptiveGrid.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidgetItem>

#include <algorithm>
#include <cmath>

namespace ovra {

// Tiles have a fixed width, so that grid only prefers its hinted width; stretching columns can use
// whatever width is offered, so the other kind expands.
OAdaptiveGrid::OAdaptiveGrid(Options options, QWidget* parent) : QWidget(parent), options_(options) {
    QSizePolicy policy(options_.tile.isEmpty() ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// n columns need n minimum widths but only n - 1 gaps, so one spacing is added to the width before
// dividing. With minimum 150 and spacing 12, a width of 474 gives 486 / 162 = 3 columns and 473
// gives 2. A width too small for one column still gives 1, which place relies on to advance its
// loop.
int OAdaptiveGrid::columnsFor(int width, int minimumWidth, int spacing) {
    if (minimumWidth <= 0) return 1;
    return std::max(1, (width + spacing) / (minimumWidth + spacing));
}

OAdaptiveGrid::Columns OAdaptiveGrid::columnsIn(const Options& o, int width, int cells) {
    if (!o.tile.isEmpty()) return {columnsFor(width, o.tile.width(), o.columnSpacing), static_cast<double>(o.tile.width())};
    int count = columnsFor(width, o.minimumWidth, o.columnSpacing);
    // Two cells in a width of 474 that has room for three columns become 2 columns of (474 - 12) /
    // 2 = 231. The lower bound keeps one column when there are no cells.
    if (o.fewCellsFill) count = std::clamp(cells, 1, count);
    return {count, std::max(1.0, (width - o.columnSpacing * (count - 1)) / static_cast<double>(count))};
}

std::vector<QRect> OAdaptiveGrid::place(const Options& o, int width, const std::vector<int>& heights) {
    const int n = static_cast<int>(heights.size());
    const Columns cols = columnsIn(o, width, n);
    const int cw = static_cast<int>(std::floor(cols.width));
    std::vector<QRect> out;
    out.reserve(heights.size());
    int y = 0;
    for (int start = 0; start < n; start += cols.count) {
        const int end = std::min(n, start + cols.count);
        int h = o.tile.isEmpty() ? 0 : o.tile.height();
        for (int i = start; i < end && o.tile.isEmpty(); ++i) h = std::max(h, heights[static_cast<std::size_t>(i)]);
        // The x position is rounded from the fractional column width while the cell's own width is
        // rounded down, so rounding errors do not add up along the row. Three columns in 500 are
        // 158.67 wide: the cells are 158 wide at x = 0, 171 and 341, with gaps of 13 and 12.
        for (int i = start; i < end; ++i)
            out.emplace_back(static_cast<int>(std::lround((cols.width + o.columnSpacing) * (i - start))), y, cw, h);
        y += h + o.rowSpacing;
    }
    return out;
}

// Cells dropped from the list are only hidden and stay children of the grid, so they still go away
// with it.
void OAdaptiveGrid::setCells(std::vector<QWidget*> cells) {
    for (auto* old : cells_)
        if (std::find(cells.begin(), cells.end(), old) == cells.end()) old->hide();
    cells_ = std::move(cells);
    for (auto* c : cells_) {
        c->setParent(this);
        if (!options_.tile.isEmpty()) c->setFixedSize(options_.tile);
        // Changing a widget's parent hides it, so the cell has to be shown explicitly.
        c->show();
    }
    relayout(width());
    updateGeometry();
}

void OAdaptiveGrid::addCell(QWidget* cell) {
    auto cells = cells_;
    cells.push_back(cell);
    setCells(std::move(cells));
}

std::vector<QWidget*> OAdaptiveGrid::shownCells() const {
    std::vector<QWidget*> shown;
    // isHidden, unlike !isVisible, does not count a cell as hidden merely because the grid itself
    // is not on screen yet, so sizes come out right before the first show.
    for (auto* c : cells_)
        if (!c->isHidden()) shown.push_back(c);
    return shown;
}

std::vector<QRect> OAdaptiveGrid::placeShown(const std::vector<QWidget*>& shown, int width) const {
    std::vector<int> heights(shown.size(), 0);
    if (options_.tile.isEmpty()) {
        // Heights are asked for at the same rounded-down width that place gives the cells; any
        // other width could wrap text differently and cut it off.
        const int cw = static_cast<int>(std::floor(columnsIn(options_, width, static_cast<int>(shown.size())).width));
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // As a layout sees the cell: its height for the width, within its minimum and maximum.
            const QWidgetItem item(shown[i]);
            heights[i] = item.hasHeightForWidth() ? item.heightForWidth(cw) : item.sizeHint().height();
        }
    }
    return place(options_, width, heights);
}

int OAdaptiveGrid::heightForWidth(int width) const {
    const QMargins room = contentsMargins();
    return cellsHeight(width - room.left() - room.right()) + room.top() + room.bottom();
}

int OAdaptiveGrid::cellsHeight(int width) const {
    const auto rects = placeShown(shownCells(), width);
    // All cells of a row share one height, so the last rectangle marks the lowest edge.
    // QRect::bottom() is top + height - 1, hence the 1 added.
    return rects.empty() ? 0 : rects.back().bottom() + 1;
}

QSize OAdaptiveGrid::sizeHint() const {
    const QMargins room = contentsMargins();
    int w = 0;
    if (options_.tile.isEmpty()) {
        w = std::max(width(), options_.minimumWidth + room.left() + room.right());
    } else {
        // Every tile on one row.
        const int n = static_cast<int>(shownCells().size());
        w = room.left() + room.right() + n * options_.tile.width() + std::max(0, n - 1) * options_.columnSpacing;
    }
    return {w, heightForWidth(w)};
}

QSize OAdaptiveGrid::minimumSizeHint() const {
    const QMargins room = contentsMargins();
    if (!options_.tile.isEmpty()) {
        // As narrow as one tile, and as low as one row: the height it really takes comes from
        // heightForWidth. A minimum of every tile stacked would hold a scrolled page that tall.
        return {options_.tile.width() + room.left() + room.right(), heightForWidth(sizeHint().width())};
    }
    return {std::min(options_.minimumWidth, 200) + room.left() + room.right(), room.top() + room.bottom()};
}

void OAdaptiveGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout(event->size().width());
}

void OAdaptiveGrid::relayout(int outerWidth) {
    // The cells keep to the contents rect: the margins are room for their shadows.
    const QMargins room = contentsMargins();
    const int width = outerWidth - room.left() - room.right();
    const auto shown = shownCells();
    columns_ = columnsIn(options_, width, static_cast<int>(shown.size())).count;
    const auto rects = placeShown(shown, width);
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i]->setGeometry(rects[i].translated(room.left(), room.top()));
}

// The grid has no QLayout, so Qt posts this event to it when a cell changes its size hint or is
// shown or hidden. updateGeometry then passes the possible change of height on to the grid's own
// parent.
bool OAdaptiveGrid::event(QEvent* e) {
    if (e->type() == QEvent::LayoutRequest) {
        relayout(width());
        updateGeometry();
    }
    return QWidget::event(e);
}

} // namespace ovra
