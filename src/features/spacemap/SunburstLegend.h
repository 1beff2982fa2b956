#pragma once
// The legend column of the ring display: the shown folder's name, size and item count over a
// scrolling list of its children, largest first, each with its colour, share and size bar.
// Hovering a row lights its segment; clicking a folder row drills into it. GUI thread only.
#include "domain/DiskNode.h"

#include <QWidget>

#include <cstddef>
#include <vector>

class QScrollArea;

namespace ovra {

class SunburstView;

class SunburstLegend : public QWidget {
public:
    static constexpr double rowHeight = 34;
    static constexpr double rowSpacing = 2;
    static constexpr double headerHeight = 62; // name line, count line, divider

    explicit SunburstLegend(SunburstView* view);

    void refresh();
    void hoverChanged();

    QWidget* rows() const;
    static QRectF rowRect(std::size_t i, double width) {
        return {0, static_cast<double>(i) * (rowHeight + rowSpacing), width, rowHeight};
    }
    int rowAt(const QPointF& pos) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    class Rows;

    void activateRow(int i);
    void menuForRow(int i, const QPoint& global, QWidget* owner);
    void trackRow(int i);
    void paintRows(QWidget* target, const QRect& dirty);

    SunburstView* view_;
    QScrollArea* scroll_ = nullptr;
    Rows* list_ = nullptr;
    std::vector<const DiskNode*> children_;
    const DiskNode* lastRow_ = nullptr;
};

} // namespace ovra
