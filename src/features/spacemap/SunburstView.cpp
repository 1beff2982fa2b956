#include "features/spacemap/SunburstView.h"

#include "design/AppAppearance.h"
#include "design/OAccessible.h"
#include "design/OColor.h"
#include "design/OFont.h"
#include "design/OFrameClock.h"
#include "design/OMotion.h"
#include "design/RollingText.h"
#include "design/core/Localization.h"
#include "domain/ByteCount.h"
#include "features/spacemap/SpaceMapGlyphs.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovra {

namespace {

QString bytesText(std::int64_t bytes) { return QString::fromStdString(formattedBytes(bytes)); }
QString nameText(const DiskNode& n) { return oLoc(QString::fromStdString(n.name)); }
QString percentText(long long value) { return QString::fromStdString(oLocF("%lld%", {value})); }

// The outline of a ring segment; angles in degrees clockwise from 12 o'clock.
QPainterPath sectorPath(const QPointF& c, double inner, double outer, double start, double end) {
    QPainterPath path;
    if (!(end > start) || !(outer > inner)) return path;
    const QRectF o(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer);
    const QRectF i(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner);
    path.arcMoveTo(o, 90 - start);
    path.arcTo(o, 90 - start, -(end - start));
    path.arcTo(i, 90 - end, end - start);
    path.closeSubpath();
    return path;
}

QFont sized(const QFont& base, double px) {
    QFont f = base;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    return f;
}

// Where the centre's two figures (the size and the share) stand for a state; they are drawn
// apart from the rest so a change can roll their digits.
struct CentreFigures {
    bool shown = false;  // not in back mode and a node to show
    bool placed = false; // the disc has room: the places below are set
    QString size, share; // share: empty when absent
    QFont sizeFont, shareFont;
    QPointF sizeOrigin, shareOrigin;                          // left end of each text's baseline at rest
    double nameTop = 0, shareTop = 0, shareH = 0, shareX = 0; // the row of the share: glyph, then text
};

CentreFigures centreFigures(const QPointF& c, double h, const SunburstPaintState& s) {
    CentreFigures f;
    const DiskNode* shown = s.hovered ? s.hovered : s.node;
    if (s.backMode || !shown) return f;
    std::optional<long long> share;
    if (s.hovered && s.node && s.hovered != s.node && s.node->size > 0) share = sharePercent(s.hovered->size, s.node->size);
    f.shown = true;
    f.size = bytesText(shown->size);
    if (share) f.share = percentText(*share);
    const double r = h - 3;
    if (!(r > 0)) return f;
    f.placed = true;
    const double inset = 0.1 * h;
    const double maxWidth = 2 * (r - inset);

    // Size: bold rounded digits, shrunk (down to 0.55) to fit the disc.
    double px = std::max(0.3 * h, 15.0);
    f.sizeFont = sized(OFontToken{px, QFont::Bold, OFontDesign::rounded, true}.font(), px);
    const double natural = QFontMetricsF(f.sizeFont).horizontalAdvance(f.size);
    if (natural > maxWidth && natural > 0) {
        px = std::max(px * 0.55, px * maxWidth / natural);
        f.sizeFont = sized(f.sizeFont, px);
    }
    f.shareFont = OFont::captionEmphasis.font();
    const QFontMetricsF sizeFm(f.sizeFont), nameFm(OFont::caption.font()), shareFm(f.shareFont);
    const double sizeH = sizeFm.height();
    const double nameH = nameFm.height();
    f.shareH = share ? shareFm.height() : 0;
    const double total = sizeH + 3 + nameH + (share ? 3 + f.shareH : 0);
    double y = c.y() - total / 2;
    f.sizeOrigin = QPointF(c.x() - sizeFm.horizontalAdvance(f.size) / 2, y + sizeFm.ascent());
    y += sizeH + 3;
    f.nameTop = y;
    y += nameH + 3;
    if (share) {
        const double w = 9 + 3 + shareFm.horizontalAdvance(f.share);
        f.shareTop = y;
        f.shareX = c.x() - w / 2;
        f.shareOrigin = QPointF(f.shareX + 12, y + (f.shareH - shareFm.height()) / 2 + shareFm.ascent());
    }
    return f;
}

// The two figures of `f` as `size` and `share` glyphs (a roll towards f's texts).
void drawCentreFigures(QPainter& p, const CentreFigures& f, const std::vector<RolledGlyph>& size,
                       const std::vector<RolledGlyph>& share, bool dark) {
    if (!f.shown || !f.placed) return;
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(f.sizeFont);
    p.setPen(OColor::textPrimary.resolve(dark));
    drawRolledGlyphs(p, size, f.size, f.sizeOrigin);
    if (f.share.isEmpty()) return;
    p.setFont(f.shareFont);
    p.setPen(OColor::brand().resolve(dark));
    drawRolledGlyphs(p, share, f.share, f.shareOrigin);
}

// The disc and what it holds; the figures only when the state asks for them.
void drawCentre(QPainter& p, const QPointF& c, double h, const SunburstPaintState& s) {
    const double r = h - 3;
    if (!(r > 0)) return;
    p.setPen(QPen(OColor::hairline.resolve(s.dark), 1));
    p.setBrush(OColor::surface.opacity(s.backMode ? 0.9 : 0.5).resolve(s.dark));
    p.drawEllipse(c, r, r);

    const double inset = 0.1 * h;
    const QRectF box(c.x() - r + inset, c.y() - r + inset, 2 * (r - inset), 2 * (r - inset));
    const QColor brand = OColor::brand().resolve(s.dark);
    if (s.backMode) {
        const double glyph = std::max(0.3 * h, 18.0);
        const QFont f = OFont::captionEmphasis.font();
        const QFontMetricsF fm(f);
        const double total = glyph + 3 + fm.height();
        double y = c.y() - total / 2;
        drawSpaceMapGlyph(p, QRectF(c.x() - glyph / 2, y, glyph, glyph), "arrow.up.circle.fill", brand);
        y += glyph + 3;
        p.setFont(f);
        p.setPen(brand);
        p.drawText(QRectF(box.left(), y, box.width(), fm.height()), Qt::AlignCenter, oLoc(QStringLiteral("返回上一级")));
        return;
    }
    const DiskNode* shown = s.hovered ? s.hovered : s.node;
    if (!shown) return;
    const CentreFigures f = centreFigures(c, h, s);
    const QFont nameFont = OFont::caption.font();
    const double nameH = QFontMetricsF(nameFont).height();
    p.setFont(nameFont);
    p.setPen(OColor::textSecondary.resolve(s.dark));
    const double nameWidth = std::min(1.6 * h, box.width());
    p.drawText(QRectF(c.x() - nameWidth / 2, f.nameTop, nameWidth, nameH), Qt::AlignCenter,
               QFontMetricsF(nameFont).elidedText(nameText(*shown), Qt::ElideMiddle, nameWidth));
    if (!f.share.isEmpty())
        drawSpaceMapGlyph(p, QRectF(f.shareX, f.shareTop + (f.shareH - 9) / 2, 9, 9), "chart.pie.fill", brand);
    if (s.figures) drawCentreFigures(p, f, digitRoll(f.size, f.size, 1), digitRoll(f.share, f.share, 1), s.dark);
}

// Paints through `draw` into a transparent layer covering `area` (logical coordinates of `p`)
// in Source mode, then puts the layer onto `p` in one blit. The raster engine fills
// translucent SourceOver spans by handing every batch of about a hundred spans to its thread
// pool and waiting; for the rings that hand-off, not the filling, took most of the paint.
// Source spans are filled in line. On a transparent layer Source gives what SourceOver gives
// as long as what `draw` paints does not overlap, or overlaps only where the earlier shape
// covers fully and the later colour already accounts for it.
template <class Draw>
void paintInLayer(QPainter& p, const QRectF& area, Draw draw) {
    const QTransform toDevice = p.deviceTransform();
    const QRect pixels = toDevice.mapRect(area).toAlignedRect();
    if (pixels.isEmpty()) return;
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setCompositionMode(QPainter::CompositionMode_Source);
        lp.setTransform(toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
        draw(lp);
    }
    // Back in the target's device pixels; the painter still scales by the device's pixel ratio.
    const qreal dpr = p.device() ? p.device()->devicePixelRatio() : 1.0;
    layer.setDevicePixelRatio(dpr);
    p.save();
    p.resetTransform();
    p.drawImage(QPointF(pixels.topLeft()) / dpr, layer);
    p.restore();
}

} // namespace

