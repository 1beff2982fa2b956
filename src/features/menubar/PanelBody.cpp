/*
 * Brings a panel's body up to date from a freshly built one, keeping the shown widgets where it
 * can. update() first walks both widget trees with sameShape(); if they match, takeValues() copies
 * the values across pair by pair and the fresh tree is deleted, otherwise the fresh tree takes the
 * old one's place. The copying relies on that check, since it casts the fresh widgets without
 * testing their type. A widget type that shows values of its own therefore needs a branch in
 * takeOwn(), and one in sameShape() if its structure can vary.
 */
#include "features/menubar/PanelBody.h"

#include "design/charts/ODiskBar.h"
#include "design/charts/OLineChart.h"
#include "design/charts/OMiniRing.h"
#include "design/charts/OSegmentBar.h"
#include "design/controls/OLabel.h"
#include "features/menubar/OverviewCardView.h"
#include "features/menubar/PanelBuilders.h"
#include "features/menubar/PanelWidgets.h"

#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <string_view>
#include <typeinfo>

namespace ovra::PanelBody {

namespace {

// The widgets a body's widget holds: a scroll area's content rather than its frame's own parts.
QList<QWidget*> parts(const QWidget* w) {
    // A scroll area without content gives a null entry, which sameShape() rejects, so such a body
    // is replaced rather than updated.
    if (const auto* scroll = qobject_cast<const QScrollArea*>(w)) return {scroll->widget()};
    return w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

// Only the number and kinds of the rows count as shape; labels, values and colours may differ, as
// setCard() takes them over.
bool sameRows(const PanelData::OverviewCard& a, const PanelData::OverviewCard& b) {
    if (a.rows.size() != b.rows.size()) return false;
    for (std::size_t i = 0; i < a.rows.size(); ++i)
        if (a.rows[i].kind != b.rows[i].kind) return false;
    return true;
}

// Copies the values one widget shows; the shapes already match.
void takeOwn(QWidget* shown, const QWidget* next) {
    // The fresh body itself is a window until it is placed, and its layout may give a window a
    // minimum size of its own: the body in the column keeps its limits.
    if (!next->isWindow()) {
        if (shown->minimumSize() != next->minimumSize()) shown->setMinimumSize(next->minimumSize());
        if (shown->maximumSize() != next->maximumSize()) shown->setMaximumSize(next->maximumSize());
    }
    if (shown->accessibleName() != next->accessibleName()) shown->setAccessibleName(next->accessibleName());
    if (shown->accessibleDescription() != next->accessibleDescription())
        shown->setAccessibleDescription(next->accessibleDescription());
    if (auto* label = qobject_cast<OLabel*>(shown)) {
        const auto* from = static_cast<const OLabel*>(next);
        // Font and text go in before the tooltip is decided below, because that step compares the
        // label's shown text with its whole text.
        if (label->font() != from->font()) label->setFont(from->font());
        label->setText(from->text());
        label->setColor(from->color());
        // A one-line label names its whole text in its tooltip while it shortens it, as it does
        // when resized.
        if (label->options().oneLine)
            label->setToolTip(label->shownText() != label->text() ? label->text() : QString());
        else if (label->toolTip() != from->toolTip())
            label->setToolTip(from->toolTip());
    } else if (shown->toolTip() != next->toolTip()) {
        shown->setToolTip(next->toolTip());
    }
    // At most one branch applies to a widget, and a plain container matches none. The static casts
    // of `next` hold because sameShape() has found both widgets to be of exactly the same type.
    if (auto* ring = qobject_cast<OMiniRing*>(shown)) {
        const auto* from = static_cast<const OMiniRing*>(next);
        ring->setColors(from->colors());
        if (ring->fraction() != from->fraction()) ring->setFraction(from->fraction());
    } else if (auto* chart = qobject_cast<OLineChart*>(shown)) {
        const auto* from = static_cast<const OLineChart*>(next);
        if (chart->values() != from->values()) chart->setValues(from->values());
    } else if (auto* bar = qobject_cast<PanelBar*>(shown)) {
        const auto* from = static_cast<const PanelBar*>(next);
        bar->setBar(from->fraction(), from->options());
    } else if (auto* symbol = qobject_cast<PanelSymbol*>(shown)) {
        symbol->setName(static_cast<const PanelSymbol*>(next)->name());
    } else if (auto* figure = qobject_cast<RollingFigure*>(shown)) {
        const auto* from = static_cast<const RollingFigure*>(next);
        figure->setFigure(from->text(), from->color());
    } else if (auto* list = qobject_cast<ProcessList*>(shown)) {
        list->setRows(static_cast<const ProcessList*>(next)->rows());
    } else if (auto* segments = qobject_cast<OSegmentBar*>(shown)) {
        segments->setSegments(static_cast<const OSegmentBar*>(next)->segments());
    } else if (auto* disk = qobject_cast<ODiskBar*>(shown)) {
        const double used = static_cast<const ODiskBar*>(next)->usedFraction();
        if (disk->usedFraction() != used) disk->setUsedFraction(used);
    } else if (auto* card = qobject_cast<OverviewCardView*>(shown)) {
        // Only the card's data is taken; the shown view keeps its own motion pointer, so its bars
        // go on reading the same motion state.
        card->setCard(static_cast<const OverviewCardView*>(next)->card());
    } else if (auto* chip = dynamic_cast<PanelBuilders::ThermalChipView*>(shown)) {
        const auto& to = static_cast<const PanelBuilders::ThermalChipView*>(next)->chip();
        // The string_view makes this a comparison of characters, even where the text is held as a
        // plain pointer.
        if (std::string_view(chip->chip().text) != to.text || !(chip->chip().color == to.color)) chip->setChip(to);
    }
}

} // namespace

bool sameShape(const QWidget* shown, const QWidget* next) {
    // typeid rather than the meta-object: the builders' small painted widgets have none of their own.
    if (!shown || !next || typeid(*shown) != typeid(*next)) return false;
    const QLayout* a = shown->layout();
    const QLayout* b = next->layout();
    // The item count also covers spacers and stretches, which are not widgets and so would go
    // unnoticed in the comparison of children below.
    if (!a != !b || (a && a->count() != b->count())) return false;
    if (const auto* list = qobject_cast<const ProcessList*>(shown))
        if (list->rows().size() != static_cast<const ProcessList*>(next)->rows().size()) return false;
    if (const auto* card = qobject_cast<const OverviewCardView*>(shown))
        if (!sameRows(card->card(), static_cast<const OverviewCardView*>(next)->card())) return false;
    const auto ours = parts(shown);
    const auto theirs = parts(next);
    if (ours.size() != theirs.size()) return false;
    // Children are paired by position, so a builder has to create them in the same order each time
    // for its body to be reused.
    for (qsizetype i = 0; i < ours.size(); ++i)
        if (!sameShape(ours[i], theirs[i])) return false;
    return true;
}

// Call this only on a pair that sameShape() has accepted. The parts are listed after takeOwn(),
// which may itself change a widget, and the loop stops at the end of the shorter list.
void takeValues(QWidget* shown, const QWidget* next) {
    takeOwn(shown, next);
    const auto ours = parts(shown);
    const auto theirs = parts(next);
    for (qsizetype i = 0; i < ours.size() && i < theirs.size(); ++i) takeValues(ours[i], theirs[i]);
}

// Takes ownership of `next` and returns true if it became the body, false if the old body was
// kept. After false `next` is gone, so the caller must go on with `body`, which is passed by
// reference and is right in both cases. A null `body`, as on a first call, goes straight to the
// insertion.
bool update(QVBoxLayout* column, QWidget*& body, QWidget* next, int index) {
    if (body && sameShape(body, next)) {
        takeValues(body, next);
        delete next;
        return false;
    }
    if (body) {
        column->removeWidget(body);
        // The deletion waits for the event loop, so an event handler of a widget inside the old
        // body can still return if it led to this call.
        body->deleteLater();
    }
    body = next;
    column->insertWidget(index, body);
    return true;
}

} // namespace ovra::PanelBody
