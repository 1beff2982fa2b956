/*
 * Draws the legend beside the rings and turns mouse input on its rows into calls on the view. The
 * view holds the shown node and the hovered node; the legend keeps only a sorted list of child
 * pointers, which refresh() rebuilds from that node. The header is painted by the legend itself,
 * while the inner rows widget forwards its paint and mouse events back here, where rowAt() turns a
 * position into a row index or -1. Hover makes a round trip: a row sets it on the view, and
 * painting reads it from there.
 */
#include "features/spacemap/SunburstLegend.h"

#include "design/locale/Localization.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/spacemap/SpaceMapGlyphs.h"
#include "features/spacemap/SunburstPaint.h"
#include "features/spacemap/SunburstView.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovra {

// The rows of the legend, in its scroll area; the legend paints them and handles their input.
class SunburstLegend::Rows : public QWidget {
public:
    explicit Rows(SunburstLegend* legend) : QWidget(legend), legend_(legend) {
        setObjectName(QStringLiteral("sunburstLegendRows"));
        // Without tracking, move events would come only while a button is held, and rows would not
        // light up on hover.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* e) override { legend_->paintRows(this, e->rect()); }
    void mouseMoveEvent(QMouseEvent* e) override { legend_->trackRow(legend_->rowAt(e->position())); }
    void leaveEvent(QEvent*) override { legend_->trackRow(-1); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) legend_->activateRow(legend_->rowAt(e->position()));
    }
    void contextMenuEvent(QContextMenuEvent* e) override { legend_->menuForRow(legend_->rowAt(e->pos()), e->globalPos(), this); }

private:
    SunburstLegend* legend_;
};

