/*
 * Lays out and paints the halo, symbol, title and subtitle by hand as one vertically centred
 * block, with no child widgets. Showing the panel sends appear_ towards 1, and the ticker's
 * repaints read it through iconScale() and iconOpacity(); hiding it puts the value back to 0. Only
 * the icon takes part in the entrance, while the texts stand at full size and opacity from the
 * first frame. subtitleRect() serves both measuring and drawing, so the two agree on the wrapping.
 */
#include "design/controls/OEmptyState.h"

#include "design/motion/OFrameClock.h"
#include "design/paint/OPaint.h"
#include "design/paint/OText.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "design/tokens/OSpacing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace ovra {

OEmptyState::OEmptyState(std::string systemImage, QString title, QString subtitle, Kind kind, QWidget* parent)
    : QWidget(parent),
      systemImage_(std::move(systemImage)),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      kind_(kind),
      appear_(0, OMotion::settle) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(title_);
    setAccessibleDescription(subtitle_);
    ticker_ = new OTicker(this, appear_);
}

ODynColors OEmptyState::tints(Kind kind) {
    switch (kind) {
    case Kind::success: return {OColor::accentTeal, OColor::success};
    case Kind::error: return {OColor::warning, OColor::accentPink};
    // Neutral and loading share the brand gradient that follows the switch.
    case Kind::neutral:
    case Kind::loading: break;
    }
    return OColor::orGradient(OColor::brandGradientColors());
}

// The scale runs from 0.7 to 1 and is not clamped, so a spring value above 1 shows as a brief
// overshoot; the opacity below is held to 0...1.
double OEmptyState::iconScale() const {
    if (OMotion::reduceMotion()) return 1;
    return 0.7 + 0.3 * appear_.value(OFrameClock::now());
}

double OEmptyState::iconOpacity() const {
    if (OMotion::reduceMotion()) return 1;
    return std::clamp(appear_.value(OFrameClock::now()), 0.0, 1.0);
}

void OEmptyState::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    appear_.animateTo(1, OFrameClock::now());
    ticker_->kick();
}

void OEmptyState::hideEvent(QHideEvent* event) {
    // Shown again later, the panel plays its entrance again.
    appear_.jump(0);
    QWidget::hideEvent(event);
}

QRectF OEmptyState::subtitleRect(double top) const {
    const double inner = std::max(0.0, width() - 2 * OSpacing::xxl);
    const double w = std::min(subtitleWidth, inner);
    const QFontMetricsF m(OFont::body.font());
    // The height of 1e6 stands for no limit, so the text is measured in full however many lines it
    // wraps to.
    const QRectF bound = m.boundingRect(QRectF(0, 0, w, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, subtitle_);
    // The line count is recovered from the measured height, at least 1 so that an empty subtitle
    // adds nothing. Each line after the first adds 2 pixels: three lines add 4. The text is drawn
    // from the top, so this room ends up below it.
    const double lines = std::max(1.0, std::round(bound.height() / m.height()));
    return {(width() - w) / 2, top, w, bound.height() + (lines - 1) * 2};
}

// The hint leaves room for two subtitle lines and ignores the actual text; the real wrapping is
// worked out in paintEvent.
QSize OEmptyState::sizeHint() const {
    const double h = 2 * OSpacing::xxl + halo + OSpacing::m + OText::height(OFont::title.font()) + OSpacing::m +
                     OText::height(OFont::body.font()) * 2;
    return {480, static_cast<int>(std::ceil(h))};
}

void OEmptyState::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const QList<QColor> tint = oResolve(tints(kind_), dark);
    const QFont titleFont = oTitle().resolved(), bodyFont = OFont::body.font();
    const double titleH = OText::height(titleFont);
    // The subtitle's height does not depend on its top, so it is measured at 0 first to find the
    // height of the block.
    const QRectF sub0 = subtitleRect(0);
    const double total = halo + OSpacing::m + titleH + OSpacing::m + sub0.height();
    // A panel too short for the block keeps the top margin and lets the content run over at the
    // bottom.
    const double top = std::max(OSpacing::xxl, (height() - total) / 2);
    const QPointF c(width() / 2.0, top + halo / 2);

    p.save();
    // Moving to the halo's centre and back makes the icon grow from its middle instead of from the
    // widget's corner.
    p.translate(c);
    p.scale(iconScale(), iconScale());
    p.translate(-c);
    p.setOpacity(iconOpacity());
    const QRectF haloRect(c.x() - halo / 2, c.y() - halo / 2, halo, halo);
    p.setPen(Qt::NoPen);
    p.setBrush(OPaint::withAlpha(tint.front(), 0.12));
    p.drawEllipse(haloRect);
    if (kind_ == Kind::success) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(OColor::accentTeal.opacity(0.35).resolve(dark), 1));
        p.drawEllipse(haloRect);
    }
    const QRectF symbolRect(c.x() - symbol / 2, c.y() - symbol / 2, symbol, symbol);
    if (kind_ == Kind::success) {
        QPainterPath disc;
        disc.addEllipse(symbolRect);
        OPaint::drawShadow(p, disc, oGlow(OColor::accentTeal.resolve(dark), 18, 0.5));
    }
    // The symbol filled with the tint gradient: drawn as a mask, then coloured.
    QImage glyph(QSize(std::ceil(symbol), std::ceil(symbol)) * 2, QImage::Format_ARGB32_Premultiplied);
    // The image has twice the symbol's side, 84 pixels for 42, and is scaled down into symbolRect,
    // which keeps it sharp on a 2x screen. It must start transparent, because its alpha is the
    // mask.
    glyph.fill(Qt::transparent);
    {
        QPainter gp(&glyph);
        OSymbol::draw(gp, QRectF(0, 0, glyph.width(), glyph.height()), systemImage_, Qt::black);
        // SourceIn keeps the alpha already drawn and replaces the colour, so the gradient lands
        // only on the glyph; the black above never shows.
        gp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        gp.fillRect(glyph.rect(), OPaint::linearTopLeadingToBottomTrailing(QRectF(glyph.rect()), tint));
    }
    p.drawImage(symbolRect, glyph);
    // Ends the icon's scale and opacity, so the texts below are not animated.
    p.restore();

    double y = top + halo + OSpacing::m;
    OText::line(p, QRectF(OSpacing::xxl, y, width() - 2 * OSpacing::xxl, titleH), title_, titleFont,
                OColor::textPrimary.resolve(dark), Qt::AlignCenter);
    y += titleH + OSpacing::m;
    p.setFont(bodyFont);
    p.setPen(OColor::textSecondary.resolve(dark));
    const QRectF sub = subtitleRect(y);
    p.drawText(sub, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, subtitle_);
}

} // namespace ovra
