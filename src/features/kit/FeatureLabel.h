#pragma once
// A plain-text label drawn in a colour token, resolved for the appearance at every paint.
#include "design/ODynColor.h"

#include <QLabel>

namespace ovra {

class FeatureLabel : public QLabel {
    Q_OBJECT
public:
    FeatureLabel(const QString& text, const QFont& font, ODynColor color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ODynColor color_;
};

} // namespace ovra
