/*
 * Sets up a ring gauge as a busy indicator, with an accessible name and colours following the
 * theme.
 */
#include "design/OSpinner.h"

#include "design/OColor.h"
#include "design/OUiText.h"

namespace ovra {

OSpinner::OSpinner(double size, double lineWidth, QWidget* parent)
    : ORingGauge(0, true, OColor::brandGradientColors(), lineWidth, size, std::nullopt, nullptr, parent) {
    setAccessibleName(oUiText("加载中"));
    setFollowsThemeGradient(true);
}

} // namespace ovra
