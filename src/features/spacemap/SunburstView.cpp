/*
 * Holds the state behind the ring display and hands drawing to a ring widget and a legend. A new
 * node rebuilds the arcs first, since the ring draws and hit-tests from them and the legend sits
 * beside them. Pointer events in the ring call back into the private setters, which store the
 * change and ask the ring for a crossfade. Clicks end in the drill action or the up handler, so
 * the owner decides what is shown next.
 */
#include "features/spacemap/SunburstView.h"

#include "design/locale/Localization.h"
#include "features/spacemap/SunburstLegend.h"
#include "features/spacemap/SunburstRing.h"

#include <QHBoxLayout>

#include <cmath>
#include <numbers>

namespace ovra {

SunburstView::SunburstView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("sunburstView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(24);
    ring_ = new SunburstRing(this);
    legend_ = new SunburstLegend(this);
    row->addWidget(ring_, 1);
    row->addWidget(legend_, 0);
}

SunburstView::~SunburstView() = default;

void SunburstView::setNode(std::shared_ptr<DiskNode> node, std::function<void()> onUp) {
    // Neither pointer ordering before the other means both share one control block, so a subfolder
    // pointer aliasing the same tree keeps the hover. Two null pointers do not count as the same
    // tree.
    const bool sameTree = node_ && node && !node_.owner_before(node) && !node.owner_before(node_);
    if (!sameTree) hovered_ = nullptr; // a node of a freed tree must not stay referenced
    node_ = std::move(node);
    onUp_ = std::move(onUp);
    arcs_ = node_ ? buildSunburstArcs(*node_) : std::vector<SunburstArc>{};
    legend_->refresh();
    ring_->invalidate();
}

std::optional<long long> SunburstView::share() const {
    // There is no share for the folder itself, and a size of zero or less would make a meaningless
    // divisor.
    if (!hovered_ || !node_ || hovered_ == node_.get() || node_->size <= 0) return std::nullopt;
    return sharePercent(hovered_->size, node_->size);
}

QString SunburstView::centreAccessibleName() const {
    if (onUp_ && !hovered_) return oLoc(QStringLiteral("返回上一级"));
    const DiskNode* shown = hovered_ ? hovered_ : node_.get();
    return shown ? oLoc(QString::fromStdString(shown->name)) : QString();
}

double SunburstView::entrance() const { return ring_->entrance(); }
double SunburstView::hoverFade() const { return ring_->fade(); }
std::vector<RolledGlyph> SunburstView::sizeFigure() const { return ring_->sizeFigure(); }
std::vector<RolledGlyph> SunburstView::shareFigure() const { return ring_->shareFigure(); }

QWidget* SunburstView::ring() const { return ring_; }
QWidget* SunburstView::legend() const { return legend_->rows(); }

QPoint SunburstView::ringPoint(int index) const {
    const QRectF sq = ring_->square();
    const QPointF c = sq.center();
    if (index < 0 || static_cast<std::size_t>(index) >= arcs_.size()) return c.toPoint();
    const auto& a = arcs_[static_cast<std::size_t>(index)];
    const RingGeometry g{sq.width(), 4};
    // Halfway between the arc's edges in both radius and angle. Angles are degrees clockwise from
    // the top: an arc from 0 to 180 has its middle at 90, which gives c.x + r and c.y.
    const double r = (g.inner(a.depth) + g.outer(a.depth)) / 2;
    const double t = ((a.start + a.end) / 2) * std::numbers::pi / 180;
    return QPointF(c.x() + r * std::sin(t), c.y() - r * std::cos(t)).toPoint();
}

void SunburstView::setHovered(const DiskNode* node) {
    // Repeated moves over one segment stop here; otherwise each would restart the fade.
    if (hovered_ == node) return;
    hovered_ = node;
    refresh();
}

void SunburstView::setCenterHover(bool on) {
    if (centerHover_ == on) return;
    centerHover_ = on;
    ring_->invalidate(true);
}

void SunburstView::refresh() {
    ring_->invalidate(true);
    legend_->hoverChanged();
}

void SunburstView::activate(const DiskNode* node) {
    if (node && node->isDirectory && !node->children.empty() && actions_.drill) actions_.drill(node);
}

void SunburstView::goUp() {
    if (onUp_) {
        auto up = onUp_; // the call may replace the node and this handler
        up();
    }
}

} // namespace ovra
