#pragma once
#include <QLayout>

#include <vector>

namespace ovra {

// Cards in as many columns of at least `minWidth` as fit (never more columns than cards), rows
// as tall as their tallest card. Used as a nested layout so the cards' shadows are not clipped.
class AdaptiveGridLayout : public QLayout {
public:
    struct Options {
        int minWidth = 150; // of a column
        int spacing = 12;   // between columns and between rows
    };

    explicit AdaptiveGridLayout(Options options, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;
    static int columnsFor(int width, int minWidth, int spacing, int items);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    int doLayout(const QRect& rect, bool apply) const;
    int minWidth_, spacing_;
    std::vector<QLayoutItem*> items_;
};

} // namespace ovra
