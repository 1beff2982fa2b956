/*
 * Paints a rounded block and, while a sweep start time is set, a translucent white band whose
 * position follows from the time elapsed since then. Showing the widget sets that time and kicks
 * the ticker, which asks for frames as long as it is set. The rows widget stacks such blocks in a
 * column and gives assistive technology a single name for the group.
 */
#include "design/controls/OSkeleton.h"

#include "design/motion/OFrameClock.h"
#include "design/motion/OMotion.h"
#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OAccessible.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OSpacing.h"
#include "design/tokens/OUiText.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace ovra {

OSkeleton::OSkeleton(Options options, QWidget* parent)
    : QWidget(parent),
      width_(options.width ? std::optional<double>(std::clamp(oFinite(*options.width), 0.0, 1e5)) : std::nullopt),
      height_(std::clamp(oFinite(options.height), 0.0, 1e5)),
      radius_(std::max(0.0, oFinite(options.cornerRadius, 1e5))) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Fractional sizes round up, so a height of 10.2 takes 11 pixels; the limit of 1e5 above keeps
    // the conversion to int in range.
    const int h = static_cast<int>(std::ceil(height_));
    if (width_)
        setFixedSize(static_cast<int>(std::ceil(*width_)), h);
    else {
        setFixedHeight(h);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    OAccessible::hide(this);
    ticker_ = new OTicker(this, [this] { return sweepStart_.has_value(); });
    // The band's edges cross the block at 1.6 widths a sweep: a frame each half device pixel of it.
    ticker_->paceLoop([this] { return sweepSpeed(width()); });
}

QSize OSkeleton::sizeHint() const {
    return {width_ ? static_cast<int>(std::ceil(*width_)) : 100, static_cast<int>(std::ceil(height_))};
}

void OSkeleton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A start time that is already set is kept, so a block hidden and shown again continues in
    // phase. The kick comes last because the ticker's predicate reads this value.
    if (OMotion::reduceMotion())
        sweepStart_.reset();
    else if (!sweepStart_)
        sweepStart_ = OFrameClock::now();
    ticker_->kick();
}

void OSkeleton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const QRectF r = rect();
    const QPainterPath shape = OPaint::continuousRect(r, radius_);
    p.fillPath(shape, OColor::surfaceAlt.resolve(dark));
    if (!sweepStart_ || OMotion::reduceMotion()) return;
    // Only the fraction of the current sweep counts: 2.6 s and 3.9 s after the start are both
    // phase 0.
    const double phase = std::fmod(std::max(0.0, OFrameClock::now() - *sweepStart_) / sweepPeriod, 1.0);
    const double w = r.width();
    const QRectF band(bandOffset(w, phase), 0, w * 0.6, r.height());
    // The band runs past both ends and needs the clip. For a block 200 wide it is 120 wide, and
    // its left edge goes from -120 to 200.
    p.setClipPath(shape);
    const QColor white(Qt::white);
    p.fillPath(OPaint::continuousRect(band, radius_),
               OPaint::linearLeadingToTrailing(
                   band, {OPaint::withAlpha(white, 0), OPaint::withAlpha(white, 0.1), OPaint::withAlpha(white, 0)}));
}

OSkeletonRows::OSkeletonRows(int count, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(OSpacing::s));
    for (int i = 0; i < count; ++i) {
        auto* line = new OSkeleton({.height = 11, .cornerRadius = ORadius::chip}, this);
        // With a count of 1 the only line is the short one.
        if (i == count - 1) line->setMaximumWidth(160);
        // An empty alignment lets a line fill the column; a horizontal one would hold it to its
        // size hint, 100 wide.
        column->addWidget(line, 0, Qt::Alignment());
        lines_.push_back(line);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    OAccessible::describe(this, QAccessible::StaticText);
    setAccessibleName(oUiText("加载中"));
}

} // namespace ovra
