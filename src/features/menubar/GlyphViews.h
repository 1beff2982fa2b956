#pragma once
// The glyph views the factories rasterise: a symbol or sparkline beside a value (MetricGlyph),
// two rate rows after an optional sparkline (NetGlyph), a graph beside a value (RichGlyph) and
// a symbol alone (GlyphOnly). Each lays out into plain parts in points, 18 points high and as
// wide as its content; painting reads the parts. GUI thread (fonts).
#include "features/menubar/MenuBarStyle.h"

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <string>
#include <variant>
#include <vector>

class QPainter;

namespace ovra {

struct GlyphPart {
    enum class Kind { symbol, text, sparkline, histogram, pie, ring, chip };
    Kind kind = Kind::text;
    QRectF rect;          // in points, inside the glyph
    std::string symbol{}; // symbol
    QString text{};       // text
    double fontSize = 0;  // text: points
    QFont::Weight weight = QFont::DemiBold;
    bool rounded = false;         // text: rounded design with monospaced digits
    std::vector<double> values{}; // sparkline, histogram
    double fraction = 0;          // pie, ring
    bool operator==(const GlyphPart&) const = default;
};

struct GlyphLayout {
    QSizeF size;
    std::vector<GlyphPart> parts; // back to front
    bool operator==(const GlyphLayout&) const = default;
};

struct MetricGlyph {
    std::string glyph;
    QString value;
    std::vector<double> history;
    MenuBarStyle style = MenuBarStyle::iconValue;
    bool border = false;
    GlyphLayout layout() const;
};

struct NetGlyph {
    QString up;
    QString down;
    std::vector<double> history;
    MenuBarStyle style = MenuBarStyle::graph;
    bool border = false;
    GlyphLayout layout() const;
};

struct RichGlyph {
    struct Histogram {
        std::vector<double> values;
    };
    struct Pie {
        double fraction = 0;
    };
    struct RingViz {
        double fraction = 0;
    };
    using Viz = std::variant<Histogram, Pie, RingViz>;
    Viz viz;
    QString value;
    bool border = false;
    GlyphLayout layout() const;
};

struct GlyphOnly {
    std::string glyph;
    double size = 14;
    GlyphLayout layout() const;
};

struct GlyphMetrics {
    static constexpr double height = 18, spacing = 3;
    static constexpr double valueSize = 12.5, richValueSize = 12, rateSize = 9, arrowSize = 7.5, symbolSize = 12.5;
    // The chip's flush padding: 1 left and right, 1.5 on top, none below.
    static constexpr double chipSide = 1, chipTop = 1.5, chipRadius = 4;
    // A symbol set at a font size takes a square of this side.
    static double symbolSide(double fontSize) { return fontSize * 1.2; }
    // The advance of a text in points.
    static double textWidth(const QString& text, double size, QFont::Weight weight, bool rounded);
    static QFont font(double size, QFont::Weight weight, bool rounded); // at 100 px, scaled when drawn
};

// Paints a laid-out glyph with the chip's colours resolved for the appearance.
void paintGlyph(QPainter& p, const GlyphLayout& layout, const GlyphChip& chip, bool dark);

} // namespace ovra
