#pragma once

#include <QRect>
#include <QWidget>

#include <vector>

namespace ovra {

// Cells in as many columns of at least `minimumWidth` as fit the width, rows as tall as their
// tallest cell. Cells share the row's width, or keep one tile size and start at the left.
// Hidden cells take no place. The contents margins are room around the cells (for shadows).
class OAdaptiveGrid : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int minimumWidth = 150; // of a column
        int columnSpacing = 12;
        int rowSpacing = 12;
        // Never more columns than cells, so a few cells share the whole width.
        bool fewCellsFill = false;
        // When set, every cell has this size and the columns are as wide as it.
        QSize tile;
    };

    explicit OAdaptiveGrid(Options options, QWidget* parent = nullptr);
    // Takes ownership of the cells; cells left out are hidden and kept.
    void setCells(std::vector<QWidget*> cells);
    // Appends one cell.
    void addCell(QWidget* cell);
    const std::vector<QWidget*>& cells() const { return cells_; }
    int columns() const { return columns_; }
    static int columnsFor(int width, int minimumWidth, int spacing);

    // The columns for `cells` cells in `width`, and how wide each is (fractional: the gaps
    // take the remainder, so the last column ends at the right edge).
    struct Columns {
        int count = 1;
        double width = 0;
    };
    static Columns columnsIn(const Options& options, int width, int cells);
    // The cells' rectangles in a content of `width` (origin at its top left), row by row;
    // heights[i] is cell i's height at the column width (ignored for tiles).
    static std::vector<QRect> place(const Options& options, int width, const std::vector<int>& heights);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* e) override;

private:
    std::vector<QWidget*> shownCells() const;
    std::vector<QRect> placeShown(const std::vector<QWidget*>& shown, int width) const;
    void relayout(int width);
    int cellsHeight(int width) const; // of the cells alone, laid out in width
    Options options_;
    int columns_ = 1;
    std::vector<QWidget*> cells_;
};

} // namespace ovra