void paintSunburst(QPainter& p, const QRectF& square, const std::vector<SunburstArc>& arcs, const SunburstPaintState& s) {
    const RingGeometry g{square.width(), 4};
    const QPointF c = square.center();
    p.setRenderHint(QPainter::Antialiasing);
    // Segments never overlap (gaps between them and between the rings).
    int hoveredArc = -1;
    paintInLayer(p, square, [&](QPainter& lp) {
        lp.setPen(Qt::NoPen);
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            const auto& a = arcs[i];
            const bool isHovered = s.hovered && a.node == s.hovered;
            if (isHovered) {
                hoveredArc = static_cast<int>(i);
                continue; // drawn last, above its neighbours, with its glow
            }
            const bool dimmed = s.hovered && !isRelatedNode(*a.node, s.hovered);
            QColor color = sunburstColor(a.colorIndex);
            color.setAlphaF(static_cast<float>(ringOpacity(a.depth) * (dimmed ? 0.35 : 1.0)));
            const double start = a.start + 0.25, end = a.end - 0.25;
            if (!(end > start)) continue;
            lp.setBrush(color);
            lp.drawPath(sectorPath(c, g.inner(a.depth), g.outer(a.depth), start, end));
        }
    });
    if (hoveredArc >= 0) {
        const auto& a = arcs[static_cast<std::size_t>(hoveredArc)];
        const QColor base = sunburstColor(a.colorIndex);
        const QPainterPath path =
            sectorPath(c, g.inner(a.depth), g.outer(a.depth), a.start + 0.25, std::max(a.start + 0.25, a.end - 0.25));
        // Glow: soft strokes of the segment's colour around it, each narrower one over the
        // wider: 18, 12 and 6 px at 0.099, 0.198 and 0.297 opacity. The strokes nest (one
        // outline, one colour), so in the layer each is drawn with the opacity of the stack
        // up to it, which is what drawing them over each other gives.
        paintInLayer(p, path.boundingRect().adjusted(-10, -10, 10, 10), [&](QPainter& lp) {
            lp.setBrush(Qt::NoBrush);
            double clear = 1; // the part the strokes so far let through
            for (int k = 3; k >= 1; --k) {
                clear *= 1 - 0.55 * 0.18 * (4 - k);
                QColor glow = base;
                glow.setAlphaF(static_cast<float>(1 - clear));
                lp.setPen(QPen(glow, 6.0 * k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                lp.drawPath(path);
            }
        });
        p.setPen(Qt::NoPen);
        p.setBrush(base);
        p.drawPath(path);
        QPen outline(QColor(255, 255, 255, static_cast<int>(0.9 * 255)), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        outline.setMiterLimit(10);
        p.setPen(outline);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    drawCentre(p, c, g.hole(), s);
}

// ----- the ring column -----

class SunburstRing : public QWidget {
public:
    static constexpr OAnimation entranceSpring = OAnimation::spring(0.5, 0.85);
    static constexpr OAnimation hoverFade = OAnimation::easeOut(0.15);

    explicit SunburstRing(SunburstView* view) : QWidget(view), view_(view) {
        setObjectName(QStringLiteral("sunburstRing"));
        ticker_ = new OTicker(this, [this] {
            const double now = OFrameClock::now();
            if (!fade_.animating(now)) previous_ = QImage();
            return entrance_.animating(now) || fade_.animating(now) || sizeRoll_.animating(now) || shareRoll_.animating(now);
        });
        setMouseTracking(true);
        setMinimumWidth(300);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The painted centre disc is its own element for assistive technology.
        OAccessible::describe(this, QAccessible::Chart);
        OAccessible::setItems(this, [this] {
            const QPointF c = square().center();
            const double r = std::max(0.0, geometry().hole() - 3);
            return std::vector<OAccessibleItem>{
                {view_->centreAccessibleName(), {}, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), QAccessible::Button}};
        });
    }

    QRectF square() const {
        const double side = std::min(width(), height());
        return {(width() - side) / 2.0, (height() - side) / 2.0, side, side};
    }
    RingGeometry geometry() const { return {square().width(), 4}; }

    SunburstHit hitAt(const QPointF& pos) const {
        const QPointF c = square().center();
        return hitTestSunburst(view_->arcs_, geometry(), pos.x() - c.x(), pos.y() - c.y());
    }

    // `fade`: the new look crossfades in from the old one (a hover change).
    void invalidate(bool fade = false) {
        const double now = OFrameClock::now();
        const SunburstPaintState next = state(cacheDark_);
        const CentreFigures coming = centreFigures(square().center(), geometry().hole(), next);
        if (fade && !OMotion::reduceMotion() && isVisible() && !dirty_ && !cache_.isNull()) {
            previous_ = cache_;
            // Figures the new look no longer has leave with the old look; figures it gains
            // come in with the new one.
            const bool dropsAll = figures_.shown && !coming.shown;
            const bool dropsShare = !figures_.share.isEmpty() && coming.share.isEmpty();
            if (dropsAll || dropsShare) {
                QPainter pp(&previous_);
                CentreFigures leaving = figures_;
                if (!dropsAll) leaving.size.clear();
                drawCentreFigures(pp, leaving, leaving.size.isEmpty() ? std::vector<RolledGlyph>{} : sizeRoll_.glyphs(now),
                                  shareRoll_.glyphs(now), cacheDark_);
            }
            figuresFadeIn_ = !figures_.shown && coming.shown;
            fade_.jump(0);
            fade_.setTarget(1, now);
        } else if (!fade) {
            previous_ = QImage();
            figuresFadeIn_ = false;
            fade_.jump(1);
        }
        if (coming.shown) {
            sizeRoll_.set(coming.size, now);
            shareRoll_.set(coming.share, now);
        }
        dirty_ = true;
        ticker_->kick();
    }

    std::vector<RolledGlyph> sizeFigure() const { return sizeRoll_.glyphs(OFrameClock::now()); }
    std::vector<RolledGlyph> shareFigure() const { return shareRoll_.glyphs(OFrameClock::now()); }

    // 0 ... 1 (a spring) of the entrance: scale 0.94 -> 1 and opacity 0 -> 1.
    double entrance() const { return entered_ ? entrance_.value(OFrameClock::now()) : 1.0; }
    // 0 ... 1 of the crossfade from the look before the last hover change.
    double fade() const { return previous_.isNull() ? 1.0 : std::clamp(fade_.value(OFrameClock::now()), 0.0, 1.0); }

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal dpr = devicePixelRatioF();
        const QSize px(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)));
        const bool dark = OAppearance::isDark(this);
        if (dirty_ || cache_.size() != px || cacheDark_ != dark) {
            cache_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
            cache_.setDevicePixelRatio(dpr);
            cache_.fill(Qt::transparent);
            QPainter ip(&cache_);
            const SunburstPaintState now = state(dark);
            if (view_->node_) paintSunburst(ip, square(), view_->arcs_, now);
            figures_ = view_->node_ ? centreFigures(square().center(), geometry().hole(), now) : CentreFigures{};
            cacheDark_ = dark;
            dirty_ = false;
        }
        QPainter p(this);
        const double in = entrance();
        const double opacity = std::clamp(in, 0.0, 1.0);
        if (opacity <= 0) return;
        if (in != 1.0) {
            const double scale = 0.94 + 0.06 * in;
            const QPointF c = square().center();
            p.translate(c);
            p.scale(scale, scale);
            p.translate(-c);
        }
        p.setOpacity(opacity);
        if (const double f = fade(); f < 1 && previous_.size() == cache_.size()) {
            // A true crossfade: the old look gives way as the new one comes in, so nothing of
            // the new look (the back mode's arrow in a half-clear disc) shows before its time.
            QImage blend(cache_.size(), QImage::Format_ARGB32_Premultiplied);
            blend.setDevicePixelRatio(cache_.devicePixelRatio());
            blend.fill(Qt::transparent);
            QPainter bp(&blend);
            bp.setOpacity(1 - f);
            bp.drawImage(QPointF(0, 0), previous_);
            bp.setCompositionMode(QPainter::CompositionMode_Plus);
            bp.setOpacity(f);
            bp.drawImage(QPointF(0, 0), cache_);
            bp.end();
            p.drawImage(QPointF(0, 0), blend);
        } else {
            p.drawImage(QPointF(0, 0), cache_);
        }
        // The figures over the cached look, rolling on the frame clock.
        p.setOpacity(opacity * (figuresFadeIn_ ? fade() : 1.0));
        const double t = OFrameClock::now();
        drawCentreFigures(p, figures_, sizeRoll_.glyphs(t), shareRoll_.glyphs(t), dark);
    }

    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        if (entered_) return;
        entered_ = true;
        if (OMotion::reduceMotion()) {
            entrance_.jump(1);
        } else {
            entrance_.jump(0);
            entrance_.setTarget(1, OFrameClock::now());
        }
        ticker_->kick();
    }

    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) invalidate();
        QWidget::changeEvent(e);
    }

    void mouseMoveEvent(QMouseEvent* e) override { track(e->position()); }

    void leaveEvent(QEvent*) override {
        leaveArc();
        view_->setCenterHover(false);
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) pressed_ = hitAt(e->position());
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const SunburstHit hit = hitAt(e->position());
        if (hit.kind != pressed_.kind || hit.arc != pressed_.arc) return;
        pressed_ = {};
        if (hit.kind == SunburstHitKind::centre)
            view_->goUp();
        else if (hit.kind == SunburstHitKind::arc)
            view_->activate(view_->arcs_[static_cast<std::size_t>(hit.arc)].node);
    }

    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            const SunburstHit hit = hitAt(help->pos());
            if (hit.kind == SunburstHitKind::arc) {
                const DiskNode* n = view_->arcs_[static_cast<std::size_t>(hit.arc)].node;
                QToolTip::showText(help->globalPos(),
                                   QString::fromStdString(n->name) + QStringLiteral(" · ") + bytesText(n->size), this);
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        return QWidget::event(e);
    }

    void contextMenuEvent(QContextMenuEvent* e) override {
        const SunburstHit hit = hitAt(e->pos());
        if (hit.kind != SunburstHitKind::arc || !view_->actions_.reveal) return;
        const auto url = view_->arcs_[static_cast<std::size_t>(hit.arc)].node->url;
        QMenu menu(this);
        menu.addAction(oLoc(QStringLiteral("在文件管理器中显示")), this, [this, url] { view_->actions_.reveal(url); });
        menu.exec(e->globalPos());
    }

