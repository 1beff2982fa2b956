#include "design/controls/OCard.h"

#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/paint/OShadowEffect.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OSpacing.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {
// The light over the top half of a card in rect.
QLinearGradient sheen(const QRectF& rect) {
    QLinearGradient g(rect.topLeft(), QPointF(rect.left(), rect.center().y()));
    g.setColorAt(0, OPaint::withAlpha(Qt::white, 0.06));
    g.setColorAt(1, OPaint::withAlpha(Qt::white, 0));
    return g;
}
} // namespace

OCard::OCard(Options options, QWidget* content, QWidget* parent)
    : QWidget(parent), padding_(std::max(0.0, oFinite(options.padding, 1e4))), elevated_(options.elevated) {
    auto* layout = new QVBoxLayout(this);
    const int m = static_cast<int>(std::lround(padding_));
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAttribute(Qt::WA_TranslucentBackground);
    if (elevated_) {
        auto* fx = new OShadowEffect(this);
        fx->setShadow(oElevation(OElevation::raised));
        setGraphicsEffect(fx);
    }
    if (content) setContent(content);
}

void OCard::setContent(QWidget* content) {
    auto* box = static_cast<QVBoxLayout*>(layout());
    if (content_) {
        content_->removeEventFilter(this);
        if (opaqueContent_) content_->setAttribute(Qt::WA_OpaquePaintEvent, false);
        opaqueContent_ = false;
        box->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    if (!content) return;
    content->installEventFilter(this);
    const bool grows = content->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    box->addWidget(content, 0, grows ? Qt::Alignment() : Qt::AlignLeft);
    // On a card already on screen the layout would show the new content only on a later turn
    // of the event loop, leaving the card blank until then.
    const bool keptHidden = content->testAttribute(Qt::WA_WState_ExplicitShowHide) && content->isHidden();
    if (isVisible() && !keptHidden) content->show();
}

OShadowEffect* OCard::shadowEffect() const { return qobject_cast<OShadowEffect*>(graphicsEffect()); }

void OCard::paintSurface(QPainter& p, const QRectF& rect, bool dark) {
    const QPainterPath shape = OPaint::continuousRect(rect, ORadius::card);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shape, OColor::surface.resolve(dark));
    p.fillPath(shape, sheen(rect));
    OPaint::strokeInside(p, rect, ORadius::card, OColor::border.opacity(0.6).resolve(dark), 1);
    p.restore();
}

bool OCard::insideSurface(const QRectF& rect, const QRectF& inner) {
    constexpr double clear = 2.5; // the inside border and a pixel of antialiasing
    const QRectF body = rect.adjusted(clear, clear, -clear, -clear);
    if (!body.contains(inner)) return false;
    return OPaint::continuousRect(body, std::max(0.0, ORadius::card - clear)).contains(inner);
}

void OCard::updateOpaqueContent() {
    if (!content_) return;
    // Under an effect (a fade, a shadow) the toolkit draws the card through the effect and
    // still counts opaque content as covering what lies below: the card's way there.
    const auto underEffect = [this] {
        for (const QWidget* w = this; w; w = w->parentWidget())
            if (w->graphicsEffect()) return true;
        return false;
    };
    const bool opaque = !elevated_ && !underEffect() && !content_->graphicsEffect() &&
                        !content_->testAttribute(Qt::WA_TranslucentBackground) && !content_->isWindow() &&
                        insideSurface(QRectF(rect()), QRectF(content_->geometry()));
    if (opaque == opaqueContent_) return;
    // Only an opacity this card gave is taken back.
    if (opaque || content_->testAttribute(Qt::WA_OpaquePaintEvent)) content_->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    opaqueContent_ = opaque;
    for (QWidget* w : content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) updateOpaqueChild(w);
}

void OCard::updateOpaqueChild(QWidget* w) {
    if (!content_ || w->parentWidget() != content_ || w->isWindow() || !w->property(paintsSurfaceProperty).toBool()) return;
    w->setAttribute(Qt::WA_OpaquePaintEvent, opaqueContent_ && !w->graphicsEffect());
}

OCard* OCard::cardBehind(const QWidget* widget) {
    QWidget* content = widget ? widget->parentWidget() : nullptr;
    auto* card = content ? qobject_cast<OCard*>(content->parentWidget()) : nullptr;
    return card && card->content_ == content && card->opaqueContent_ ? card : nullptr;
}

void OCard::paintBehind(QPainter& p, const QWidget* widget, const QRegion& region) {
    // The surface and sheen as the card paints them, without the corners and border the
    // content never reaches.
    const QPoint at = widget == content_ ? QPoint() : widget->pos();
    const bool dark = OAppearance::isDark(this);
    const QRectF card = QRectF(rect()).translated(-content_->pos() - at);
    const QImage::Format format = OPaint::straightImageFormat(p);
    if (format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32) {
        // The sheen runs straight down: each row is one colour, copied from a strip of the
        // target's own format (Qt blends a gradient by the format) filled once the same way.
        const QImage& strip = surfaceRows(format);
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : region)
            for (int x = r.left(); x <= r.right(); x += strip.width())
                p.drawImage(QPoint(x, r.top()), strip,
                            QRect(0, r.top() + at.y(), std::min(strip.width(), r.right() + 1 - x), r.height()));
        p.restore();
        return;
    }
    const QLinearGradient light = sheen(card);
    for (const QRect& r : region) {
        p.fillRect(r, OColor::surface.resolve(dark));
        p.fillRect(r, light);
    }
}

const QImage& OCard::surfaceRows(QImage::Format format) {
    return surfaceStrip(QRectF(rect()).translated(-content_->pos()), content_->height(), OAppearance::isDark(this), format);
}

bool OCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_) {
        switch (event->type()) {
        case QEvent::Paint:
            if (opaqueContent_) {
                QPainter p(content_);
                paintBehind(p, content_, static_cast<QPaintEvent*>(event)->region());
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show: updateOpaqueContent(); break;
        case QEvent::ChildAdded:
        case QEvent::ChildPolished:
            // A child just added may not be built yet: only one that says it paints the
            // surface is touched, and it says so once built.
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType())
                updateOpaqueChild(static_cast<QWidget*>(child));
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

const QImage& OCard::surfaceStrip(const QRectF& card, int height, bool dark, QImage::Format format) {
    constexpr int stripWidth = 64;
    const int h = std::max(1, height);
    if (strip_.height() != h || stripCard_ != card || stripDark_ != dark || strip_.format() != format) {
        strip_ = QImage(stripWidth, h, format);
        const QRect all(0, 0, stripWidth, h);
        QPainter p(&strip_);
        p.fillRect(all, OColor::surface.resolve(dark));
        p.fillRect(all, sheen(card));
        stripCard_ = card;
        stripDark_ = dark;
    }
    return strip_;
}

void OCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateOpaqueContent();
}

void OCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSurface(p, rect(), OAppearance::isDark(this));
}

} // namespace ovra
