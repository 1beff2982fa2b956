#pragma once
// The ring display of one folder: up to four generations of its descendants around a centre
// disc, with a legend of its children at the right. Hovering lights a segment and dims what is
// unrelated; clicking a folder asks to show it; clicking the centre goes up. GUI thread only.
#include "design/motion/RollingText.h"
#include "features/spacemap/SunburstLayout.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace ovra {

class SunburstRing;
class SunburstLegend;

class SunburstView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const DiskNode*)> drill;               // a folder with children
        std::function<void(const std::filesystem::path&)> reveal; // shows an item in the file manager
    };

    explicit SunburstView(Actions actions, QWidget* parent = nullptr);
    ~SunburstView() override;

    // `node` keeps its tree alive; `onUp` is empty at the top of the tree.
    void setNode(std::shared_ptr<DiskNode> node, std::function<void()> onUp);
    const std::shared_ptr<DiskNode>& node() const { return node_; }
    bool canGoUp() const { return static_cast<bool>(onUp_); }

    const std::vector<SunburstArc>& arcs() const { return arcs_; }
    const DiskNode* hovered() const { return hovered_; }
    bool centerHover() const { return centerHover_; }
    // Back mode: going up is possible (an up action and nothing hovered) and the pointer is on the disc.
    bool backMode() const { return onUp_ && !hovered_ && centerHover_; }
    // The share of the hovered node in the current one, when it is shown.
    std::optional<long long> share() const;
    // The centre disc's accessibility label: "返回上一级" while going up is possible, else the
    // shown node's name.
    QString centreAccessibleName() const;

    // Motion at the frame time: the ring square's entrance when first shown (0 ... 1 on a spring,
    // 1 with reduce motion), and the 0.15 s ease-out from the look before the last hover change
    // (of a segment, a legend row or the centre disc) to the look now.
    double entrance() const;
    double hoverFade() const;
    // The centre's size and share figures at the frame time: a change of either (a drill, a
    // hover) rolls its changed digits for 0.35 s. The share is empty while none is shown.
    std::vector<RolledGlyph> sizeFigure() const;
    std::vector<RolledGlyph> shareFigure() const;

    QWidget* ring() const;
    QWidget* legend() const;
    // Where arc `index` (or the centre, for -1) lies, in the ring widget's coordinates.
    QPoint ringPoint(int index) const;

private:
    friend class SunburstRing;
    friend class SunburstLegend;
    void setHovered(const DiskNode* node);
    void setCenterHover(bool on);
    void activate(const DiskNode* node); // a click on a segment or a row
    void goUp();
    void refresh();

    Actions actions_;
    std::shared_ptr<DiskNode> node_;
    std::function<void()> onUp_;
    std::vector<SunburstArc> arcs_;
    const DiskNode* hovered_ = nullptr; // inside node_'s tree
    bool centerHover_ = false;
    SunburstRing* ring_ = nullptr;
    SunburstLegend* legend_ = nullptr;
};

} // namespace ovra
