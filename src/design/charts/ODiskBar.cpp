#include "design/charts/ODiskBar.h"

#include "design/motion/OFrameClock.h"
#include "design/motion/OPacing.h"
#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "design/tokens/OSpacing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace ovra {

ODiskBar::ODiskBar(double usedFraction, QString label, Options options, QWidget* parent)
    : QWidget(parent),
      used_(usedFraction),
      label_(std::move(label)),
      height_(std::clamp(oFinite(options.height), 0.0, 1e4)),
      shown_(std::clamp(oFinite(usedFraction), 0.0, 1.0), OAnimation::spring(0.6, 0.85)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(sizeHint().height());
    ticker_ = new OTicker(this, shown_);
    ticker_->paceBy(shown_, [this] { return static_cast<double>(width()); });
}

void ODiskBar::setUsedFraction(double f) {
    // The colours change only where the fraction crosses into another band of the gauge's.
    const bool recoloured = !(OColor::gauge(used_) == OColor::gauge(f));
    used_ = f;
    // A live figure moves a little on every refresh: only a change of the fill by half a
    // device pixel or more starts the spring, so an idle window does not redraw for invisible
    // steps. The target stays where it was, so small steps add up until they show.
    const double target = std::clamp(oFinite(f), 0.0, 1.0);
    const double w = width();
    if (w <= 0) { // not laid out yet: nothing drawn to move from
        shown_.jump(target);
        update();
    } else if (OPacing::shows(fillWidth(shown_.target(), w, height_), fillWidth(target, w, height_), 1, devicePixelRatioF())) {
        shown_.setTarget(target, OFrameClock::now());
        ticker_->start();
    } else if (recoloured) {
        update();
    }
}

double ODiskBar::fillWidth(double usedFraction, double barWidth, double height) {
    const double f = std::clamp(oFinite(usedFraction), 0.0, 1.0);
    return std::max(height, barWidth * f);
}

QSize ODiskBar::sizeHint() const {
    double h = height_;
    if (!label_.isEmpty()) h += OSpacing::s + OText::height(OFont::caption.font());
    return {200, static_cast<int>(std::ceil(h))};
}

void ODiskBar::paintBar(QPainter& p, const QRectF& bar, double usedFraction, double fillFraction, bool dark) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(OPaint::capsule(bar), OColor::surfaceAlt.resolve(dark));
    const QRectF fill(bar.left(), bar.top(), fillWidth(fillFraction, bar.width(), bar.height()), bar.height());
    // The colours follow the fraction itself, unclamped.
    p.fillPath(OPaint::capsule(fill), OPaint::linearLeadingToTrailing(fill, oResolve(OColor::gauge(usedFraction), dark)));
    p.restore();
}

void ODiskBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool dark = OAppearance::isDark(this);
    paintBar(p, QRectF(0, 0, width(), height_), used_, shown_.value(OFrameClock::now()), dark);
    if (!label_.isEmpty()) {
        const QFont f = OFont::caption.font();
        OText::line(p, QRectF(0, height_ + OSpacing::s, width(), OText::height(f)), label_, f,
                    OColor::textSecondary.resolve(dark));
    }
}

namespace {

// A bar text whose colour token is resolved at every paint, so it follows appearance changes.
class ActionBarLabel : public QLabel {
public:
    ActionBarLabel(const QString& text, const QFont& font, ODynColor color, QWidget* parent)
        : QLabel(text, parent), color_(color) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setFont(font);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (const QColor c = color_.resolve(OAppearance::isDark(this)); palette().color(QPalette::WindowText) != c) {
            QPalette pal = palette();
            pal.setColor(QPalette::WindowText, c);
            setPalette(pal);
        }
        QLabel::paintEvent(event);
    }

private:
    ODynColor color_;
};

} // namespace

OActionBar::OActionBar(const QString& title, const QString& subtitle, QWidget* trailing, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(static_cast<int>(OSpacing::l));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(static_cast<int>(OSpacing::xxs));
    texts->addWidget(new ActionBarLabel(title, OFont::headline.font(), OColor::textPrimary, this));
    texts->addWidget(new ActionBarLabel(subtitle, OFont::caption.font(), OColor::textSecondary, this));
    row->addLayout(texts);
    row->addStretch(1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OActionBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool dark = OAppearance::isDark(this);
    // No blur of what lies behind a widget is available: a translucent surface stands in for
    // the ultra-thin material.
    p.fillRect(rect(), OColor::surface.opacity(0.72).resolve(dark));
    p.fillRect(QRectF(0, 0, width(), 1), OColor::hairline.resolve(dark));
}

} // namespace ovra
