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
    const double now = OFrameClock::now();
    for (auto& card : overviewCards(snapshot)) {
        for (const auto& row : card.rows)
            if (row.kind == OverviewRow::Kind::bar) motion_->setBar(OverviewCardView::barKey(card, row), row.fraction, now);
        col->addWidget(new OverviewCardView(std::move(card), motion_.get()));
    }
    return cards;
}

} // namespace ovra
