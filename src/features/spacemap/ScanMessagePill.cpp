/*
 * Shows one line of text in a capsule and crossfades to each new one. setText keeps the outgoing
 * text and restarts the fade, paintEvent draws both texts with opposite opacities, and the
 * ticker's callback drops the old text when the fade ends. An empty previous text means the pill
 * is at rest.
 */
#include "features/spacemap/ScanMessagePill.h"

#include "design/motion/OFrameClock.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/spacemap/SpaceMapGlyphs.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovra {

ScanMessagePill::ScanMessagePill(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setMaximumWidth(static_cast<int>(maxWidth));
    ticker_ = new OTicker(this, [this] {
        if (fade_.animating(OFrameClock::now())) return true;
        previous_.clear();
        return false;
    });
}

void ScanMessagePill::setText(const QString& text) {
    if (text_ == text) return;
    const double now = OFrameClock::now();
    if (isVisible() && !OMotion::reduceMotion() && !text_.isEmpty()) {
        // A crossfade already under way keeps going from the text shown most.
        if (previous_.isEmpty() || fade_.value(now) >= 0.5) previous_ = text_;
        // Back to 0 first, since a finished fade already stands at 1. If B is replacing A when C
        // arrives, A stays the outgoing text at 0.3, while at 0.6 B takes its place.
        fade_.jump(0);
        fade_.setTarget(1, now);
    } else {
        previous_.clear();
        fade_.jump(1);
    }
    text_ = text;
    // The size hint depends on the text, so the layout is told after the assignment.
    updateGeometry();
    ticker_->kick();
}

double ScanMessagePill::fade() const { return previous_.isEmpty() ? 1.0 : std::clamp(fade_.value(OFrameClock::now()), 0.0, 1.0); }

QSize ScanMessagePill::sizeHint() const {
    const QFontMetricsF fm(OFont::captionMono.font());
    // Text 100 wide asks for 142, and 400 is capped at 420. The spare 2 keeps rounding from
    // eliding a text that fits.
    const double w = 12 + 10 + 6 + fm.horizontalAdvance(text_) + 12 + 2;
    return QSize(static_cast<int>(std::ceil(std::min(maxWidth, w))), static_cast<int>(std::ceil(6 + fm.height() + 6)));
}

void ScanMessagePill::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(OColor::hairline.resolve(dark), 1));
    p.setBrush(OColor::surface.opacity(0.6).resolve(dark));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    drawSpaceMapGlyph(p, QRectF(12, (height() - 10) / 2.0, 10, 10), "folder", OColor::textTertiary.resolve(dark));
    const QFont f = OFont::captionMono.font();
    const QFontMetricsF fm(f);
    p.setFont(f);
    p.setPen(OColor::textSecondary.resolve(dark));
    const double x = 12 + 10 + 6;
    const double w = width() - x - 12;
    const QRectF box(x, 0, w + 1, height());
    const double in = fade();
    if (in < 1) {
        p.setOpacity(1 - in);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(previous_, Qt::ElideMiddle, w));
        // This opacity stays set for the new text drawn below; at rest the painter keeps its
        // default of 1.
        p.setOpacity(in);
    }
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text_, Qt::ElideMiddle, w));
}

} // namespace ovra
