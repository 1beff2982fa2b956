/*
 * Resolves the label's dynamic colour again on each paint, so the text follows the light or dark
 * appearance without keeping a fixed colour.
 */
#include "features/FeatureLabel.h"

#include "design/AppAppearance.h"

namespace ovra {

FeatureLabel::FeatureLabel(const QString& text, const QFont& font, ODynColor color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setTextFormat(Qt::PlainText);
    setFont(font);
}

void FeatureLabel::paintEvent(QPaintEvent* event) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color_.resolve(OAppearance::isDark(this)));
    setPalette(pal);
    QLabel::paintEvent(event);
}

} // namespace ovra
