#include "features/menubar/MenuBarView.h"

#include "design/motion/OFrameClock.h"
#include "design/symbols/OBrandMark.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/menubar/OverviewCardView.h"
#include "features/menubar/PanelBody.h"
#include "features/menubar/PanelBuilders.h"
#include "features/menubar/PanelMotion.h"
#include "features/model/AppModel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ovra {

using namespace PanelData;
using namespace PanelBuilders;

MenuBarView::MenuBarView(AppModel& model, PanelActions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)), motion_(std::make_unique<PanelMotion>()) {
    setObjectName(QStringLiteral("menuBarView"));
    ticker_ = new OTicker(this, [this] { return motion_->animating(OFrameClock::now()); });
    setFixedWidth(panelWidth);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(8);
    QHBoxLayout* head = nullptr;
    auto* mark = new OBrandMark(20);
    mark->setFixedSize(20, 20);
    column_->addWidget(header(head, mark, loc("系统状态")));
    chip_ = text({}, tf(OFont::caption), OColor::textTertiary);
    head->addWidget(chip_);
    QWidget* foot;
    auto* fl = vcol(foot, 0);
    fl->setContentsMargins(0, 2, 0, 0);
    fl->addWidget(footer(actions_));
    column_->addWidget(foot);
    refresh();
    connect(&model_, &AppModel::metricsChanged, this, &MenuBarView::refresh);
    connect(&model_, &AppModel::detailChanged, this, &MenuBarView::refresh);
}

MenuBarView::~MenuBarView() = default;

void MenuBarView::refresh() {
    showChip(chip_, model_);
    const auto& snapshot = model_.liveSnapshot();
    QWidget* cards = nullptr;
    if (snapshot) {
        auto* col = vcol(cards, 8);
        const double now = OFrameClock::now();
        for (auto& card : overviewCards(*snapshot)) {
            for (const auto& row : card.rows)
                if (row.kind == OverviewRow::Kind::bar) motion_->setBar(OverviewCardView::barKey(card, row), row.fraction, now);
            col->addWidget(new OverviewCardView(std::move(card), motion_.get()));
        }
    } else {
        cards = spinnerRow(16);
    }
    PanelBody::update(column_, body_, cards, 1);
    ticker_->kick();
}

} // namespace ovra
