/*
 * Shows a folder's direct children as coloured blocks and turns pointer input into select, reveal
 * and preview actions. A new node or a resize recomputes the tiles, which painting, hit-testing,
 * tooltips and the accessibility items then share, so they agree on where a block lies. The blocks
 * are painted into an image that is reused until something marks it dirty or its pixel size
 * changes. Hover and press are kept as indices into the tiles, with -1 for none.
 */
#include "features/spacemap/TreemapView.h"

#include "design/locale/Localization.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OAccessible.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "features/spacemap/SpaceMapGlyphs.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>
#include <utility>

namespace ovra {

namespace {

QString bytesText(std::int64_t bytes) { return QString::fromStdString(formattedBytes(bytes)); }

} // namespace

// The index in `hovered` refers to `tiles`; -1 matches no tile, so nothing is lit. The backdrop is
// not painted here: it only helps to choose a readable label colour, because the blocks are
// translucent.
void paintTreemap(QPainter& p, const std::vector<TreemapTile>& tiles, int hovered, const QColor& backdrop) {
    const QFont nameFont = OFontToken{11, QFont::DemiBold}.font();
    const QFont sizeFont = OFontToken{10, QFont::Normal}.font();
    const double nameH = QFontMetricsF(nameFont).height();
    const double sizeH = QFontMetricsF(sizeFont).height();
    const QPen rim(QColor(255, 255, 255, static_cast<int>(0.25 * 255)), 1);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const auto& t = tiles[i];
        const TreemapRect b = treemapBlock(t.rect);
        const QRectF r(b.x, b.y, b.width, b.height);
        QColor color = treemapColor(t.node->name);
        color.setAlphaF(static_cast<int>(i) == hovered ? 0.95f : 0.78f);
        if (b.width < 8 || b.height < 8) {
            // Too small for a visible corner or rim: a plain fill looks the same and costs far less.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.fillRect(r, color);
            continue;
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(r, 6, 6);
        p.setPen(rim);
        p.setBrush(Qt::NoBrush);
        // The pen is 1 wide and centred on its path, so moving the path in by 0.5 keeps the whole
        // rim inside the block. The radius shrinks by the same 0.5 to stay concentric with the
        // fill's corner.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
        // The test takes the tile before its gap. A tile 65 wide just passes: its block is 62
        // wide, and the 6-point insets leave 50 for the text.
        if (!treemapShowsLabels(t.rect)) continue;
        const QRectF text = r.adjusted(6, 6, -6, -6);
        // White where it reads on the tile as seen over the backdrop, else the dark text colour.
        const QColor seen = composited(color, backdrop);
        p.setPen(treemapLabelColor(seen));
        p.setFont(nameFont);
        const QString name = oLoc(QString::fromStdString(t.node->name));
        p.drawText(QRectF(text.left(), text.top(), text.width(), nameH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(nameFont).elidedText(name, Qt::ElideRight, text.width()));
        p.setFont(sizeFont);
        p.setPen(treemapLabelColor(seen, 0.85));
        p.drawText(QRectF(text.left(), text.top() + nameH + 1, text.width(), sizeH), Qt::AlignLeft | Qt::AlignVCenter,
                   bytesText(t.node->size));
    }
}

QString treemapAccessibleText(const DiskNode& node) {
    return QString::fromStdString(node.name) + QStringLiteral("，") + bytesText(node.size);
}

TreemapView::TreemapView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("treemapView"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Each painted block is a button for assistive technology.
    OAccessible::describe(this, QAccessible::Chart);
    // The list is built from the current tiles each time the callback runs, so it follows a new
    // node or a resize without being registered again.
    OAccessible::setItems(this, [this] {
        std::vector<OAccessibleItem> items;
        items.reserve(tiles_.size());
        for (const auto& t : tiles_) {
            const auto b = treemapBlock(t.rect);
            items.push_back({treemapAccessibleText(*t.node), {}, QRectF(b.x, b.y, b.width, b.height), QAccessible::Button});
        }
        return items;
    });
}

void TreemapView::setNode(std::shared_ptr<DiskNode> node) {
    node_ = std::move(node);
    // The old index would point at an unrelated child of the new folder.
    hovered_ = -1;
    relayout();
}

// Must run whenever the node or the widget's size changes, as the tiles are in widget coordinates.
// Without a node the list is empty and the view paints nothing.
void TreemapView::relayout() {
    tiles_ = node_ ? squarify(node_->children, TreemapRect{0, 0, static_cast<double>(width()), static_cast<double>(height())})
                   : std::vector<TreemapTile>{};
    // A smaller area can drop tiles, which may leave the hovered index past the end.
    if (hovered_ >= static_cast<int>(tiles_.size())) hovered_ = -1;
    dirty_ = true;
    update();
}

void TreemapView::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    // Rounded up so a fractional scale does not cut off the last column or row: 101 points at a
    // ratio of 1.5 are 151.5 pixels, stored as 152.
    const QSize px(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)));
    // Comparing device pixels also catches a changed scale factor when the widget's own size stays
    // the same.
    if (dirty_ || cache_.size() != px) {
        cache_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
        cache_.setDevicePixelRatio(dpr);
        cache_.fill(Qt::transparent);
        QPainter ip(&cache_);
        // The highlight and the label colours are part of the image, so a hover or appearance
        // change has to repaint all the blocks.
        paintTreemap(ip, tiles_, hovered_, OColor::canvasTop.resolve(OAppearance::isDark(this)));
        dirty_ = false;
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), cache_);
}

