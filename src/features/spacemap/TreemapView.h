#pragma once
// The block display of one folder: one rounded block per child, its area proportional to the
// child's size. Clicking a block reports it; its menu reveals or previews the item. GUI thread only.
#include "features/spacemap/TreemapLayout.h"

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

namespace ovra {

// Draws the blocks of `tiles`; `hovered` is the index of the highlighted one, or -1. The
// blocks are translucent: `backdrop` is the opaque colour they are seen over, which decides
// the colour of their labels.
void paintTreemap(QPainter& p, const std::vector<TreemapTile>& tiles, int hovered, const QColor& backdrop);

// A block's accessibility label: the raw name, "，" and the formatted size.
QString treemapAccessibleText(const DiskNode& node);

class TreemapView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const DiskNode*)> select;
        std::function<void(const std::filesystem::path&)> reveal;
        std::function<void(const std::filesystem::path&)> preview;
    };

    explicit TreemapView(Actions actions, QWidget* parent = nullptr);

    // `node` keeps its tree alive.
    void setNode(std::shared_ptr<DiskNode> node);
    const std::shared_ptr<DiskNode>& node() const { return node_; }
    const std::vector<TreemapTile>& tiles() const { return tiles_; }
    int hovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    void relayout();
    void setHovered(int index);

    Actions actions_;
    std::shared_ptr<DiskNode> node_;
    std::vector<TreemapTile> tiles_;
    int hovered_ = -1;
    int pressed_ = -1;
    QImage cache_;
    bool dirty_ = true;
};

} // namespace ovra
