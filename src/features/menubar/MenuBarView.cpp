/*
 * Builds the overview panel: the constructor sets header and footer, and content() makes a view
 * for each overview card and registers a callback that refreshes those views in place. shape()
 * turns the same card list into numbers, so a different card or row structure gives a different
 * key.
 */
#include "features/menubar/MenuBarView.h"

#include "design/motion/OFrameClock.h"
#include "design/symbols/OBrandMark.h"
#include "features/menubar/OverviewCardView.h"
#include "features/menubar/PanelBuilders.h"
#include "features/menubar/PanelMotion.h"
#include "features/model/AppModel.h"

#include <QVBoxLayout>

namespace ovra {

using namespace PanelData;
using namespace PanelBuilders;

MenuBarView::MenuBarView(AppModel& model, PanelActions actions, QWidget* parent)
    : TrayPanel(model, std::move(actions), panelWidth, parent) {
    setObjectName(QStringLiteral("menuBarView"));
    auto* mark = new OBrandMark(20);
    mark->setFixedSize(20, 20);
    QWidget* foot;
    auto* fl = vcol(foot, 0);
    fl->setContentsMargins(0, 2, 0, 0);
    fl->addWidget(footer(actions_));
    open(mark, loc("系统状态"), 8, 16, {foot});
}

QWidget* MenuBarView::content(const SystemSnapshot& snapshot) {
    QWidget* cards = nullptr;
    auto* col = vcol(cards, 8);
    std::vector<OverviewCardView*> views;
    for (auto& card : overviewCards(snapshot)) {
        views.push_back(new OverviewCardView(std::move(card), motion_.get()));
        col->addWidget(views.back());
    }
    onTick([this, views](const SystemSnapshot& s) {
        const double now = OFrameClock::now();
        auto fresh = overviewCards(s);
        // Cards are matched by position; the double bound covers a publication with fewer or more
        // cards than were built.
        for (std::size_t i = 0; i < views.size() && i < fresh.size(); ++i) {
            // Bar targets are set while fresh[i] is still intact, because setCard() below moves
            // the card away.
            for (const auto& row : fresh[i].rows)
                if (row.kind == OverviewRow::Kind::bar)
                    motion_->setBar(OverviewCardView::barKey(fresh[i], row), row.fraction, now);
            views[i]->setCard(std::move(fresh[i]));
        }
    });
    return cards;
}

std::vector<int> MenuBarView::shape(const SystemSnapshot& snapshot) const {
    std::vector<int> key;
    for (const auto& card : overviewCards(snapshot)) {
        // The count before the kinds marks where a card ends: a card of two rows adds {2, kind,
        // kind}.
        key.push_back(static_cast<int>(card.rows.size()));
        for (const auto& row : card.rows) key.push_back(static_cast<int>(row.kind));
    }
    return key;
}

} // namespace ovra
