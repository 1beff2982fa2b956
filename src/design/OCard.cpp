/*
 * Builds a card as a widget with one vertical layout holding at most one content widget. The
 * constructor makes the layout first, since setContent casts and fills it, then hands over any
 * initial content. Painting goes through a static routine that needs only a painter, a rectangle
 * and the dark flag, so it works without a card instance.
 */
#include "design/OCard.h"

#include "design/AppAppearance.h"
#include "design/OColor.h"
#include "design/OFinite.h"
#include "design/OPaint.h"
#include "design/OShadowEffect.h"
#include "design/OSpacing.h"

#include <QPainter>
#include <QVBoxLayout>

namespace ovra {

OCard::OCard(Options options, QWidget* content, QWidget* parent)
    : QWidget(parent), padding_(std::max(0.0, oFinite(options.padding, 1e4))), elevated_(options.elevated) {
    auto* layout = new QVBoxLayout(this);
    // Margins are whole pixels while padding() keeps the fraction: 12.5 gives margins of 13.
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
    // The QPointer reads null if the old content was already destroyed elsewhere.
    if (content_) {
        box->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    if (!content) return;
    // Expanding content fills the width; a Preferred policy lacks the expand flag, so that content
    // stays at the left.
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
    // The gradient ends at mid-height and its last colour carries on: in a 100-pixel card, alpha
    // is 0.06 at the top, 0.03 at 25 and 0 from 50 down.
    QLinearGradient sheen(rect.topLeft(), QPointF(rect.left(), rect.center().y()));
    sheen.setColorAt(0, OPaint::withAlpha(Qt::white, 0.06));
    sheen.setColorAt(1, OPaint::withAlpha(Qt::white, 0));
    p.fillPath(shape, sheen);
    OPaint::strokeInside(p, rect, ORadius::card, OColor::border.opacity(0.6).resolve(dark), 1);
    p.restore();
}

void OCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSurface(p, rect(), OAppearance::isDark(this));
}

} // namespace ovra
