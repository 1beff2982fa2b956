#pragma once
// The miniature drawn on a menu-bar style tile, and the hook through which the app can hand in
// the tray's own glyph drawing. Geometry here is plain data, shared by painting and tests.
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QColor;
class QPainter;

namespace ovra {

// One style tile's miniature: what it stands for and how it is drawn.
struct StylePreviewRequest {
    std::string_view style; // "iconValue", "valueOnly", "graph", "rich", "ring"
    std::string_view icon;  // the metric's symbol name
    bool selected = false;
    bool framed = true; // the sparkline and histogram sit in a chip
};

using StylePreviewPainter = std::function<void(QPainter&, const QRectF&, const StylePreviewRequest&, const QColor& foreground)>;

namespace SettingsStylePreview {

// The samples every tile shows.
const std::vector<double>& sparkSample();
const std::vector<double>& histoSample();
inline constexpr double pieFraction = 0.42;

// Points of the sparkline in a box: 0 on the bottom edge, 1 on the top, spread evenly.
std::vector<QPointF> sparkPoints(const std::vector<double>& pts, const QRectF& box);
// Bars of the histogram, bottom-aligned in the box and centred on it (2 wide, 1.5 apart).
std::vector<QRectF> histoBars(const std::vector<double>& bars, const QRectF& box);

// Where a miniature's parts lie, centred in `rect`: the graphic (or symbol) box, the chip
// around it when there is one, and the value text "42%" of `textWidth` at its point size.
struct PreviewLayout {
    enum class Graphic { none, symbol, spark, histo, pie, ring };
    Graphic graphic = Graphic::none;
    QRectF box;  // the graphic's box (empty without one)
    QRectF chip; // the chip around it (empty without one)
    QRectF text;
    double textSize = 9;
};
// The scale that fits a drawing of `content` whole into `box` (0 for an empty one).
double fitScale(const QSizeF& content, const QSizeF& box);
// The value text's point size for a style.
double valueTextSize(std::string_view style);
PreviewLayout layout(const StylePreviewRequest& request, const QRectF& rect, double textWidth);

// The short and the long title of a style (Simplified Chinese keys for oLoc).
const char* shortTitle(std::string_view style);
const char* longTitle(std::string_view style);

// Replaces the built-in drawing (an empty function restores it).
void setPainter(StylePreviewPainter painter);
// Draws a miniature centred in `rect` with the installed painter or the built-in one.
void paint(QPainter& p, const QRectF& rect, const StylePreviewRequest& request, const QColor& foreground);

} // namespace SettingsStylePreview

} // namespace ovra
