#include "features/settings/SettingsWidgets.h"

#include "design/AppAppearance.h"
#include "design/OCard.h"
#include "design/OColor.h"
#include "design/OFont.h"
#include "design/OIconTile.h"
#include "design/core/Localization.h"
#include "features/kit/FeatureLabel.h"
#include "features/settings/SettingsStylePreview.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>

namespace ovra {

QWidget* stackWidget(Qt::Orientation orientation, int spacing) {
    auto* w = new QWidget;
    auto* box = new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, w);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return w;
}

QWidget* rowContent(const std::string& symbol, const ODynColors& colors, const QString& title, const QString& subtitle,
                    QWidget* trailing) {
    auto* row = stackWidget(Qt::Horizontal, 12);
    auto* box = static_cast<QBoxLayout*>(row->layout());
    box->addWidget(new OIconTile(symbol, colors, 36, false), 0, Qt::AlignVCenter);
    auto* text = stackWidget(Qt::Vertical, 2);
    auto* titleLabel = new FeatureLabel(title, oHeadline().resolved(), OColor::textPrimary);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    auto* subtitleLabel = new FeatureLabel(subtitle, OFont::caption.font(), OColor::textSecondary);
    subtitleLabel->setObjectName(QStringLiteral("rowSubtitle"));
    subtitleLabel->setWordWrap(true);
    text->layout()->addWidget(titleLabel);
    text->layout()->addWidget(subtitleLabel);
    box->addWidget(text, 1, Qt::AlignVCenter);
    if (trailing) box->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

QWidget* settingRow(const std::string& symbol, const ODynColors& colors, const QString& title, const QString& subtitle,
                    QWidget* trailing, const char* objectName) {
    auto* card = new OCard(16, true, rowContent(symbol, colors, title, subtitle, trailing));
    card->setObjectName(QString::fromLatin1(objectName));
    return card;
}

SettingsDivider::SettingsDivider(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(5);
}

void SettingsDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRectF(0, 2, width(), 1), OColor::border.resolve(OAppearance::isDark(this)));
}

SettingsLinkButton::SettingsLinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFont(OFont::caption.font());
}

QSize SettingsLinkButton::sizeHint() const {
    const QFontMetricsF m(font());
    return {static_cast<int>(m.horizontalAdvance(text()) + 4), static_cast<int>(m.height() + 2)};
}

void SettingsLinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor c = OColor::brand().resolve(OAppearance::isDark(this));
    if (!isEnabled()) c.setAlphaF(0.4);
    else if (isDown()) c.setAlphaF(0.7);
    p.setPen(c);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(36, 20);
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? OColor::brand().resolve(dark) : OColor::border.resolve(dark).darker(dark ? 70 : 115));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

SettingsStyleTile::SettingsStyleTile(std::string style, std::string icon, ODynColor tint, QWidget* parent)
    : QAbstractButton(parent), style_(std::move(style)), icon_(std::move(icon)), tint_(tint) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(QString::fromStdString(oLoc(SettingsStylePreview::shortTitle(style_))));
    setAccessibleName(text());
}

void SettingsStyleTile::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void SettingsStyleTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const QColor brand = OColor::brand().resolve(dark);
    if (selected_) {
        p.setBrush(OColor::brand().opacity(0.12).resolve(dark));
        p.setPen(QPen(brand, 1.5));
    } else {
        p.setBrush(OColor::surfaceAlt.opacity(0.5).resolve(dark));
        p.setPen(QPen(OColor::border.resolve(dark), 1));
    }
    p.drawRoundedRect(r, 8, 8);
    const QColor fg = selected_ ? tint_.resolve(dark) : OColor::textSecondary.resolve(dark);
    SettingsStylePreview::paint(p, QRectF(r.left() + 2, r.top() + 7, r.width() - 4, 15),
                                {.style = style_, .icon = icon_, .selected = selected_}, fg);
    QFont f;
    f.setPixelSize(9);
    f.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    p.setPen(selected_ ? brand : OColor::textTertiary.resolve(dark));
    const QRectF label(r.left() + 2, r.top() + 7 + 15 + 5, r.width() - 4, 12);
    p.drawText(label, Qt::AlignCenter, QFontMetricsF(f).elidedText(text(), Qt::ElideRight, label.width()));
}

} // namespace ovra