SunburstLegend::SunburstLegend(SunburstView* view) : QWidget(view), view_(view) {
    setObjectName(QStringLiteral("sunburstLegend"));
    setFixedWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Leaves room for the header, which is painted rather than built from widgets, so its text and
    // divider must fit in headerHeight.
    column->addSpacing(static_cast<int>(headerHeight));
    scroll_ = new QScrollArea(this);
    // Tab walks the controls inside, not the area itself, which draws no focus; a click still
    // gives it the arrow keys.
    scroll_->setFocusPolicy(Qt::ClickFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new Rows(this);
    scroll_->setWidget(list_);
    list_->setAutoFillBackground(false); // setWidget turns it on; the page's canvas shows through
    column->addWidget(scroll_, 1);
}

// Has to run whenever the view's node changes: children_ holds plain pointers into that tree, and
// the handlers below dereference them.
void SunburstLegend::refresh() {
    children_ = view_->node_ ? sortedChildren(*view_->node_) : std::vector<const DiskNode*>{};
    // Each row takes 36 px with its spacing, so 10 children need 360. The minimum height is what
    // makes the resizable list scroll instead of being squeezed into the viewport.
    list_->setMinimumHeight(static_cast<int>(std::ceil(children_.size() * (rowHeight + rowSpacing))));
    update();
    list_->update();
}

void SunburstLegend::hoverChanged() {
    list_->update();
    update();
}

QWidget* SunburstLegend::rows() const { return list_; }

int SunburstLegend::rowAt(const QPointF& pos) const {
    // Checked before the cast, as a position just above the list would truncate to row 0.
    if (pos.y() < 0) return -1;
    const auto i = static_cast<std::size_t>(pos.y() / (rowHeight + rowSpacing));
    // The spacing belongs to no row: y = 35 divides to row 0, whose rectangle ends at 34, so the
    // result is -1, while y = 40 falls in row 1 (36 to 70).
    return i < children_.size() && rowRect(i, list_->width()).contains(pos) ? static_cast<int>(i) : -1;
}

void SunburstLegend::paintEvent(QPaintEvent*) {
    const DiskNode* node = view_->node_.get();
    if (!node) return;
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const QFont head = OFont::headline.font();
    const QFont mono = OFont::mono.font();
    const QString size = sunburstSizeText(node->size);
    // The size is measured first and drawn in full; the name gets the width left over, less a 12
    // px gap, and is shortened in the middle.
    const double sizeW = QFontMetricsF(mono).horizontalAdvance(size);
    const double lineH = QFontMetricsF(head).height();
    p.setFont(mono);
    p.setPen(OColor::textSecondary.resolve(dark));
    p.drawText(QRectF(w - sizeW - 1, 0, sizeW + 1, lineH), Qt::AlignRight | Qt::AlignVCenter, size);
    p.setFont(head);
    p.setPen(OColor::textPrimary.resolve(dark));
    p.drawText(QRectF(0, 0, w - sizeW - 12, lineH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(head).elidedText(sunburstNameText(*node), Qt::ElideMiddle, w - sizeW - 12));
    const QFont cap = OFont::caption.font();
    const double capH = QFontMetricsF(cap).height();
    p.setFont(cap);
    p.setPen(OColor::textTertiary.resolve(dark));
    const QString count = oLocF(QStringLiteral("%d 个项目 · 点击色块或环钻取"), {static_cast<long long>(node->children.size())});
    p.drawText(QRectF(0, lineH + 8, w, capH), Qt::AlignLeft | Qt::AlignVCenter, count);
    const double divider = lineH + 8 + capH + 8 + 2;
    p.setPen(QPen(OColor::border.resolve(dark), 1));
    // The half pixel centres the 1 px line on a pixel row, so antialiasing does not smear it over
    // two.
    p.drawLine(QPointF(0, divider + 0.5), QPointF(w, divider + 0.5));
}

void SunburstLegend::activateRow(int i) {
    // Files are passed on as well as folders; -1, for a click beside the rows, is ignored.
    if (i >= 0) view_->activate(children_[static_cast<std::size_t>(i)]);
}

void SunburstLegend::menuForRow(int i, const QPoint& global, QWidget* owner) {
    // The callback and the path are copied because exec() runs its own event loop, during which
    // children_ may be rebuilt. The action then needs neither the list nor the node.
    const auto reveal = view_->actions_.reveal;
    if (i < 0 || !reveal) return;
    const auto url = children_[static_cast<std::size_t>(i)]->url;
    QMenu menu(owner);
    menu.addAction(oLoc(QStringLiteral("在文件管理器中显示")), owner, [reveal, url] { reveal(url); });
    menu.exec(global);
}

// Takes a row index, or -1 when the pointer is between rows or has left the list.
void SunburstLegend::trackRow(int i) {
    const DiskNode* n = i >= 0 ? children_[static_cast<std::size_t>(i)] : nullptr;
    if (n) {
        lastRow_ = n;
        view_->setHovered(n);
    } else {
        // Clears the hover only if it is still the one this list set, so a hover set elsewhere in
        // the meantime survives. lastRow_ is only compared, not dereferenced.
        if (lastRow_ && view_->hovered_ == lastRow_) view_->setHovered(nullptr);
        lastRow_ = nullptr;
    }
}

void SunburstLegend::paintRows(QWidget* target, const QRect& dirty) {
    const DiskNode* node = view_->node_.get();
    if (!node) return;
    const bool dark = OAppearance::isDark(this);
    QPainter p(target);
    p.setRenderHint(QPainter::Antialiasing);
    // At least 1, so a folder of size 0 does not divide by zero below.
    const double total = std::max<double>(1.0, static_cast<double>(node->size));
    const QFont nameFont = OFont::bodyEmphasis.font();
    const QFont cap = OFont::caption.font();
    const QFontMetricsF nameFm(nameFont), capFm(cap);
    const double w = target->width();
    for (std::size_t i = 0; i < children_.size(); ++i) {
        const QRectF row = rowRect(i, w);
        // Rows outside the area to repaint are skipped, which keeps scrolling and hovering cheap
        // in long lists.
        if (row.bottom() < dirty.top() || row.top() > dirty.bottom()) continue;
        const DiskNode* c = children_[i];
        const bool hovered = view_->hovered_ == c;
        // The same sorted position modulo 8 picks the colour of a first-ring arc, so a row matches
        // its segment. Changing one side means changing the other.
        const QColor color = sunburstColor(static_cast<int>(i % 8));
        const double f = static_cast<double>(c->size) / total;
        if (hovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(OColor::surfaceHover.resolve(dark));
            p.drawRoundedRect(row, 8, 8);
        }
        const QRectF label = row.adjusted(8, 5, -8, -5);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(label.left(), label.center().y() - 5.5, 11, 11), 3, 3);
        const double x = label.left() + 11 + 8;
        const double right = label.right();
        // The label is 24 px high (34 less 5 above and below); taking off the 4 px bar and a 2 px
        // gap leaves 18 for the text line.
        const double lineH = label.height() - 2 - 4;
        // Line: kind glyph, name, percentage, size.
        drawSpaceMapGlyph(p, QRectF(x, label.top() + (lineH - 9) / 2, 9, 9), c->isDirectory ? "folder.fill" : "doc",
                          OColor::textTertiary.resolve(dark));
        const QString sizeText = sunburstSizeText(c->size);
        // A minimum of 64 px lines up the percentages of different rows, unless a size text is
        // wider than that.
        const double sizeW = std::max(64.0, capFm.horizontalAdvance(sizeText));
        p.setFont(cap);
        p.setPen(OColor::textSecondary.resolve(dark));
        p.drawText(QRectF(right - sizeW, label.top(), sizeW, lineH), Qt::AlignRight | Qt::AlignVCenter, sizeText);
        // Worked out from the byte counts rather than from f, so the rounding is done on the exact
        // quotient.
        const QString pct = sunburstPercentText(sharePercent(c->size, node->size));
        const double pctW = capFm.horizontalAdvance(pct);
        const double pctX = right - sizeW - 8 - pctW;
        p.setPen(hovered ? color : OColor::textTertiary.resolve(dark));
        p.drawText(QRectF(pctX, label.top(), pctW + 1, lineH), Qt::AlignLeft | Qt::AlignVCenter, pct);
        const double nameX = x + 9 + 6;
        // Long percentage and size texts can use up the line; the name's width then stops at 0
        // instead of going negative.
        const double nameW = std::max(0.0, pctX - 8 - nameX);
        p.setFont(nameFont);
        p.setPen(OColor::textPrimary.resolve(dark));
        p.drawText(QRectF(nameX, label.top(), nameW, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                   nameFm.elidedText(sunburstNameText(*c), Qt::ElideMiddle, nameW));
        // Size bar.
        const QRectF bar(x, label.bottom() - 4, right - x, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(OColor::surfaceAlt.resolve(dark));
        p.drawRoundedRect(bar, 2, 2);
        // For a 285 px bar, a quarter fills 71.25 px, while 0.005 would give 1.4 and is raised to
        // 3 so that tiny items still show. A share above 1 fills the bar without running past it,
        // and a negative one gets the 3 px minimum.
        const double fill = std::max(3.0, f <= 1 ? bar.width() * std::max(0.0, f) : bar.width());
        p.setBrush(color);
        p.drawRoundedRect(QRectF(bar.left(), bar.top(), fill, 4), 2, 2);
    }
}

} // namespace ovra
