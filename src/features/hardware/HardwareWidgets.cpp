/*
 * Builds the small widgets and row layouts of the hardware cards, and refreshes a card's body with
 * as little disturbance as possible. The page builds fresh rows and hands them to
 * HardwareCard::setRows(), which reduces them to a text with hwFingerprint() and compares that
 * with the one kept from the last call. Equal rows are thrown away, rows of the same shape pass
 * their values to the widgets on show, and only the remaining case replaces the widgets.
 * sameShape() and takeTexts() work as a pair: what the first does not compare, the second has to
 * carry over.
 */
#include "features/hardware/HardwareWidgets.h"

#include "common/Format.h"
#include "design/charts/ODiskBar.h"
#include "design/charts/OLineChart.h"
#include "design/charts/ORingGauge.h"
#include "design/charts/OSegmentBar.h"
#include "design/charts/OSpeedGauge.h"
#include "design/controls/OBadge.h"
#include "design/controls/ODivider.h"
#include "design/controls/OFocusRing.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OSkeleton.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {

// Colours are resolved against the widget's appearance at each paint, so the paint code keeps no
// light or dark colour that could go stale.
QColor resolved(ODynColor c, const QWidget* w) { return c.resolve(OAppearance::isDark(w)); }

// Holds both variants and the opacity, so the key does not depend on the appearance in force when
// it is built.
QString colorKey(ODynColor c) {
    return QString::number(c.light, 16) + QLatin1Char('/') + QString::number(c.dark, 16) + QLatin1Char('/') +
           QString::fromStdString(formatShortest(c.alpha));
}

// A value that is not finite is written as 0, so NaN, which never equals itself, cannot upset the
// comparison of fingerprints.
QString number(double v) { return QString::fromStdString(formatShortest(std::isfinite(v) ? v : 0.0)); }

} // namespace

HwSelectableText::HwSelectableText(const QString& text, const QFont& font, ODynColor color, QWidget* parent)
    : QLineEdit(text, parent), color_(color) {
    setReadOnly(true);
    setFrame(false);
    setFont(font);
    setTextMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    // Setting a text leaves the cursor at its end, and a long value would then be scrolled to its
    // tail; position 0 shows its beginning.
    setCursorPosition(0);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    setAccessibleName(text);
}

void HwSelectableText::setColor(ODynColor color) {
    if (color == color_) return;
    color_ = color;
    update();
}

QString HwSelectableText::shownText() const { return fontMetrics().elidedText(text(), Qt::ElideMiddle, width() - 2); }

QSize HwSelectableText::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 6, fontMetrics().height() + 2}; }

// The minimum is the width of six ellipses, or the full hint when the text is shorter than that. A
// layout may therefore squeeze a long value, and shownText() shortens it to the width that is
// left.
QSize HwSelectableText::minimumSizeHint() const {
    return {std::min(sizeHint().width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) * 6), fontMetrics().height() + 2};
}

void HwSelectableText::paintEvent(QPaintEvent* event) {
    const QColor c = resolved(color_, this);
    // The palette is changed only when the resolved colour differs, after a call to setColor() or
    // a switch of appearance. Changing a palette can itself ask for a repaint, so doing it at
    // every paint could keep the field repainting.
    if (palette().color(QPalette::Text) != c) {
        QPalette pal = palette();
        pal.setColor(QPalette::Text, c);
        pal.setColor(QPalette::Base, Qt::transparent);
        setPalette(pal);
    }
    // While the user selects, the whole value scrolls in the field; otherwise it is drawn
    // shortened in the middle when it does not fit.
    if (hasFocus() || hasSelectedText()) {
        QLineEdit::paintEvent(event);
        QPainter p(this);
        OFocusRing::paint(p, *this, QRectF(rect()), 4);
        return;
    }
    QPainter p(this);
    p.setPen(c);
    p.setFont(font());
    p.drawText(rect().adjusted(0, 0, -1, 0), Qt::AlignRight | Qt::AlignVCenter, shownText());
}

HwDot::HwDot(double size, ODynColor color, QWidget* parent) : QWidget(parent), color_(color) {
    // Rounded up to whole pixels, so a size of 6.5 gives a widget of 7 by 7, and the ellipse fills
    // all of it.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
}

void HwDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(resolved(color_, this));
    p.drawEllipse(QRectF(rect()));
}

HwBar::HwBar(double fraction, Style style, QWidget* parent)
    : QWidget(parent), fraction_(std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0), style_(std::move(style)) {
    // Reads style_ and not the parameter, which has been moved from by now. The 4 extra pixels
    // leave room for the mark, which is taller than a thin bar: with a height of 6 the widget is
    // 10 high, the bar starts at 2 and the mark runs from 1 to 9.
    const int extra = style_.mark ? 4 : 0;
    setFixedHeight(static_cast<int>(std::ceil(style_.height)) + extra);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HwBar::setFraction(double fraction) {
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (f == fraction_) return;
    // Taken before fraction_ changes, since fillWidth() reads that member.
    const double before = fillWidth(width());
    fraction_ = f;
    // A fill that ends in the same device pixel shows nothing new.
    const double dpr = devicePixelRatioF();
    // On a bar 200 wide, going from 0.5 to 0.502 moves the fill from 100 to 100.4. At a pixel
    // ratio of 1 both round to 100 and no repaint is asked for; at a ratio of 2 they round to 200
    // and 201, and one is. The new fraction is stored either way.
    if (std::round(before * dpr) != std::round(fillWidth(width()) * dpr)) update();
}

// The minimum keeps a tiny share visible, and the outer limit keeps that minimum inside a narrow
// bar. With a minimum of 4, a fraction of 0.01 on a width of 100 gives 4, and on a width of 3
// gives 3.
double HwBar::fillWidth(double w) const { return std::min(w, std::max(w * fraction_, style_.minimumFill)); }

void HwBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const double w = width();
    const double h = style_.height;
    const double top = (height() - h) / 2;
    const QRectF track(0, top, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(OColor::surfaceAlt.resolve(dark));
    p.drawRoundedRect(track, h / 2, h / 2);
    const auto colors = oResolve(OColor::orRing(style_.fill), dark);
    const QRectF fill(0, top, fillWidth(w), h);
    if (colors.size() > 1) {
        // The gradient spans the filled part and not the track, so its last colour is reached at
        // the end of the fill whatever the fraction. Only the first and last colours of the list
        // are used. The lower limit of 1 avoids a gradient of no length when nothing is filled.
        QLinearGradient g(QPointF(0, 0), QPointF(std::max(fill.width(), 1.0), 0));
        g.setColorAt(0, colors.front());
        g.setColorAt(1, colors.back());
        p.setBrush(g);
    } else {
        p.setBrush(colors.front());
    }
    p.drawRoundedRect(fill, h / 2, h / 2);
    if (style_.mark) {
        QColor c = OColor::textPrimary.resolve(dark);
        c.setAlphaF(0.7);
        // The limit of 1 keeps a mark at 0 inside the widget: the tick is 1.5 wide and centred on
        // x, so it starts at 0.25 and not at -0.75.
        const double x = std::max(w * *style_.mark, 1.0);
        p.setBrush(c);
        p.drawRect(QRectF(x - 0.75, top + h / 2 - 4, 1.5, 8));
    }
}

HardwareCard::HardwareCard(std::string icon, QString title, ODynColors iconColors, QWidget* parent)
    : OCard({.padding = 16, .elevated = true}, nullptr, parent), title_(std::move(title)) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new OIconTile(std::move(icon), iconColors.isEmpty() ? ODynColors{OColor::brand()} : iconColors,
                                    {.size = 28, .flat = true}));
    QFont font = OFont::captionEmphasis.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    // Only the label is in capitals; title_ and the accessible name keep the title as it was
    // given.
    titleLabel_ = new OLabel(title_.toUpper(), font, OColor::textSecondary);
    header->addWidget(titleLabel_);
    header->addStretch(1);
    column->addLayout(header);
    body_ = new QWidget;
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(12);
    column->addWidget(body_);
    // Takes up the spare height when the card is made taller than its rows, so header and body
    // stay at the top.
    column->addStretch(1);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setContent(content);
    setObjectName(QStringLiteral("HardwareCard"));
    setAccessibleName(title_);
}

