#include "features/kit/FeatureLabel.h"

#include "design/AppAppearance.h"

namespace ovra {

FeatureLabel::FeatureLabel(const QString& text, const QFont& font, ODynColor color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setTextFormat(Qt::PlainText);
    setFont(font);
}

void FeatureLabel::paintEvent(QPaintEvent* event) {
    // An unchanged colour sets nothing; a changed one repaints once more.
    if (const QColor c = color_.resolve(OAppearance::isDark(this)); palette().color(QPalette::WindowText) != c) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, c);
        setPalette(pal);
    }
    QLabel::paintEvent(event);
}

} // namespace ovra
