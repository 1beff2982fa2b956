#pragma once

#include "design/ODynColor.h"

#include <QWidget>

#include <optional>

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
    };
    explicit OSurface(Style style, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_;
};

} // namespace ovra
