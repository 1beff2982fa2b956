/*
 * Configures the inherited ring gauge to spin; nothing is overridden, so drawing and motion remain
 * the base class's work.
 */
#include "design/controls/OSpinner.h"

#include "design/tokens/OColor.h"
#include "design/tokens/OUiText.h"

namespace ovra {

OSpinner::OSpinner(Options options, QWidget* parent)
    : ORingGauge(0, OColor::brandGradientColors(), {.size = options.size, .lineWidth = options.lineWidth, .spinning = true},
                 nullptr, parent) {
    setAccessibleName(oUiText("加载中"));
    setFollowsThemeGradient(true);
}

} // namespace ovra
