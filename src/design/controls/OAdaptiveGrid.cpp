#include "design/controls/OAdaptiveGrid.h"

#include <QEvent>
#include <QLayout>
#include <QResizeEvent>

#include <algorithm>

namespace ovra {

OAdaptiveGrid::OAdaptiveGrid(Options options, QWidget* parent)
    : QWidget(parent),
      minimumWidth_(options.minimumWidth),
      columnSpacing_(options.columnSpacing),
      rowSpacing_(options.rowSpacing) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int OAdaptiveGrid::columnsFor(int width, int minimumWidth, int spacing) {
    if (minimumWidth <= 0) return 1;
    return std::max(1, (width + spacing) / (minimumWidth + spacing));
}

void OAdaptiveGrid::setCells(std::vector<QWidget*> cells) {
    for (auto* old : cells_)
        if (std::find(cells.begin(), cells.end(), old) == cells.end()) old->hide();
    cells_ = std::move(cells);
    for (auto* c : cells_) {
        c->setParent(this);
        c->show();
    }
    relayout(width());
    updateGeometry();
}

namespace {
int cellHeight(QWidget* w, int width) {
    const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : -1;
    if (h >= 0) return h;
    if (auto* l = w->layout(); l && l->hasHeightForWidth()) return l->totalHeightForWidth(width);
    return w->sizeHint().height();
}
} // namespace

int OAdaptiveGrid::heightForWidth(int width) const {
    const QMargins room = contentsMargins();
    return cellsHeight(width - room.left() - room.right()) + room.top() + room.bottom();
}

int OAdaptiveGrid::cellsHeight(int width) const {
    const int cols = columnsFor(width, minimumWidth_, columnSpacing_);
    const int cw = std::max(1, (width - (cols - 1) * columnSpacing_) / cols);
    int total = 0;
    for (std::size_t i = 0; i < cells_.size(); i += cols) {
        int h = 0;
        for (std::size_t j = i; j < std::min(cells_.size(), i + cols); ++j) h = std::max(h, cellHeight(cells_[j], cw));
        total += h + (i ? rowSpacing_ : 0);
    }
    return total;
}

QSize OAdaptiveGrid::sizeHint() const {
    const QMargins room = contentsMargins();
    const int w = std::max(width(), minimumWidth_ + room.left() + room.right());
    return {w, heightForWidth(w)};
}

QSize OAdaptiveGrid::minimumSizeHint() const {
    const QMargins room = contentsMargins();
    return {std::min(minimumWidth_, 200) + room.left() + room.right(), room.top() + room.bottom()};
}

void OAdaptiveGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout(event->size().width());
}

void OAdaptiveGrid::relayout(int outerWidth) {
    // The cells keep to the contents rect: the margins are room for their shadows.
    const QMargins room = contentsMargins();
    const int width = outerWidth - room.left() - room.right();
    columns_ = columnsFor(width, minimumWidth_, columnSpacing_);
    const int cols = columns_;
    const int cw = std::max(1, (width - (cols - 1) * columnSpacing_) / cols);
    int y = room.top();
    for (std::size_t i = 0; i < cells_.size(); i += cols) {
        int h = 0;
        const std::size_t end = std::min(cells_.size(), i + cols);
        for (std::size_t j = i; j < end; ++j) h = std::max(h, cellHeight(cells_[j], cw));
        for (std::size_t j = i; j < end; ++j)
            cells_[j]->setGeometry(room.left() + static_cast<int>(j - i) * (cw + columnSpacing_), y, cw, h);
        y += h + rowSpacing_;
    }
}

bool OAdaptiveGrid::event(QEvent* e) {
    if (e->type() == QEvent::LayoutRequest) {
        relayout(width());
        updateGeometry();
    }
    return QWidget::event(e);
}

} // namespace ovra
