#pragma once

#include <QWidget>

#include <vector>

namespace ovra {

// Cells in as many equal columns of at least `minimumWidth` as fit the width.
class OAdaptiveGrid : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int minimumWidth = 150; // of a column
        int columnSpacing = 12;
        int rowSpacing = 12;
    };

    explicit OAdaptiveGrid(Options options, QWidget* parent = nullptr);
    // Takes ownership of the cells; cells left out are hidden and kept.
    void setCells(std::vector<QWidget*> cells);
    const std::vector<QWidget*>& cells() const { return cells_; }
    int columns() const { return columns_; }
    static int columnsFor(int width, int minimumWidth, int spacing);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* e) override;

private:
    void relayout(int width);
    int cellsHeight(int width) const; // of the cells alone, laid out in width
    int minimumWidth_;
    int columnSpacing_;
    int rowSpacing_;
    int columns_ = 1;
    std::vector<QWidget*> cells_;
};

} // namespace ovra
