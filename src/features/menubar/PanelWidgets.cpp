/*
 * Paints the small parts the tray panels are built from: figures, bars, symbols, tiles, process
 * rows and a round button. The widgets hold plain values, and their setters store new ones and
 * request a repaint, touching the size only where it can change. Colours are resolved inside the
 * paint events, so a repaint picks up the current light or dark appearance. A rolling figure reads
 * its glyphs from PanelMotion while painting; nothing here starts a roll or asks for its following
 * frames.
 */
#include "features/menubar/PanelWidgets.h"

#include "design/controls/ODivider.h"
#include "design/controls/OFocusRing.h"
#include "design/motion/OFrameClock.h"
#include "design/paint/OPaint.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/menubar/GlyphSymbols.h"
#include "features/menubar/PanelMotion.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {

QColor resolve(const ODynColor& c, const QWidget* w) { return c.resolve(OAppearance::isDark(w)); }

// Leaves its brush and the empty pen set on the painter, so a caller that draws text or outlines
// afterwards has to set its own pen.
void capsule(QPainter& p, const QRectF& r, const QBrush& brush) {
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    const double radius = r.height() / 2;
    p.drawRoundedRect(r, radius, radius);
}

} // namespace

// The motion object is borrowed, not owned, and has to outlive the widget's last paint; with a
// null pointer the text is drawn at rest.
RollingFigure::RollingFigure(const PanelMotion* motion, std::string key, const QString& text, const QFont& font, ODynColor color,
                             QWidget* parent)
    : QWidget(parent), motion_(motion), key_(std::move(key)), text_(text), font_(font), color_(color) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RollingFigure::setFigure(const QString& text, ODynColor color) {
    if (text == text_ && color == color_) return;
    const QSize before = sizeHint();
    text_ = text;
    color_ = color;
    setAccessibleName(text);
    // The size policy is fixed, so the layout follows sizeHint(); it is asked to run again only
    // when the new text measures differently.
    if (sizeHint() != before) updateGeometry();
    update();
}

QSize RollingFigure::sizeHint() const {
    const QFontMetricsF fm(font_);
    // Rounded up, plus one spare pixel across: an advance of 30.2 gives a width of 32.
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(text_))) + 1, static_cast<int>(std::ceil(fm.height()))};
}

void RollingFigure::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(resolve(color_, this));
    const QFontMetricsF fm(font_);
    const auto glyphs = motion_ ? motion_->figure(key_, text_, OFrameClock::now()) : digitRoll(text_, text_, 1);
    // The point is the left end of the baseline, with the line centred vertically: height 20, line
    // height 16 and ascent 12 put it at 14.
    drawRolledGlyphs(p, glyphs, text_, QPointF(0, (height() - fm.height()) / 2 + fm.ascent()));
}

PanelBar::PanelBar(double fraction, Options options, QWidget* parent)
    : QWidget(parent), fraction_(fraction), options_(std::move(options)) {
    applySize();
}

void PanelBar::applySize() {
    // The marker is 9 high and may be taller than the track, so the widget grows to hold it: a
    // track of 5 with a marker gives a height of 9, and painting centres the track in it.
    setFixedHeight(static_cast<int>(std::ceil(std::max(options_.height, options_.marker ? 9.0 : 0.0))));
    if (options_.width)
        setFixedWidth(static_cast<int>(*options_.width));
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelBar::setBar(double fraction, Options options) {
    // NaN never equals itself: a bar without a number keeps being repainted, which is harmless.
    if (fraction == fraction_ && options == options_) return;
    fraction_ = fraction;
    // Size constraints are renewed only for changed options; a new fraction alone needs just a
    // repaint.
    if (!(options == options_)) {
        options_ = std::move(options);
        applySize();
    }
    update();
}

double PanelBar::fillWidth(double width) const {
    const double f = std::isnan(fraction_) ? 0 : std::clamp(fraction_, 0.0, 1.0);
    // The minimum applies at zero too, so an empty bar can still show a stub: with minFill 3, a
    // fraction of 0.01 on a width of 108 gives 3 instead of 1.08.
    return std::max(options_.minFill, width * f);
}

QSize PanelBar::sizeHint() const { return {static_cast<int>(options_.width.value_or(60)), height()}; }

void PanelBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const double w = width();
    const QRectF track(0, (height() - options_.height) / 2, w, options_.height);
    capsule(p, track, options_.track.resolve(dark));
    // Capped at the track, since minFill may be wider than a very narrow bar.
    const QRectF fill(track.left(), track.top(), std::min(w, fillWidth(w)), options_.height);
    const auto colours = oResolve(options_.fill.isEmpty() ? ODynColors{OColor::accentTeal} : options_.fill, dark);
    // The gradient spans the fill and not the track, so the last colour sits at the fill's tip
    // whatever the fraction.
    QLinearGradient g(fill.topLeft(), fill.topRight());
    // A single colour fades in from fillStartOpacity to its own opacity. It needs its own branch
    // because the even spacing below divides by the number of colours less one; three colours land
    // at 0, 0.5 and 1.
    if (colours.size() == 1) {
        QColor start = colours.front();
        start.setAlphaF(static_cast<float>(start.alphaF() * options_.fillStartOpacity));
        g.setColorAt(0, start);
        g.setColorAt(1, colours.front());
    } else {
        for (int i = 0; i < colours.size(); ++i) g.setColorAt(static_cast<double>(i) / (colours.size() - 1), colours[i]);
    }
    capsule(p, fill, g);
    if (options_.marker) {
        const double x = w * std::clamp(*options_.marker, 0.0, 1.0);
        p.fillRect(QRectF(x, (height() - 9) / 2.0, 1.5, 9), OColor::textSecondary.resolve(dark));
    }
}

