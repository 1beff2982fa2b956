/*
 * Builds the appearance switch and translates between an appearance and its segment number.
 * Segments are created in allCases order, the same order index and value count in, so a segment
 * number stays valid in both directions.
 */
#include "features/shell/AppearanceToggle.h"

#include "design/controls/OSegmented.h"
#include "design/symbols/OSymbol.h"

#include <algorithm>
#include <iterator>

namespace ovra {

// A value absent from allCases would give the array's size, one past the last segment.
int AppearanceToggle::index(AppAppearance a) {
    const auto& all = AppAppearanceInfo::allCases;
    return static_cast<int>(std::distance(std::begin(all), std::find(std::begin(all), std::end(all), a)));
}

AppAppearance AppearanceToggle::value(int index) {
    const auto& all = AppAppearanceInfo::allCases;
    // Negative numbers are raised to 0 before the unsigned cast, which would otherwise turn -1
    // into a huge number and select the last case. Too large a number gives the last case.
    return all[std::clamp<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), 0, std::size(all) - 1)];
}

OSegmented* AppearanceToggle::make(AppAppearance current, QWidget* parent) {
    std::vector<OSegmented::Segment> segments;
    for (const auto a : AppAppearanceInfo::allCases) {
        const std::string symbol = AppAppearanceInfo::icon(a);
        segments.push_back({{},
                            [symbol](QPainter& p, const QRectF& r, const QColor& c) { OSymbol::draw(p, r, symbol, c); },
                            QString::fromStdString(AppAppearanceInfo::rawValue(a))});
    }
    return new OSegmented(std::move(segments), index(current),
                          {.sizing = OSegmented::Sizing::content,
                           .height = 28,
                           .inset = 3,
                           .spacing = 2,
                           .glyphWidth = 30,
                           .glyphSize = 11,
                           .shape = OSegmented::Shape::capsule,
                           .trackOpacity = 0.6,
                           .knobInset = 0,
                           .brandGlyph = true,
                           .animation = choiceAnimation},
                          parent);
}

} // namespace ovra
