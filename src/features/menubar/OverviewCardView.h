#pragma once
#include "features/menubar/PanelData.h"

#include <QWidget>

#include <string>

namespace ovra {

class PanelMotion;

// One overview card, painted from its data.
class OverviewCardView : public QWidget {
    Q_OBJECT
public:
    // `motion` (may be none) moves the bar fills; its keys are barKey().
    explicit OverviewCardView(PanelData::OverviewCard card, const PanelMotion* motion = nullptr, QWidget* parent = nullptr);
    const PanelData::OverviewCard& card() const { return card_; }
    void setCard(PanelData::OverviewCard card);
    static std::string barKey(const PanelData::OverviewCard& card, const PanelData::OverviewRow& row);
    // The fraction row `row`'s bar shows now.
    double shownFraction(std::size_t row) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PanelData::OverviewCard card_;
    const PanelMotion* motion_;
};

} // namespace ovra
