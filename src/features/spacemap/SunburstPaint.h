#pragma once
// Painting of the ring display: the segments of up to four generations around the centre disc,
// and what the disc holds. The centre's two figures (the size and the share) can be left out and
// drawn apart, so a change can roll their digits over a cached look.
#include "design/motion/RollingText.h"
#include "features/spacemap/SunburstLayout.h"

#include <QFont>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;
class QRectF;

namespace ovra {

// What the rings and the centre disc show, besides the arcs.
struct SunburstPaintState {
    const DiskNode* node = nullptr;    // the folder drawn
    const DiskNode* hovered = nullptr; // the node under the pointer (a segment or a legend row)
    bool backMode = false;             // the centre offers the way up
    bool dark = false;
    bool figures = true; // the centre's size and share texts (false: drawn apart)
};

// Draws the rings and the centre disc in the square `square`.
void paintSunburst(QPainter& p, const QRectF& square, const std::vector<SunburstArc>& arcs, const SunburstPaintState& state);

// Where the centre's two figures (the size and the share) stand for a state; they are drawn
// apart from the rest so a change can roll their digits.
struct SunburstCentreFigures {
    bool shown = false;  // not in back mode and a node to show
    bool placed = false; // the disc has room: the places below are set
    QString size, share; // share: empty when absent
    QFont sizeFont, shareFont;
    QPointF sizeOrigin, shareOrigin;                          // left end of each text's baseline at rest
    double nameTop = 0, shareTop = 0, shareH = 0, shareX = 0; // the row of the share: glyph, then text
};

// The figures of the disc centred on `c` with hole radius `h`.
SunburstCentreFigures sunburstCentreFigures(const QPointF& c, double h, const SunburstPaintState& s);
// The two figures of `f` as `size` and `share` glyphs (a roll towards f's texts).
void drawSunburstCentreFigures(QPainter& p, const SunburstCentreFigures& f, const std::vector<RolledGlyph>& size,
                               const std::vector<RolledGlyph>& share, bool dark);

// The texts of the ring display: a size, a node's name, a share in percent.
QString sunburstSizeText(std::int64_t bytes);
QString sunburstNameText(const DiskNode& n);
QString sunburstPercentText(long long value);

} // namespace ovra
