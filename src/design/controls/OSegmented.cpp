/*
 * Shows one choice out of several segments, with invisible buttons handling input and the control
 * painting all but their focus rings. The vectors of segments, buttons and animated highlights run
 * in parallel, so one index addresses all three. A click goes through choose, which calls
 * setSelected and then emits changed; setSelected retargets the highlights and kicks the ticker.
 * Painting and button placement both take their geometry from segmentRects, so what is drawn and
 * what is clicked stay together.
 */
#include "design/controls/OSegmented.h"

#include "design/controls/OFocusRing.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OTransaction.h"
#include "design/paint/OPaint.h"
#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {

// A segment's button: it takes focus and clicks; the control paints it, the button only its
// focus ring (`ringRadius` < 0: a capsule).
class SegmentButton : public QAbstractButton {
public:
    SegmentButton(const QString& name, double ringRadius, QWidget* parent) : QAbstractButton(parent), ringRadius_(ringRadius) {
        setCheckable(true);
        // Exclusivity works among sibling buttons, so the segments of one control must share it as
        // their parent.
        setAutoExclusive(true);
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        // The keyboard reaches it with Tab; a click leaves no focus ring behind.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        OFocusRing::paint(p, *this, QRectF(rect()), ringRadius_);
    }

private:
    double ringRadius_;
};

std::vector<OSegmented::Segment> textSegments(const QStringList& texts) {
    std::vector<OSegmented::Segment> out;
    for (const auto& t : texts) out.push_back({t, {}, {}});
    return out;
}

} // namespace

OSegmented::OSegmented(const QStringList& texts, int selected, Options options, QWidget* parent)
    : OSegmented(textSegments(texts), selected, options, parent) {}

OSegmented::OSegmented(std::vector<Segment> segments, int selected, Options options, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), options_(options), selected_(selected) {
    QStringList names;
    for (int i = 0; i < count(); ++i) {
        const auto& s = segments_[static_cast<std::size_t>(i)];
        const QString name = s.accessibleName.isEmpty() ? s.text : s.accessibleName;
        names << name;
        // A negative radius asks for the capsule-shaped focus ring, to match the capsule track.
        auto* button = new SegmentButton(name, options_.shape == Shape::capsule ? -1.0 : 8.0, this);
        button->setChecked(i == selected_);
        connect(button, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        buttons_.push_back(button);
        chosen_.emplace_back(i == selected_ ? 1.0 : 0.0);
    }
    setAccessibleName(names.join(QLatin1Char('/')));
    setCursor(Qt::PointingHandCursor);
    // The predicate tells the ticker whether any highlight is still moving. It reads the clock
    // once, so all segments are judged at the same instant.
    ticker_ = new OTicker(this, [this] {
        const double now = OFrameClock::now();
        return std::any_of(chosen_.begin(), chosen_.end(), [now](const OAnimatedValue& v) { return v.animating(now); });
    });
    // Sizing comes after the loop because the hint is measured from the segments and placeSegments
    // indexes buttons_. A stretch control may grow wider than this size but not taller; the other
    // sizings are fixed to it.
    const QSize natural = sizeHint();
    if (options_.sizing == Sizing::stretch) {
        setMinimumSize(natural);
        setMaximumHeight(natural.height());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedSize(natural);
    }
    placeSegments();
}

std::vector<double> OSegmented::contentWidths() const {
    std::vector<double> out;
    const QFont font = OFont::captionEmphasis.font();
    // Measured in the emphasised font even for segments drawn lighter, so the layout doesn't shift
    // when the choice moves. Of the 24 extra pixels, painting uses 6 on each side as a text
    // margin.
    for (const auto& s : segments_) out.push_back(s.glyph ? options_.glyphWidth : OText::width(s.text, font) + 24);
    return out;
}

// Lays the segments out from left to right, in the control's coordinates. Except for content
// sizing, the given widths supply only the count, and the space left after insets and gaps is
// split equally. With the default options and two segments, each gets (260 - 1 - 0) / 2 = 129.5,
// so they start at 0.5 and 130 and are 27 high. No segments gives an empty list, which also avoids
// dividing by zero.
std::vector<QRectF> OSegmented::segmentRects(const Options& o, double width, const std::vector<double>& contentWidths) {
    const std::size_t n = contentWidths.size();
    std::vector<QRectF> out;
    if (n == 0) return out;
    std::vector<double> widths = contentWidths;
    if (o.sizing != Sizing::content) {
        const double shared = o.sizing == Sizing::shared ? o.width : width;
        // Insets and gaps wider than the control give zero-width segments, not negative ones.
        const double each = std::max(0.0, shared - 2 * o.inset - o.spacing * static_cast<double>(n - 1)) / static_cast<double>(n);
        widths.assign(n, each);
    }
    double x = o.inset;
    for (double w : widths) {
        out.emplace_back(x, o.inset, w, o.height - 2 * o.inset);
        x += w + o.spacing;
    }
    return out;
}

// Adds up what segmentRects lays out for content sizing, rounded up so the last segment fits:
// widths 40.2 and 50 with inset 0.5 and no spacing make 91.2, so 92. The gap count is held at zero
// for an empty list.
int OSegmented::contentWidth(const Options& o, const std::vector<double>& contentWidths) {
    double w = 2 * o.inset + o.spacing * std::max(0.0, static_cast<double>(contentWidths.size()) - 1);
    for (double c : contentWidths) w += c;
    return static_cast<int>(std::ceil(w));
}

std::vector<QRectF> OSegmented::segmentRects() const { return segmentRects(options_, width(), contentWidths()); }

QSize OSegmented::sizeHint() const {
    if (options_.sizing == Sizing::shared) return {options_.width, options_.height};
    return {contentWidth(options_, contentWidths()), options_.height};
}

QAbstractButton* OSegmented::segment(int index) const {
    return index >= 0 && index < count() ? buttons_[static_cast<std::size_t>(index)] : nullptr;
}

double OSegmented::highlight(int index) const {
    if (index < 0 || index >= count()) return 0;
    // The animated value is used as a painter opacity, so anything a curve yields outside 0...1 is
    // cut off here.
    return std::clamp(chosen_[static_cast<std::size_t>(index)].value(OFrameClock::now()), 0.0, 1.0);
}

// Ignores the current index and any out of range, so repeated calls don't restart the animation.
// Checking the button from code doesn't emit clicked, so this never leads back into choose. All
// highlights get a new target, which also turns back a segment still fading from an earlier
// choice.
void OSegmented::setSelected(int index) {
    if (index == selected_ || index < 0 || index >= count()) return;
    selected_ = index;
    buttons_[static_cast<std::size_t>(index)]->setChecked(true);
    for (int i = 0; i < count(); ++i) OTransaction::moveTo(chosen_[static_cast<std::size_t>(i)], i == index ? 1 : 0);
    ticker_->kick();
    update();
}

void OSegmented::choose(int index) {
    if (index == selected_ || index < 0 || index >= count()) {
        // A click on the chosen segment leaves it chosen.
        if (index == selected_) buttons_[static_cast<std::size_t>(index)]->setChecked(true);
        return;
    }
    const auto body = [&] {
        // The selection is updated before the signal goes out, so a listener reads the new index
        // from selected(), and its setSelected with that same index does nothing.
        setSelected(index);
        emit changed(index);
    };
    if (options_.animation.duration > 0) {
        OTransaction::withAnimation(options_.animation, body);
    } else {
        body();
    }
}

void OSegmented::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSegments();
}