namespace {

// Every widget of `rows` in a fixed order: each row, then its descendants.
std::vector<QWidget*> flattened(const std::vector<QWidget*>& rows) {
    std::vector<QWidget*> out;
    for (auto* row : rows) {
        out.push_back(row);
        for (auto* child : row->findChildren<QWidget*>()) out.push_back(child);
    }
    return out;
}

// Whether `to` can take what `from` shows without being replaced: the same kind of widget with
// the same name, and for anything but a text, the same look.
bool sameShape(QWidget* to, QWidget* from) {
    // This check comes first because the static casts below depend on it: once both meta objects
    // are equal, a successful cast of `to` settles the type of `from`.
    if (to->metaObject() != from->metaObject() || to->objectName() != from->objectName()) return false;
    if (auto* l = qobject_cast<OLabel*>(to)) return l->options() == static_cast<OLabel*>(from)->options();
    if (qobject_cast<HwSelectableText*>(to)) return true;
    if (auto* y = qobject_cast<SymbolView*>(to)) {
        auto* z = static_cast<SymbolView*>(from);
        return y->name() == z->name() && y->color() == z->color();
    }
    if (qobject_cast<ODivider*>(to)) return true;
    if (auto* d = qobject_cast<HwDot*>(to)) return d->color() == static_cast<HwDot*>(from)->color();
    // Figures that move to a new value in place: the same parts in the same colours.
    if (auto* seg = qobject_cast<OSegmentBar*>(to)) {
        const auto& a = seg->segments();
        const auto& b = static_cast<OSegmentBar*>(from)->segments();
        // Equal counts are also what lets takeTexts() index both segment lists with one counter.
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].id != b[i].id) return false;
        return true;
    }
    if (auto* ring = qobject_cast<ORingGauge*>(to)) return ring->colors() == static_cast<ORingGauge*>(from)->colors();
    if (auto* disk = qobject_cast<ODiskBar*>(to)) return disk->label() == static_cast<ODiskBar*>(from)->label();
    if (auto* bar = qobject_cast<HwBar*>(to)) {
        const auto& a = bar->style();
        const auto& b = static_cast<HwBar*>(from)->style();
        return a.height == b.height && a.fill == b.fill && a.minimumFill == b.minimumFill && a.mark == b.mark;
    }
    if (auto* badge = qobject_cast<OBadge*>(to)) return badge->color() == static_cast<OBadge*>(from)->color();
    // Plain containers only; any other figure widget is compared by replacing it.
    return to->metaObject() == &QWidget::staticMetaObject;
}

// Expects a pair that sameShape() has accepted; the casts of `from` are unchecked. Widgets without
// a branch here, such as dividers, dots and symbols, were already found equal and need nothing.
void takeTexts(QWidget* to, QWidget* from) {
    if (auto* l = qobject_cast<OLabel*>(to)) {
        auto* n = static_cast<OLabel*>(from);
        if (l->text() != n->text()) l->setText(n->text());
        l->setColor(n->color());
    } else if (auto* s = qobject_cast<HwSelectableText*>(to)) {
        auto* n = static_cast<HwSelectableText*>(from);
        // An unchanged value keeps its selection; only a new value replaces the text.
        if (s->text() != n->text()) {
            s->setText(n->text());
            s->setAccessibleName(n->text());
            // The new text has put the cursor at its end, so it goes back to the start as in the
            // constructor.
            s->setCursorPosition(0);
        }
        s->setColor(n->color());
    } else if (auto* seg = qobject_cast<OSegmentBar*>(to)) {
        // The bar itself decides whether a new row of fractions is worth a frame.
        const auto& n = static_cast<OSegmentBar*>(from)->segments();
        bool same = true;
        for (qsizetype i = 0; same && i < n.size(); ++i)
            same = seg->segments()[i].fraction == n[i].fraction && seg->segments()[i].color == n[i].color;
        if (!same) seg->setSegments(n);
    } else if (auto* ring = qobject_cast<ORingGauge*>(to)) {
        const double p = static_cast<ORingGauge*>(from)->progress();
        if (ring->progress() != p) ring->setProgress(p);
    } else if (auto* disk = qobject_cast<ODiskBar*>(to)) {
        const double f = static_cast<ODiskBar*>(from)->usedFraction();
        if (disk->usedFraction() != f) disk->setUsedFraction(f);
    } else if (auto* bar = qobject_cast<HwBar*>(to)) {
        bar->setFraction(static_cast<HwBar*>(from)->fraction());
    } else if (auto* badge = qobject_cast<OBadge*>(to)) {
        const QString t = static_cast<OBadge*>(from)->text();
        if (badge->text() != t) badge->setText(t);
    }
}

} // namespace