private:
    // The state drawn: the centre's figures are left to the live layer.
    SunburstPaintState state(bool dark) const { return {view_->node_.get(), view_->hovered_, view_->backMode(), dark, false}; }

    void track(const QPointF& pos) {
        const SunburstHit hit = hitAt(pos);
        view_->setCenterHover(hit.kind == SunburstHitKind::centre);
        if (hit.kind == SunburstHitKind::arc) {
            const DiskNode* n = view_->arcs_[static_cast<std::size_t>(hit.arc)].node;
            lastArc_ = n;
            view_->setHovered(n);
        } else {
            leaveArc();
        }
    }
    // Leaving a segment clears the hover only when it still belongs to that segment.
    void leaveArc() {
        if (lastArc_ && view_->hovered_ == lastArc_) view_->setHovered(nullptr);
        lastArc_ = nullptr;
    }

    SunburstView* view_;
    QImage cache_;
    QImage previous_; // the look before the last hover change, while it fades
    OAnimatedValue fade_{1, hoverFade};
    OAnimatedValue entrance_{0, entranceSpring};
    bool entered_ = false;
    OTicker* ticker_ = nullptr;
    CentreFigures figures_; // where the figures of the cached look stand
    RollingText sizeRoll_, shareRoll_;
    bool figuresFadeIn_ = false; // the cached look gained the figures in the running fade
    bool dirty_ = true;
    bool cacheDark_ = false;
    const DiskNode* lastArc_ = nullptr;
    SunburstHit pressed_;
};

