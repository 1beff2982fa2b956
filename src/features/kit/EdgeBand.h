#pragma once
// A bar or column over the page's backdrop: the surface colour at a light and a dark opacity,
// with a one-pixel hairline along one edge. GUI thread only.
#include <QWidget>

namespace ovra {

class EdgeBand : public QWidget {
public:
    enum class Edge { top, bottom, trailing };
    struct Style {
        double lightOpacity = 1;
        double darkOpacity = 1;
        Edge hairline = Edge::top;
    };

    explicit EdgeBand(Style style, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_;
};

} // namespace ovra