void OSegmented::placeSegments() {
    const auto rects = segmentRects();
    // Rounds outwards to whole pixels so a button covers its full segment. Neighbours may overlap
    // by a pixel: three default segments meet at about 86.8, where the first button ends at 87 and
    // the second starts at 86.
    for (std::size_t i = 0; i < rects.size(); ++i) buttons_[i]->setGeometry(rects[i].toAlignedRect());
}

void OSegmented::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in from the edge, a 1-pixel outline centred on this path stays inside the
    // widget.
    const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor trackFill = OColor::surfaceAlt.opacity(options_.trackOpacity).resolve(dark);
    switch (options_.shape) {
    case Shape::rounded: {
        QPainterPath track;
        track.addRoundedRect(all, 8, 8);
        p.fillPath(track, trackFill);
        break;
    }
    case Shape::continuous: p.fillPath(OPaint::continuousRect(all, 8), trackFill); break;
    case Shape::capsule: {
        QPainterPath track;
        track.addRoundedRect(all, all.height() / 2, all.height() / 2);
        p.fillPath(track, trackFill);
        p.setPen(QPen(OColor::border.opacity(options_.trackOpacity).resolve(dark), 1));
        p.drawPath(track);
        break;
    }
    }

    const auto rects = segmentRects();
    const QFont strong = OFont::captionEmphasis.font();
    const QFont light = options_.lighterUnchosen ? OFont::caption.font() : strong;
    const auto content = [&](const Segment& s, const QRectF& r, bool on) {
        const QColor c =
            (on ? (s.glyph && options_.brandGlyph ? OColor::brand() : OColor::textPrimary) : OColor::textSecondary).resolve(dark);
        if (s.glyph) {
            const double g = options_.glyphSize;
            s.glyph(p, QRectF(r.center() - QPointF(g / 2, g / 2), QSizeF(g, g)), c);
        } else {
            OText::line(p, r.adjusted(6, 0, -6, 0), s.text, on ? strong : light, c, Qt::AlignCenter);
        }
    };
    // Cross-fades two looks of each segment. With a highlight of 0.3, the knob and chosen content
    // are drawn at opacity 0.3, then the unchosen content at 0.7 over them. At rest only one of
    // the two is drawn. Opacity is set before each pass because the painter keeps it from the
    // previous one.
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const double on = highlight(static_cast<int>(i));
        const QRectF r = rects[i];
        const QRectF knob = r.adjusted(options_.knobInset, options_.knobInset, -options_.knobInset, -options_.knobInset);
        if (on > 0) {
            p.setOpacity(on);
            switch (options_.shape) {
            case Shape::rounded: {
                QPainterPath path;
                path.addRoundedRect(knob, 6, 6);
                p.fillPath(path, OColor::surface.resolve(dark));
                p.setPen(QPen(OColor::border.resolve(dark), 1));
                p.drawPath(path);
                break;
            }
            case Shape::continuous:
                p.fillPath(OPaint::continuousRect(knob, 6), OColor::surface.resolve(dark));
                OPaint::strokeInside(p, knob, 6, OColor::border.resolve(dark), 1);
                break;
            case Shape::capsule: p.fillPath(OPaint::capsule(knob), OColor::brand().opacity(0.15).resolve(dark)); break;
            }
            content(segments_[i], r, true);
        }
        if (on < 1) {
            p.setOpacity(1 - on);
            content(segments_[i], r, false);
        }
    }
}

} // namespace ovra
