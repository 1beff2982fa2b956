#pragma once
// A plain-text label drawn in a colour token, resolved for the appearance at every paint.
#include "design/ODynColor.h"

#include <QLabel>

namespace ovra {

class FeatureLabel : public QLabel {
    Q_OBJECT
public:
    FeatureLabel(const QString& text, const QFont& font, ODynColor color, QWidget* parent = nullptr);

    void setColor(ODynColor color) {
        color_ = color;
        update();
    }

    // A wrapped label prefers its text on one line, up to its maximum width, and the height
    // that width needs. Its height for a width is the height at the width it will really take,
    // so a layout that places it by alignment (narrower than the column) leaves no line cut off.
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int preferredWidth() const;

    ODynColor color_;
};

} // namespace ovra
