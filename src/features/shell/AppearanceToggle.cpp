#include "features/shell/AppearanceToggle.h"

#include "design/motion/OFrameClock.h"
#include "design/motion/OTransaction.h"
#include "design/paint/OPaint.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/OColor.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ovra {

namespace {

class Segment : public QAbstractButton {
public:
    Segment(AppAppearance value, bool chosen, AppearanceToggle* toggle)
        : QAbstractButton(toggle), value_(value), chosen_(chosen ? 1 : 0) {
        setFixedSize(30, 22);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QString::fromStdString(AppAppearanceInfo::rawValue(value)));
        ticker_ = new OTicker(this, chosen_);
    }

    void setChosen(bool chosen) {
        if (chosen_.target() == (chosen ? 1.0 : 0.0)) return;
        OTransaction::moveTo(chosen_, chosen ? 1 : 0);
        ticker_->kick();
    }
    double chosen() const { return std::clamp(chosen_.value(OFrameClock::now()), 0.0, 1.0); }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool dark = OAppearance::isDark(this);
        const double on = chosen();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF glyph(9.5, 5.5, 11, 11);
        const auto symbol = AppAppearanceInfo::icon(value_);
        if (on > 0) {
            p.setOpacity(on);
            p.fillPath(OPaint::capsule(QRectF(rect())), OColor::brand().opacity(0.15).resolve(dark));
            OSymbol::draw(p, glyph, symbol, OColor::brand().resolve(dark));
        }
        if (on < 1) {
            p.setOpacity(1 - on);
            OSymbol::draw(p, glyph, symbol, OColor::textSecondary.resolve(dark));
        }
    }

private:
    AppAppearance value_;
    OAnimatedValue chosen_;
    OTicker* ticker_;
};

} // namespace

AppearanceToggle::AppearanceToggle(std::function<AppAppearance()> get, std::function<void(AppAppearance)> set, QWidget* parent)
    : QWidget(parent), get_(std::move(get)), set_(std::move(set)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (const auto a : AppAppearanceInfo::allCases) {
        auto* s = new Segment(a, get_() == a, this);
        connect(s, &QAbstractButton::clicked, this, [this, a] {
            OTransaction::withAnimation(choiceAnimation, [&] {
                set_(a);
                sync();
            });
        });
        row->addWidget(s);
        segments_.push_back(s);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QAbstractButton* AppearanceToggle::segment(AppAppearance a) const { return segments_.value(static_cast<int>(a), nullptr); }

void AppearanceToggle::sync() {
    const AppAppearance chosen = get_();
    for (int i = 0; i < segments_.size(); ++i)
        static_cast<Segment*>(segments_[i])->setChosen(AppAppearanceInfo::allCases[static_cast<std::size_t>(i)] == chosen);
}

double AppearanceToggle::highlight(AppAppearance a) const {
    auto* s = static_cast<Segment*>(segment(a));
    return s ? s->chosen() : 0.0;
}

QSize AppearanceToggle::sizeHint() const { return {3 + 30 * 3 + 2 * 2 + 3, 3 + 22 + 3}; }

void AppearanceToggle::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, OColor::surfaceAlt.opacity(0.6).resolve(dark));
    p.setPen(QPen(OColor::border.opacity(0.6).resolve(dark), 1));
    p.drawPath(capsule);
}

} // namespace ovra
