#pragma once
// A history chart (area under a line, the line's soft shadow, the line) composed pixel by pixel
// into one layer. Drawn through Qt these are three layers and four passes over the chart: the
// area a path fill, the shadow a second stroke of the line blurred and scaled, each blended
// through the painter. Here the line's coverage is computed once and serves the line and its
// shadow, the area is covered column by column from the same flattened curve, and each pixel is
// written once. The live charts draw here at every new value.
#include <QImage>
#include <QPolygonF>
#include <QRgb>

#include <vector>

class QBrush;
class QPainterPath;
class QPoint;
class QRect;
class QTransform;

namespace ovra {

struct OChartRaster {
    struct Style {
        double lineWidth = 2;          // layer pixels
        std::vector<QRgb> lineColumns; // premultiplied colour of the line in each layer column (the last repeats)
        std::vector<QRgb> areaRows;    // premultiplied colour of the area in each layer row; empty: no area
        QRgb shadow = 0;               // the shadow's colour (not premultiplied); alpha 0: no shadow
        double shadowSigma = 2;        // its blur, as a Gaussian of this many layer pixels
        int shadowDy = 1;              // moved down by this many whole pixels
    };

    // The first subpath of `path` mapped by `toDevice` as a polyline, flattened twice as finely as
    // QPainterPath's own polygons, which is about as close as Qt's antialiased fill follows a
    // curve (a coarser polyline leaves the area's steep edges visibly thinner).
    static QPolygonF flatten(const QPainterPath& path, const QTransform& toDevice);
    // The coverage (0...1) of the area between `line` (layer pixels, a function graph: one y per
    // x, drawn left to right) and the row y = base, one value per pixel of a w x h layer, row
    // by row: each pixel's exact share of the polygon the line closes with verticals down to the
    // base, as an antialiased fill of it.
    static std::vector<float> areaCoverage(const QPolygonF& line, double base, int w, int h);
    // The blurred shadow's coverage (Format_Alpha8, the mask's size) of a line's coverage `mask`
    // (Format_Alpha8) for a Gaussian of `sigma` pixels, moved down by dy rows. From sigma 2 on
    // (a shadow radius of 4), as OPaint's shadows: reduced to half size, blurred there (wide
    // blurs lose nothing visible at half resolution) and brought back up between the nearest
    // half-size pixels as smooth scaling does.
    static QImage shadowOf(const QImage& mask, double sigma, int dy);
    // Area, then shadow, then line, composed in a premultiplied layer of `size` pixels at pixel
    // ratio `dpr`. The layer's memory is reused by the next call on this thread once the result
    // is let go.
    static QImage render(const QSize& size, const QPolygonF& line, double base, const Style& style, qreal dpr = 1);
    // The same layer composed straight over `target` (premultiplied ARGB) with its top left at
    // `at`, as drawing the layer there through a painter would (source over, the parts
    // outside the target left out), without the layer's own pixels. False, touching nothing,
    // for a target of another format.
    static bool renderOnto(QImage& target, const QPoint& at, const QSize& size, const QPolygonF& line, double base,
                           const Style& style);

private:
    static void compose(QImage& target, const QPoint& at, const QSize& size, const QPolygonF& line, double base,
                        const Style& style);
};

} // namespace ovra
