/*
 * Builds the frames that monitor cards are filled into. MonitorCard stacks a header from
 * monitorCardHeader above its body, while plainCard makes the same frame without a header; in both
 * the caller adds content through the body layout. monitorSymbol picks an icon that can be drawn,
 * and monitorSegments holds the shared look of the segmented pickers.
 */
#include "features/monitor/MonitorCard.h"

#include "design/controls/OCard.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OLabel.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ovra {

namespace {

// The font is taken by value, so the shared token it came from keeps its own spacing.
QFont tracked(QFont f, double tracking) {
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

} // namespace

// A name that can be drawn wins over the table, so a symbol added to the set later is used without
// a change here. A name found in neither place comes back unchanged. The substitutes are not
// checked themselves, so a new table entry must name a symbol that exists.
std::string monitorSymbol(std::string_view name) {
    if (OSymbol::has(name)) return std::string(name);
    static const std::pair<std::string_view, std::string_view> nearest[] = {
        {"laptopcomputer", "display"},
        {"memorychip.fill", "memorychip"},
        {"thermometer.medium", "thermometer"},
        {"sensor.tag.radiowaves.forward", "thermometer"},
        {"gauge.with.dots.needle.67percent", "gauge.with.needle"},
        {"list.bullet.rectangle", "app.fill"},
        {"cpu.fill", "cpu"},
        {"arrow.up.arrow.down", "arrow.triangle.2.circlepath"},
        {"internaldrive", "externaldrive.fill"},
        {"globe", "network"},
        {"cable.connector", "network"},
        {"lock.shield", "lock.shield.fill"},
        {"antenna.radiowaves.left.and.right", "wifi"},
    };
    for (const auto& [from, to] : nearest)
        if (from == name) return std::string(to);
    return std::string(name);
}

// The tile, the label and the layout are children of the returned widget and are deleted with it.
QWidget* monitorCardHeader(std::string_view symbol, const QString& title, const ODynColors& colors, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new OIconTile(monitorSymbol(symbol), colors, {.size = 28, .flat = true}, w));
    auto* label = new OLabel(title.toUpper(), tracked(OFont::captionEmphasis.font(), 0.6), OColor::textSecondary, w);
    // The object name lets findChild or a style sheet reach the title.
    label->setObjectName(QStringLiteral("cardTitle"));
    row->addWidget(label);
    // The stretch takes the spare width and keeps the tile and title at the leading edge.
    row->addStretch(1);
    return w;
}

// The base is constructed without content because the header and body are members, which can be
// set only after it. The inner widget starts without a parent and is handed over by setContent
// once it is filled.
MonitorCard::MonitorCard(std::string_view icon, const QString& title, const ODynColors& colors, QWidget* parent)
    : OCard({.padding = 16, .elevated = false}, nullptr, parent) {
    auto* inner = new QWidget;
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    body_ = new QVBoxLayout(inner);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(12);
    header_ = monitorCardHeader(icon, title, colors, inner);
    // The header is the first entry of the body, so widgets that callers append land below it.
    // Clearing the body would take the header out as well.
    body_->addWidget(header_);
    setContent(inner);
}

// Only the sizing differs between pickers. Designated initialisers must keep the order in which
// Options declares its fields.
OSegmented::Options monitorSegments(OSegmented::Sizing sizing) {
    return {.sizing = sizing,
            .height = 26,
            .inset = 2,
            .glyphSize = 12,
            .shape = OSegmented::Shape::continuous,
            .trackOpacity = 0.8,
            .knobInset = 0,
            .lighterUnchosen = false};
}

// body is an output: whatever it pointed to is overwritten with the new layout, which belongs to
// the inner widget and lives no longer than the card's content.
QWidget* plainCard(QVBoxLayout*& body, int spacing, QWidget* parent) {
    auto* inner = new QWidget;
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    body = new QVBoxLayout(inner);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(spacing);
    return new OCard({.padding = 16, .elevated = false}, inner, parent);
}

} // namespace ovra
