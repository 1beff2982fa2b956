#include "design/controls/OHeaderBar.h"

#include "design/controls/OLabel.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ovra {

namespace {

QLabel* plainLabel(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText); // outside names are never rich text
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

} // namespace

OHeaderBar::OHeaderBar(const QString& title, const QString& subtitle, QWidget* trailing, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 16, 24, 12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_ = plainLabel(title, oTitle().resolved());
    texts->addWidget(title_);
    if (!subtitle.isEmpty()) {
        subtitle_ = plainLabel(subtitle, OFont::callout.font());
        texts->addWidget(subtitle_);
    }
    // The texts take the row's free width, so a longer subtitle wraps only where it must.
    row->addLayout(texts, 1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyColors();
}

void OHeaderBar::applyColors() {
    const bool dark = OAppearance::isDark(this);
    OLabel::tint(title_, OColor::textPrimary.resolve(dark));
    if (subtitle_) OLabel::tint(subtitle_, OColor::textSecondary.resolve(dark));
}

void OHeaderBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyColors();
    QWidget::changeEvent(event);
}

void OHeaderBar::paintEvent(QPaintEvent*) {
    // An appearance change repaints every widget; the labels pick up their colours here.
    applyColors();
}

void OHeaderBar::showEvent(QShowEvent* event) {
    applyColors();
    QWidget::showEvent(event);
}

} // namespace ovra
