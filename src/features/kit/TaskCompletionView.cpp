/*
 * Lays out a headline, a detail line and an optional button row as child widgets, and paints the
 * check mark itself in the space above the headline. The first show starts a spring and a count-up
 * on the same clock reading. After that frame() advances the number and swaps the live button row
 * for a picture of it while the spring runs, and paintEvent reads the spring to fade and scale the
 * mark and to fade that picture. Both depend on started_: before the first show, frame() does
 * nothing and the mark is painted at rest.
 */
#include "features/kit/TaskCompletionView.h"

#include "design/controls/OButton.h"
#include "design/controls/OCelebrationBurst.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OMotion.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {
// Diameter of the pale circle in points. The mark inside is inset by 35 on each side, so it is 124
// - 70 = 54 wide.
constexpr double kCheckSide = 124;
}

QString TaskCompletionView::freedText(std::int64_t bytes) { return oLocF(QStringLiteral("已释放 %@"), formattedBytes(bytes)); }

TaskCompletionView::TaskCompletionView(std::int64_t animateTo, std::function<QString(std::int64_t)> metricText, QString detail,
                                       std::optional<Button> secondary, std::optional<Button> done, QWidget* parent)
    : QWidget(parent), target_(animateTo), metricText_(std::move(metricText)) {
    setObjectName(QStringLiteral("TaskCompletionView"));
    auto* burst = new OCelebrationBurst({OColor::success, OColor::accentTeal, OColor::brand()}, this);
    burst->setAttribute(Qt::WA_TransparentForMouseEvents);
    // paintEvent centres the burst by subtracting 180, half of this side, so the two numbers must
    // change together.
    burst->resize(360, 360);
    burst->lower();
    burst->setObjectName(QStringLiteral("completionBurst"));

    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    column->addStretch(1);
    column->addSpacing(kCheckSide); // the check mark is painted here
    headline_ = new OLabel(QString(), OFont::largeTitle.font(), OColor::textPrimary, this);
    headline_->setObjectName(QStringLiteral("completionHeadline"));
    headline_->setAlignment(Qt::AlignCenter);
    column->addWidget(headline_);
    auto* detailLabel = new OLabel(detail, OFont::body.font(), OColor::textSecondary, this);
    detailLabel->setObjectName(QStringLiteral("completionDetail"));
    detailLabel->setAlignment(Qt::AlignCenter);
    detailLabel->setWordWrap(true);
    column->addWidget(detailLabel);
    // A button counts only with both a title and an action, so the click handlers below never call
    // an empty function. With neither button, buttons_ stays null, and later code has to test it.
    const bool hasSecondary = secondary && !secondary->title.isEmpty() && secondary->action;
    const bool hasDone = done && !done->title.isEmpty() && done->action;
    if (hasSecondary || hasDone) {
        buttons_ = new QWidget(this);
        buttons_->setObjectName(QStringLiteral("completionButtons"));
        QSizePolicy keep = buttons_->sizePolicy();
        // If the hidden row gave up its space, the two stretches would share it out again and the
        // headline, and the mark placed from it, would jump.
        keep.setRetainSizeWhenHidden(true); // its picture stands in its place while it fades in
        buttons_->setSizePolicy(keep);
        auto* row = new QHBoxLayout(buttons_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addStretch(1);
        if (hasSecondary) {
            secondary_ = new OButton(secondary->title, OSecondaryButtonStyle{}, buttons_);
            secondary_->setObjectName(QStringLiteral("completionSecondary"));
            // The action is copied into the handler because the constructor's argument is gone by
            // the time of a click.
            connect(secondary_, &OButton::clicked, this, [a = secondary->action] { a(); });
            row->addWidget(secondary_);
        }
        if (hasDone) {
            done_ = new OButton(done->title, OPrimaryButtonStyle{}, buttons_);
            done_->setObjectName(QStringLiteral("completionDone"));
            connect(done_, &OButton::clicked, this, [a = done->action] { a(); });
            row->addWidget(done_);
        }
        row->addStretch(1);
        column->addWidget(buttons_);
    }
    column->addStretch(1);

    ticker_ = new OTicker(this, [this] { return frame(OFrameClock::now()); });
    // Without motion, or with nothing to count, the final number shows at once.
    setShown(target_ <= 0 || OMotion::reduceMotion() ? target_ : 0);
}

double TaskCompletionView::popAmount() const { return pop_.value(OFrameClock::now()); }

// The spring overshoots, so a pop of 1.1 is cut to 1 here. Without a button row the answer is 0.
double TaskCompletionView::buttonOpacity() const { return buttons_ ? std::clamp(popAmount(), 0.0, 1.0) : 0.0; }

bool TaskCompletionView::frame(double now) {
    if (!started_) return false;
    if (counting_) {
        // A clock that went back (a pinned frame released) restarts the count rather than holding it at zero.
        if (now < countStart_) countStart_ = now;
        // Progress as a fraction of the count-up: 0.45 s after the start gives 0.5. At 1 or more
        // countValue returns the exact target, so the last number set before counting_ drops is
        // the final one.
        const double t = (now - countStart_) / countUpSeconds;
        setShown(countValue(target_, t));
        if (t >= 1) counting_ = false;
    }
    const bool popping = pop_.animating(now);
    if (buttons_) {
        // Runs once, on the first frame that finds the spring moving. The picture is taken before
        // the focus moves and the row hides, so it shows the buttons as they stood.
        if (popping && !buttonsFading_) {
            buttonPicture_ = buttons_->grab();
            // A hidden button would hand the focus on to whatever follows in the window: the view
            // keeps it meanwhile.
            if (QWidget* focus = QApplication::focusWidget(); focus && buttons_->isAncestorOf(focus)) {
                refocus_ = focus;
                setFocus(Qt::OtherFocusReason);
            }
            buttons_->hide();
            buttonsFading_ = true;
        } else if (!popping && buttonsFading_) {
            buttonsFading_ = false;
            buttonPicture_ = QPixmap();
            buttons_->show();
            // The focus goes back only if the view still holds it; if the user has moved it
            // elsewhere meanwhile, it stays there. The pointer is null if the button was destroyed
            // during the fade.
            if (refocus_ && hasFocus()) refocus_->setFocus(Qt::OtherFocusReason);
            refocus_ = nullptr;
        }
    }
    return counting_ || popping;
}

// Eases out as 1 - (1 - t)^3: for target 1000 and t 0.5 that is 0.875, so 875. A t that is not
// finite counts as finished, and a target of zero or less comes back unchanged.
std::int64_t TaskCompletionView::countValue(std::int64_t target, double t) {
    if (target <= 0) return target;
    t = std::clamp(std::isfinite(t) ? t : 1.0, 0.0, 1.0);
    // Returning the target itself avoids the trip through double, which would round very large
    // counts.
    if (t >= 1) return target;
    const double eased = 1 - std::pow(1 - t, 3);
    return static_cast<std::int64_t>(eased * static_cast<double>(target));
}

void TaskCompletionView::focusButton() {
    QWidget* first = secondary_ ? static_cast<QWidget*>(secondary_) : done_;
    if (!first) return;
    if (buttonsFading_) {
        // Replaces whichever button frame() had remembered, so the latest request wins when the
        // row returns.
        refocus_ = first;
        setFocus(Qt::OtherFocusReason);
    } else {
        first->setFocus(Qt::OtherFocusReason);
    }
}

QString TaskCompletionView::headline() const { return headline_->text(); }

void TaskCompletionView::setShown(std::int64_t value) {
    shown_ = value;
    headline_->setText(metricText_ ? metricText_(value) : QString());
}

void TaskCompletionView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show animates; hiding the panel and showing it again does not replay it.
    if (started_) return;
    started_ = true;
    const double now = OFrameClock::now();
    // The setting is read again because it may have changed since construction, which could have
    // left the headline at 0. The ticker is not started here, so the buttons are never swapped for
    // their picture.
    if (OMotion::reduceMotion()) {
        pop_.jump(1);
        setShown(target_);
        return;
    }
    pop_.setTarget(1, now);
    counting_ = target_ > 0;
    countStart_ = now;
    // Takes the first frame at once instead of waiting for the ticker, so the live row is already
    // replaced by its picture and does not flash at full opacity.
    frame(now);
    ticker_->kick();
}