// Takes ownership of `rows`, which must not have a parent yet. When nothing changed, or when the
// values were passed on in place, the new widgets are deleted before this returns, so a caller
// must not keep pointers to them and finds the widgets on show through rows(). The result is true
// whenever the content differed, not only when widgets were replaced.
bool HardwareCard::setRows(std::vector<QWidget*> rows) {
    const QString print = hwFingerprint(rows);
    // The second half compares emptiness, so rows that arrive while the body is empty, or the
    // reverse, never count as unchanged.
    if (print == fingerprint_ && !rows.empty() == !this->rows().empty()) {
        for (auto* w : rows) delete w;
        return false;
    }
    const auto shown = flattened(this->rows());
    const auto incoming = flattened(rows);
    // The number of top rows is compared as well as the total, since the same total could be split
    // differently among rows.
    bool inPlace = !shown.empty() && shown.size() == incoming.size() && this->rows().size() == rows.size();
    for (std::size_t i = 0; inPlace && i < shown.size(); ++i) inPlace = sameShape(shown[i], incoming[i]);
    fingerprint_ = print;
    // Keeping the widgets keeps their state too, such as a selection or the focus in a text the
    // user is copying from.
    if (inPlace) {
        for (std::size_t i = 0; i < shown.size(); ++i) takeTexts(shown[i], incoming[i]);
        for (auto* w : rows) delete w;
        return true;
    }
    while (auto* item = bodyLayout_->takeAt(0)) {
        // The old widget is deleted only when control returns to the event loop, so it is hidden
        // now to keep it from being seen beside the new rows. Hiding it after deleteLater() is
        // fine because it still exists until then. The layout item is separate from the widget and
        // is deleted here.
        if (auto* w = item->widget()) w->deleteLater(), w->hide();
        delete item;
    }
    for (auto* w : rows) {
        bodyLayout_->addWidget(w);
        w->show(); // at once, not at the next turn of the event loop
    }
    return true;
}

std::vector<QWidget*> HardwareCard::rows() const {
    std::vector<QWidget*> out;
    for (int i = 0; i < bodyLayout_->count(); ++i)
        if (auto* w = bodyLayout_->itemAt(i)->widget()) out.push_back(w);
    return out;
}

// Each known widget adds a tag, its values and a closing bar, and each row is put in brackets, so
// a widget moving from one row to another changes the text. A label reading "Fans" that may wrap
// gives "L:Fans:" and its colour key, while a one-line label starts with "E:".
QString hwFingerprint(const std::vector<QWidget*>& rows) {
    QString out;
    auto add = [&](QWidget* w) {
        if (auto* l = qobject_cast<OLabel*>(w)) {
            out += (l->options().oneLine ? QStringLiteral("E:") : QStringLiteral("L:")) + l->text() + QLatin1Char(':') +
                   colorKey(l->color());
        } else if (auto* s = qobject_cast<HwSelectableText*>(w)) {
            out += QStringLiteral("S:") + s->text();
        } else if (auto* y = qobject_cast<SymbolView*>(w)) {
            out += QStringLiteral("Y:") + QString::fromStdString(y->name()) + QLatin1Char(':') + colorKey(y->color());
        } else if (auto* d = qobject_cast<HwDot*>(w)) {
            out += QStringLiteral("D:") + colorKey(d->color());
        } else if (qobject_cast<ODivider*>(w)) {
            out += QStringLiteral("-");
        } else if (auto* b = qobject_cast<HwBar*>(w)) {
            out += QStringLiteral("B:") + number(b->fraction()) + QLatin1Char(':') +
                   (b->style().mark ? number(*b->style().mark) : QString());
            for (const auto& c : b->style().fill) out += colorKey(c);
        } else if (auto* badge = qobject_cast<OBadge*>(w)) {
            out += QStringLiteral("G:") + badge->text() + QLatin1Char(':') + colorKey(badge->color());
        } else if (auto* ring = qobject_cast<ORingGauge*>(w)) {
            out += QStringLiteral("R:") + number(ring->progress());
            for (const auto& c : ring->colors()) out += colorKey(c);
        } else if (auto* bar = qobject_cast<ODiskBar*>(w)) {
            out += QStringLiteral("K:") + number(bar->usedFraction());
        } else if (auto* chart = qobject_cast<OLineChart*>(w)) {
            out += QStringLiteral("C:");
            for (double v : chart->values()) out += number(v) + QLatin1Char(',');
        } else if (auto* seg = qobject_cast<OSegmentBar*>(w)) {
            out += QStringLiteral("M:");
            for (const auto& s2 : seg->segments()) out += number(s2.fraction) + colorKey(s2.color) + QLatin1Char(',');
        } else if (qobject_cast<OSkeletonRows*>(w)) {
            out += QStringLiteral("SK");
        } else {
            // Containers and unknown kinds add nothing, not even the separator. A new kind of
            // figure needs a branch of its own, or a change in it alone goes unnoticed by
            // setRows().
            return;
        }
        out += QLatin1Char('|');
    };
    for (auto* row : rows) {
        out += QStringLiteral("[");
        add(row);
        for (auto* child : row->findChildren<QWidget*>()) add(child);
        out += QStringLiteral("]");
    }
    return out;
}

