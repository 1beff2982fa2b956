#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>

#include <vector>

namespace ovra {

// Rasterises a series denser than the chart's pixel columns straight into an image: per column
// the span between the lowest and highest sample (joined to its neighbours), the area under the
// column's highest point and a horizontal line gradient. A smoothed path through thousands of
// sub-pixel segments would look the same and cost a hundred times more.
struct ODenseChart {
    struct Column {
        double top = 0;    // smallest y of the column's samples
        double bottom = 0; // largest y
    };
    // Column spans in y for a chart of size, using the y mapping of StreamLine::points.
    static std::vector<Column> columns(const std::vector<double>& values, const QSizeF& size);

    struct Style {
        double lineWidth = 2;
        QList<QColor> colors; // the line's horizontal gradient
        bool fill = false;
        QColor last;            // area and shadow colour
        double shadowSigma = 2; // the line's shadow: a vertical Gaussian falloff around the span
        double shadowDy = 1;
    };
    // Area, shadow and line composed in one image of px pixels (ARGB premultiplied).
    static QImage render(const std::vector<Column>& cols, const QSize& px, const Style& style);
};

} // namespace ovra