void TaskCompletionView::paintEvent(QPaintEvent*) {
    // The check mark over the headline, and the burst centred behind it.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    // The mark hangs from the headline's laid-out position, so it follows any change in the
    // layout. checkMarkRect repeats this formula and must stay in step.
    const double top = headline_->geometry().top() - 16 - kCheckSide;
    const QRectF circle(width() / 2.0 - kCheckSide / 2, top, kCheckSide, kCheckSide);
    if (auto* burst = findChild<QWidget*>(QStringLiteral("completionBurst")))
        burst->move(static_cast<int>(circle.center().x() - 180), static_cast<int>(circle.center().y() - 180));
    // Before it comes on screen the mark is the popped one, so renders of a hidden panel show it.
    const double pop = started_ ? popAmount() : 1.0;
    const double opacity = std::clamp(pop, 0.0, 1.0);
    if (opacity <= 0) return;
    p.setOpacity(opacity);
    // A pop of 0.5 gives scale 0.65. An overshoot to 1.1 gives 1.07, so the mark swells past its
    // size while its opacity stays at 1. The translations around the scaling keep the circle's
    // centre fixed.
    const double scale = std::max(0.0, checkScale(pop));
    p.translate(circle.center());
    p.scale(scale, scale);
    p.translate(-circle.center());
    p.setPen(Qt::NoPen);
    if (buttonsFading_ && !buttonPicture_.isNull()) {
        p.save();
        // The picture must lie exactly where the live row will appear, so the mark's scaling is
        // dropped for it; restore() brings it back for the circle.
        p.resetTransform();
        p.setOpacity(buttonOpacity());
        p.drawPixmap(buttons_->geometry().topLeft(), buttonPicture_);
        p.restore();
    }
    p.setBrush(OColor::success.opacity(0.15).resolve(dark));
    p.drawEllipse(circle);
    const QRectF mark = circle.adjusted(35, 35, -35, -35);
    // The mark is filled with the success gradient: drawn once as a mask, then coloured.
    const double scalePx = std::max(1.0, devicePixelRatioF()) * 2;
    const QSize glyphSize = (mark.size() * scalePx).toSize();
    if (checkGlyph_.size() != glyphSize || checkGlyphDark_ != dark) {
        checkGlyph_ = QImage(glyphSize, QImage::Format_ARGB32_Premultiplied);
        checkGlyph_.fill(Qt::transparent);
        QPainter gp(&checkGlyph_);
        gp.setRenderHint(QPainter::Antialiasing);
        OSymbol::draw(gp, QRectF(checkGlyph_.rect()), "checkmark", Qt::black);
        // SourceIn keeps the alpha already drawn and replaces the colour, so the black used for
        // the mark never shows.
        gp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        gp.fillRect(checkGlyph_.rect(), OColor::successGradient(QRectF(checkGlyph_.rect()), dark));
        checkGlyphDark_ = dark;
    }
    p.drawImage(mark, checkGlyph_);
}

// The resting place, without the spring's scale. In a view 400 wide the circle starts at x 138 and
// the mark spans 173 to 227.
QRectF TaskCompletionView::checkMarkRect() const {
    const double top = headline_->geometry().top() - 16 - kCheckSide;
    return QRectF(width() / 2.0 - kCheckSide / 2, top, kCheckSide, kCheckSide).adjusted(35, 35, -35, -35);
}

} // namespace ovra