void TreemapView::resizeEvent(QResizeEvent* e) {
    relayout();
    QWidget::resizeEvent(e);
}

void TreemapView::changeEvent(QEvent* e) {
    // The cached labels were chosen for the former appearance. The tiles do not depend on it, so
    // no new layout is needed.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) {
        dirty_ = true;
        update();
    }
    QWidget::changeEvent(e);
}

void TreemapView::setHovered(int index) {
    // Moves within one block leave the cached image valid and cost no repaint.
    if (hovered_ == index) return;
    hovered_ = index;
    dirty_ = true;
    update();
}

void TreemapView::mouseMoveEvent(QMouseEvent* e) { setHovered(hitTestTreemap(tiles_, e->position().x(), e->position().y())); }

// No move event reports that the pointer has left the widget, so the highlight is cleared here.
void TreemapView::leaveEvent(QEvent*) { setHovered(-1); }

void TreemapView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressed_ = hitTestTreemap(tiles_, e->position().x(), e->position().y());
}

void TreemapView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int i = hitTestTreemap(tiles_, e->position().x(), e->position().y());
    // The press is used up whatever the outcome. A click counts only when both ends hit the same
    // block: pressing on 2 and releasing on 5, or in a gap, selects nothing.
    const int pressed = std::exchange(pressed_, -1);
    if (i < 0 || i != pressed || !actions_.select) return;
    actions_.select(tiles_[static_cast<std::size_t>(i)].node);
}

void TreemapView::contextMenuEvent(QContextMenuEvent* e) {
    const int i = hitTestTreemap(tiles_, e->pos().x(), e->pos().y());
    if (i < 0) return;
    // Taken as a copy because the menu runs its own event loop, during which the tiles and their
    // nodes may be replaced.
    const auto url = tiles_[static_cast<std::size_t>(i)].node->url;
    QMenu menu(this);
    if (actions_.reveal) menu.addAction(oLoc(QStringLiteral("在文件管理器中显示")), this, [this, url] { actions_.reveal(url); });
    if (actions_.preview) menu.addAction(oLoc(QStringLiteral("快速查看")), this, [this, url] { actions_.preview(url); });
    // With neither action set there is nothing to offer, and no empty menu pops up.
    if (!menu.isEmpty()) menu.exec(e->globalPos());
}

bool TreemapView::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int i = hitTestTreemap(tiles_, help->pos().x(), help->pos().y());
        if (i >= 0) {
            const DiskNode* n = tiles_[static_cast<std::size_t>(i)].node;
            QToolTip::showText(help->globalPos(), QString::fromStdString(n->name) + QStringLiteral(" — ") + bytesText(n->size),
                               this);
        } else {
            // Over a gap, a tip left from a neighbouring block is taken down.
            QToolTip::hideText();
        }
        // Handled in both cases, so the base class does not process the tooltip request again.
        return true;
    }
    return QWidget::event(e);
}

} // namespace ovra
