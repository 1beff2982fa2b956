/*
 * Paints a checkable button as a track with a round knob that sits at the right when checked and
 * at the left when not. QAbstractButton handles the input and holds the checked state; painting
 * reads only that state, so there is no second copy to keep in step.
 */
#include "design/controls/OSwitch.h"

#include "design/controls/OFocusRing.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

#include <QPainter>
#include <QPainterPath>

namespace ovra {

OSwitch::OSwitch(QWidget* parent) : OSwitch(Options{}, parent) {}

OSwitch::OSwitch(Options options, QWidget* parent) : QAbstractButton(parent), options_(options) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // The keyboard reaches it with Tab; a click leaves no focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

// QAbstractButton calls this on a click before it emits clicked(). Skipping the base call leaves
// the checked state as it was, while the signal still goes out.
void OSwitch::nextCheckState() {
    if (options_.followsClick) QAbstractButton::nextCheckState();
}

void OSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const bool on = isChecked();
    if (options_.look == Look::solid) {
        const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        // QColor::darker with a factor below 100 lightens: 70 makes the off track brighter in dark
        // mode, 115 slightly darker in light mode.
        p.setBrush(on ? OColor::brand().resolve(dark) : OColor::border.resolve(dark).darker(dark ? 70 : 115));
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const double d = track.height() - 4;
        // At 36 x 20 the track runs from 0.5 to 35.5 and the knob is 15 wide, so x is 18.5 when on
        // and 2.5 when off.
        const double x = on ? track.right() - 2 - d : track.left() + 2;
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(x, track.top() + 2, d, d));
        OFocusRing::paint(p, *this, QRectF(rect()), -1);
        return;
    }
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath track;
    track.addRoundedRect(r, r.height() / 2, r.height() / 2);
    if (on) {
        p.fillPath(track, OColor::brandGradient(r, dark));
    } else {
        p.fillPath(track, OColor::surfaceAlt.resolve(dark));
        p.setPen(QPen(OColor::border.resolve(dark), 1));
        p.drawPath(track);
    }
    const double d = r.height() - 4;
    const QRectF knob(on ? r.right() - 2 - d : r.left() + 2, r.top() + 2, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(knob);
    OFocusRing::paint(p, *this, QRectF(rect()), -1);
}

} // namespace ovra
