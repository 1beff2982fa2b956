#pragma once

#include "design/tokens/ODynColor.h"

#include <QWidget>

#include <optional>
#include <string_view>

namespace ovra {

// A plain surface behind other widgets: a rounded fill in a colour token with an optional
// one-pixel outline.
class OSurface : public QWidget {
    Q_OBJECT
public:
    struct Style {
        double radius = 8; // a radius of at least half the height draws a capsule
        ODynColor fill;
        std::optional<ODynColor> stroke;
        // The shape's edge this far inside the widget: half a pixel puts a one-pixel outline on
        // whole pixels; a flat band or a fill without an outline may reach the edge (0).
        double inset = 0.5;
    };
    explicit OSurface(Style style, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the symbol `name` in `rect` in `tint` for the surface's appearance, over what
    // paintEvent drew: for surfaces that lead with a symbol.
    void drawSymbol(const QRectF& rect, std::string_view name, ODynColor tint);

private:
    Style style_;
};

} // namespace ovra