PanelSymbol::PanelSymbol(std::string name, ODynColor color, Options options, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), size_(options.size), color_(color), frame_(options.frameWidth) {
    setFixedSize(sizeHint());
}

void PanelSymbol::setName(const std::string& name) {
    if (name == name_) return;
    name_ = name;
    update();
}

QSize PanelSymbol::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_ * 1.2));
    // frameWidth can only widen the widget, never shrink it below the symbol: size 14 gives a side
    // of 17, and a frame of 20 makes that 20 by 17.
    return {std::max(side, static_cast<int>(frame_)), side};
}

void PanelSymbol::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double side = size_ * 1.2;
    GlyphSymbols::draw(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), name_, resolve(color_, this));
}

PanelTile::PanelTile(std::string symbol, ODynColors colors, double size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), colors_(std::move(colors)), size_(size) {
    setFixedSize(sizeHint());
}

void PanelTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the first colour is used, for both the tinted ground and the symbol; an empty list
    // falls back to the brand colours.
    const QColor c = resolve(colors_.isEmpty() ? OColor::brand() : colors_.front(), this);
    QColor bg = c;
    bg.setAlphaF(0.14f);
    p.fillPath(OPaint::continuousRect(QRectF(rect()), size_ * 0.3), bg);
    // The symbol takes half the tile and is centred: a tile of 28 has a 14 symbol with 7 around
    // it.
    const double s = size_ / 2;
    GlyphSymbols::draw(p, QRectF((size_ - s) / 2, (size_ - s) / 2, s, s), symbol_, c);
}

namespace {

constexpr int kProcRow = 19;

} // namespace

// Created without a parent here, so the caller has to put it into a layout or otherwise take
// ownership.
QWidget* panelDivider(int padding) { return new ODivider({.padding = padding, .color = OColor::border}); }

ProcessList::ProcessList(std::vector<PanelData::ProcessRow> rows, ProcKind kind, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), kind_(kind) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

void ProcessList::setRows(std::vector<PanelData::ProcessRow> rows) {
    rows_ = std::move(rows);
    // The number of rows may have changed, and the fixed height would otherwise keep the old one.
    setFixedHeight(sizeHint().height());
    update();
}

QSize ProcessList::sizeHint() const {
    const int n = static_cast<int>(rows_.size());
    // Gaps of 3 lie between rows only, so four rows take 4 * 19 + 3 * 3 = 85. No rows must give 0,
    // as the formula would yield -3. paintEvent() steps by the same numbers.
    return {200, n ? n * kProcRow + (n - 1) * 3 : 0};
}

void ProcessList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const QFont nameFont = OFont::caption.font();
    const QFont valueFont = OFontToken{11, QFont::DemiBold, OFontDesign::rounded, true}.font();
    QColor fillColour = (kind_ == ProcKind::cpu ? OColor::metricCPU() : OColor::metricMemory()).front().resolve(dark);
    fillColour.setAlphaF(0.12f);
    double y = 0;
    for (const auto& row : rows_) {
        const QRectF r(0, y, width(), kProcRow);
        p.save();
        // The clip gives the fill the row's rounded shape and cuts off a share above 1; save and
        // restore keep it away from the text and the next row.
        p.setClipPath(OPaint::continuousRect(r, 6));
        // The order of the arguments matters: std::max returns its first one when the comparison
        // fails, so a NaN share becomes 0 and draws nothing.
        const double fw = std::max(0.0, r.width() * row.fill);
        if (fw > 0) capsule(p, QRectF(r.left(), r.top(), fw, r.height()), fillColour);
        p.restore();
        const QRectF inner = r.adjusted(6, 2, -6, -2);
        p.setFont(valueFont);
        const QString value = QString::fromStdString(row.value);
        const double vw = QFontMetricsF(valueFont).horizontalAdvance(value);
        p.setPen(OColor::textPrimary.resolve(dark));
        p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, value);
        p.setFont(nameFont);
        p.setPen(OColor::textSecondary.resolve(dark));
        // The value is measured first and keeps its full width; the name gets the rest less a gap
        // of 8. In a row 300 wide with a value of 40, that is 288 - 40 - 8 = 240, and a longer
        // name is shortened in the middle.
        const double nameWidth = std::max(0.0, inner.width() - vw - 8);
        p.drawText(QRectF(inner.left(), inner.top(), nameWidth, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(nameFont).elidedText(QString::fromStdString(row.name), Qt::ElideMiddle, nameWidth));
        y += kProcRow + 3;
    }
}

SymbolButton::SymbolButton(std::string symbol, QWidget* parent) : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setCursor(Qt::PointingHandCursor);
    // Reached with the Tab key only; a click does not move the keyboard focus here.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    // Half a pixel inwards, so the outline, 1 wide and centred on the path, stays inside the
    // widget and falls on whole pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(OColor::border.resolve(dark), 1));
    p.setBrush(isDown() ? OColor::surfaceHover.resolve(dark) : OColor::surface.resolve(dark));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const double s = 14;
    GlyphSymbols::draw(p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), symbol_, OColor::textPrimary.resolve(dark));
    OFocusRing::paint(p, *this, QRectF(rect()), -1);
}

} // namespace ovra