QWidget* hwRow(std::vector<QWidget*> items, int spacing, Qt::Alignment align) {
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (auto* w : items) {
        // A null entry stands for a stretch: {a, nullptr, b} puts a at the left edge and b at the
        // right.
        if (w)
            l->addWidget(w, 0, align);
        else
            l->addStretch(1);
    }
    return row;
}

QWidget* hwColumn(std::vector<QWidget*> items, int spacing, QMargins margins) {
    auto* col = new QWidget;
    auto* l = new QVBoxLayout(col);
    l->setContentsMargins(margins);
    l->setSpacing(spacing);
    // Unlike in hwRow(), each entry must be a widget here; null has no meaning as a stretch.
    for (auto* w : items) l->addWidget(w);
    return col;
}

QWidget* metricRow(const QString& label, const QString& value) {
    auto* l = new OLabel(label, OFont::caption.font(), OColor::textSecondary);
    // The fixed policy holds the label at its hint, so a narrow card takes the missing width from
    // the value.
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* v = new OLabel(value, OFont::bodyEmphasis.font(), OColor::textPrimary,
                         OLabel::Options{.oneLine = true, .elide = Qt::ElideMiddle});
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(l);
    h->addStretch(1);
    h->addWidget(v, 0, Qt::AlignVCenter);
    // The value may shrink, never the label: the value is shortened in its middle.
    v->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->setObjectName(QStringLiteral("metricRow"));
    return row;
}

QWidget* miniFigure(const QString& value, const QString& label) {
    QFont small = OFont::caption.font();
    small.setPointSizeF(9);
    // A font has either a point size or a pixel size, and the later call wins, so the label is 9
    // pixels high.
    small.setPixelSize(9);
    auto* col =
        hwColumn({new OLabel(value, OFont::mono.font(), OColor::textPrimary), new OLabel(label, small, OColor::textTertiary)}, 1);
    col->setObjectName(QStringLiteral("miniFigure"));
    return col;
}

HwPlainButton::HwPlainButton(std::vector<QWidget*> items, int spacing, QWidget* parent) : QAbstractButton(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (auto* w : items) {
        // Without this the icons and labels would be what the mouse hits; now the presses reach
        // the button. The entries must not be null.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->addWidget(w, 0, Qt::AlignVCenter);
    }
    l->addStretch(1);
    setCursor(Qt::PointingHandCursor);
    // Focus comes from the keyboard only, so a click does not move it here.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// The constructor installs the layout, so it is there whenever a size is asked for.
QSize HwPlainButton::sizeHint() const { return layout()->sizeHint(); }

// The base class leaves painting to its subclasses. The items draw themselves as child widgets, so
// only the focus ring is left to paint.
void HwPlainButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    OFocusRing::paint(p, *this, QRectF(rect()), 6);
}

} // namespace ovra
