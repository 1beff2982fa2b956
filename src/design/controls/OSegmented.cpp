#include "design/controls/OSegmented.h"

#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ovra {

OSegmented::OSegmented(QStringList segments, int selected, Options options, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), selected_(selected), width_(options.width) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(segments_.join(QLatin1Char('/')));
}

QSize OSegmented::sizeHint() const { return {width_, 28}; }

void OSegmented::setSelected(int index) {
    if (index == selected_ || index < 0 || index >= segments_.size()) return;
    selected_ = index;
    update();
    emit changed(index);
}

void OSegmented::mousePressEvent(QMouseEvent* event) {
    if (segments_.isEmpty()) return;
    const int index = static_cast<int>(event->position().x() * segments_.size() / std::max(1, width()));
    setSelected(std::clamp(index, 0, static_cast<int>(segments_.size()) - 1));
}

void OSegmented::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath track;
    track.addRoundedRect(all, 8, 8);
    p.fillPath(track, OColor::surfaceAlt.resolve(dark));
    const double w = all.width() / std::max<qsizetype>(1, segments_.size());
    for (int i = 0; i < segments_.size(); ++i) {
        const QRectF seg(all.left() + i * w, all.top(), w, all.height());
        const bool on = i == selected_;
        if (on) {
            QPainterPath knob;
            knob.addRoundedRect(seg.adjusted(2, 2, -2, -2), 6, 6);
            p.fillPath(knob, OColor::surface.resolve(dark));
            p.setPen(QPen(OColor::border.resolve(dark), 1));
            p.drawPath(knob);
        }
        QFont f = on ? OFont::captionEmphasis.font() : OFont::caption.font();
        OText::line(p, seg.adjusted(6, 0, -6, 0), segments_[i], f,
                    (on ? OColor::textPrimary : OColor::textSecondary).resolve(dark), Qt::AlignCenter);
    }
}

} // namespace ovra
