#pragma once
// The three-way appearance switch (system, light, dark): a segmented control of the cases'
// symbols, in allCases order. GUI thread only.
#include "design/motion/OMotion.h"
#include "design/tokens/AppAppearance.h"

class QWidget;

namespace ovra {

class OSegmented;

namespace AppearanceToggle {

// A click moves the highlight to the chosen segment along this curve.
inline constexpr OAnimation choiceAnimation = OAnimation::easeOut(0.2);

// The switch showing `current`. Its `changed` reports a choice; setSelected(index(value))
// follows a value changed elsewhere.
OSegmented* make(AppAppearance current, QWidget* parent = nullptr);
// The segment of a case, and the case of a segment.
int index(AppAppearance a);
AppAppearance value(int index);

} // namespace AppearanceToggle

} // namespace ovra