// ----- the legend column -----

class SunburstLegend : public QWidget {
public:
    static constexpr double rowHeight = 34;
    static constexpr double rowSpacing = 2;
    static constexpr double headerHeight = 62; // name line, count line, divider

    explicit SunburstLegend(SunburstView* view) : QWidget(view), view_(view) {
        setObjectName(QStringLiteral("sunburstLegend"));
        setFixedWidth(320);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addSpacing(static_cast<int>(headerHeight));
        scroll_ = new QScrollArea(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->viewport()->setAutoFillBackground(false);
        list_ = new Rows(this);
        scroll_->setWidget(list_);
        list_->setAutoFillBackground(false); // setWidget turns it on; the page's canvas shows through
        column->addWidget(scroll_, 1);
    }

    void refresh() {
        children_ = view_->node_ ? sortedChildren(*view_->node_) : std::vector<const DiskNode*>{};
        list_->setMinimumHeight(static_cast<int>(std::ceil(children_.size() * (rowHeight + rowSpacing))));
        update();
        list_->update();
    }
    void hoverChanged() {
        list_->update();
        update();
    }

    QWidget* rows() const { return list_; }
    static QRectF rowRect(std::size_t i, double width) {
        return {0, static_cast<double>(i) * (rowHeight + rowSpacing), width, rowHeight};
    }
    int rowAt(const QPointF& pos) const {
        if (pos.y() < 0) return -1;
        const auto i = static_cast<std::size_t>(pos.y() / (rowHeight + rowSpacing));
        return i < children_.size() && rowRect(i, list_->width()).contains(pos) ? static_cast<int>(i) : -1;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const DiskNode* node = view_->node_.get();
        if (!node) return;
        const bool dark = OAppearance::isDark(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = width();
        const QFont head = OFont::headline.font();
        const QFont mono = OFont::mono.font();
        const QString size = bytesText(node->size);
        const double sizeW = QFontMetricsF(mono).horizontalAdvance(size);
        const double lineH = QFontMetricsF(head).height();
        p.setFont(mono);
        p.setPen(OColor::textSecondary.resolve(dark));
        p.drawText(QRectF(w - sizeW - 1, 0, sizeW + 1, lineH), Qt::AlignRight | Qt::AlignVCenter, size);
        p.setFont(head);
        p.setPen(OColor::textPrimary.resolve(dark));
        p.drawText(QRectF(0, 0, w - sizeW - 12, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(head).elidedText(nameText(*node), Qt::ElideMiddle, w - sizeW - 12));
        const QFont cap = OFont::caption.font();
        const double capH = QFontMetricsF(cap).height();
        p.setFont(cap);
        p.setPen(OColor::textTertiary.resolve(dark));
        const QString count =
            oLocF(QStringLiteral("%d 个项目 · 点击色块或环钻取"), {static_cast<long long>(node->children.size())});
        p.drawText(QRectF(0, lineH + 8, w, capH), Qt::AlignLeft | Qt::AlignVCenter, count);
        const double divider = lineH + 8 + capH + 8 + 2;
        p.setPen(QPen(OColor::border.resolve(dark), 1));
        p.drawLine(QPointF(0, divider + 0.5), QPointF(w, divider + 0.5));
    }

private:
    class Rows : public QWidget {
    public:
        explicit Rows(SunburstLegend* legend) : QWidget(legend), legend_(legend) {
            setObjectName(QStringLiteral("sunburstLegendRows"));
            setMouseTracking(true);
        }

    protected:
        void paintEvent(QPaintEvent* e) override { legend_->paintRows(this, e->rect()); }
        void mouseMoveEvent(QMouseEvent* e) override { legend_->trackRow(legend_->rowAt(e->position())); }
        void leaveEvent(QEvent*) override { legend_->trackRow(-1); }
        void mouseReleaseEvent(QMouseEvent* e) override {
            if (e->button() == Qt::LeftButton) legend_->activateRow(legend_->rowAt(e->position()));
        }
        void contextMenuEvent(QContextMenuEvent* e) override {
            legend_->menuForRow(legend_->rowAt(e->pos()), e->globalPos(), this);
        }

    private:
        SunburstLegend* legend_;
    };

    void activateRow(int i) {
        if (i >= 0) view_->activate(children_[static_cast<std::size_t>(i)]);
    }

    void menuForRow(int i, const QPoint& global, QWidget* owner) {
        const auto reveal = view_->actions_.reveal;
        if (i < 0 || !reveal) return;
        const auto url = children_[static_cast<std::size_t>(i)]->url;
        QMenu menu(owner);
        menu.addAction(oLoc(QStringLiteral("在文件管理器中显示")), owner, [reveal, url] { reveal(url); });
        menu.exec(global);
    }

    void trackRow(int i) {
        const DiskNode* n = i >= 0 ? children_[static_cast<std::size_t>(i)] : nullptr;
        if (n) {
            lastRow_ = n;
            view_->setHovered(n);
        } else {
            if (lastRow_ && view_->hovered_ == lastRow_) view_->setHovered(nullptr);
            lastRow_ = nullptr;
        }
    }

    void paintRows(QWidget* target, const QRect& dirty) {
        const DiskNode* node = view_->node_.get();
        if (!node) return;
        const bool dark = OAppearance::isDark(this);
        QPainter p(target);
        p.setRenderHint(QPainter::Antialiasing);
        const double total = std::max<double>(1.0, static_cast<double>(node->size));
        const QFont nameFont = OFont::bodyEmphasis.font();
        const QFont cap = OFont::caption.font();
        const QFontMetricsF nameFm(nameFont), capFm(cap);
        const double w = target->width();
        for (std::size_t i = 0; i < children_.size(); ++i) {
            const QRectF row = rowRect(i, w);
            if (row.bottom() < dirty.top() || row.top() > dirty.bottom()) continue;
            const DiskNode* c = children_[i];
            const bool hovered = view_->hovered_ == c;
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
            const double lineH = label.height() - 2 - 4;
            // Line: kind glyph, name, percentage, size.
            drawSpaceMapGlyph(p, QRectF(x, label.top() + (lineH - 9) / 2, 9, 9), c->isDirectory ? "folder.fill" : "doc",
                              OColor::textTertiary.resolve(dark));
            const QString sizeText = bytesText(c->size);
            const double sizeW = std::max(64.0, capFm.horizontalAdvance(sizeText));
            p.setFont(cap);
            p.setPen(OColor::textSecondary.resolve(dark));
            p.drawText(QRectF(right - sizeW, label.top(), sizeW, lineH), Qt::AlignRight | Qt::AlignVCenter, sizeText);
            const QString pct = percentText(sharePercent(c->size, node->size));
            const double pctW = capFm.horizontalAdvance(pct);
            const double pctX = right - sizeW - 8 - pctW;
            p.setPen(hovered ? color : OColor::textTertiary.resolve(dark));
            p.drawText(QRectF(pctX, label.top(), pctW + 1, lineH), Qt::AlignLeft | Qt::AlignVCenter, pct);
            const double nameX = x + 9 + 6;
            const double nameW = std::max(0.0, pctX - 8 - nameX);
            p.setFont(nameFont);
            p.setPen(OColor::textPrimary.resolve(dark));
            p.drawText(QRectF(nameX, label.top(), nameW, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                       nameFm.elidedText(nameText(*c), Qt::ElideMiddle, nameW));
            // Size bar.
            const QRectF bar(x, label.bottom() - 4, right - x, 4);
            p.setPen(Qt::NoPen);
            p.setBrush(OColor::surfaceAlt.resolve(dark));
            p.drawRoundedRect(bar, 2, 2);
            const double fill = std::max(3.0, f <= 1 ? bar.width() * std::max(0.0, f) : bar.width());
            p.setBrush(color);
            p.drawRoundedRect(QRectF(bar.left(), bar.top(), fill, 4), 2, 2);
        }
    }

    SunburstView* view_;
    QScrollArea* scroll_ = nullptr;
    Rows* list_ = nullptr;
    std::vector<const DiskNode*> children_;
    const DiskNode* lastRow_ = nullptr;
};

// ----- the view -----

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
    const bool sameTree = node_ && node && !node_.owner_before(node) && !node.owner_before(node_);
    if (!sameTree) hovered_ = nullptr; // a node of a freed tree must not stay referenced
    node_ = std::move(node);
    onUp_ = std::move(onUp);
    arcs_ = node_ ? buildSunburstArcs(*node_) : std::vector<SunburstArc>{};
    legend_->refresh();
    ring_->invalidate();
}

std::optional<long long> SunburstView::share() const {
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
    const double r = (g.inner(a.depth) + g.outer(a.depth)) / 2;
    const double t = ((a.start + a.end) / 2) * std::numbers::pi / 180;
    return QPointF(c.x() + r * std::sin(t), c.y() - r * std::cos(t)).toPoint();
}

void SunburstView::setHovered(const DiskNode* node) {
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
