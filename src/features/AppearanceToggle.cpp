/*
 * Draws a capsule holding one icon button per appearance case and passes a click to a setter
 * supplied by the owner. The chosen case is not stored here: a segment asks the toggle for
 * value(), which calls the getter, each time it paints. A click therefore calls the setter first
 * and then repaints, so the highlight shows whatever the getter returns afterwards.
 */
#include "features/AppearanceToggle.h"

#include "design/OColor.h"
#include "design/OSymbol.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace ovra {

namespace {

class Segment : public QAbstractButton {
public:
    Segment(AppAppearance value, AppearanceToggle* toggle) : QAbstractButton(toggle), value_(value), toggle_(toggle) {
        setFixedSize(30, 22);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QString::fromStdString(AppAppearanceInfo::rawValue(value)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool dark = OAppearance::isDark(this);
        const bool chosen = toggle_->value() == value_;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (chosen) {
            QPainterPath capsule;
            // The radius is half the fixed height of 22, which makes both ends full half circles.
            capsule.addRoundedRect(QRectF(rect()), 11, 11);
            p.fillPath(capsule, OColor::brand().opacity(0.15).resolve(dark));
        }
        const QColor c = chosen ? OColor::brand().resolve(dark) : OColor::textSecondary.resolve(dark);
        // The 11-pixel symbol is centred in the 30 by 22 segment: (30 - 11) / 2 = 9.5 and (22 -
        // 11) / 2 = 5.5.
        OSymbol::draw(p, QRectF(9.5, 5.5, 11, 11), AppAppearanceInfo::icon(value_), c);
    }

private:
    AppAppearance value_;
    AppearanceToggle* toggle_;  // non-owning: the parent
};

} // namespace

AppearanceToggle::AppearanceToggle(std::function<AppAppearance()> get, std::function<void(AppAppearance)> set,
                                   QWidget* parent)
    : QWidget(parent), get_(std::move(get)), set_(std::move(set)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (const auto a : AppAppearanceInfo::allCases) {
        auto* s = new Segment(a, this);
        connect(s, &QAbstractButton::clicked, this, [this, a] {
            set_(a);
            update();
            // The segment that loses the highlight must repaint as well as the clicked one, so the
            // whole row is updated.
            for (auto* other : segments_) other->update();
        });
        row->addWidget(s);
        segments_.push_back(s);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The enum's integer value serves as the index, so allCases has to list the cases in enum order
// from 0. A value outside the list gives null.
QAbstractButton* AppearanceToggle::segment(AppAppearance a) const {
    return segments_.value(static_cast<int>(a), nullptr);
}

// Margins, three 30-pixel segments and two gaps of 2 make 100 by 28. The count of three is fixed
// here, so a further case needs a change to this sum.
QSize AppearanceToggle::sizeHint() const { return {3 + 30 * 3 + 2 * 2 + 3, 3 + 22 + 3}; }

void AppearanceToggle::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres and keeps it inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, OColor::surfaceAlt.opacity(0.6).resolve(dark));
    p.setPen(QPen(OColor::border.opacity(0.6).resolve(dark), 1));
    p.drawPath(capsule);
}

} // namespace ovra
