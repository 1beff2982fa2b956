#pragma once
// A symbol filling a fixed square, drawn in a colour token resolved for the appearance at
// every paint. GUI thread only.
#include "design/tokens/ODynColor.h"

#include <QWidget>

#include <string>

namespace ovra {

class SymbolView : public QWidget {
    Q_OBJECT
public:
    // `side` in points, rounded up to whole pixels.
    SymbolView(std::string name, double side, ODynColor color, QWidget* parent = nullptr);

    const std::string& name() const { return name_; }
    ODynColor color() const { return color_; }
    void set(std::string name, ODynColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    ODynColor color_;
};

} // namespace ovra
