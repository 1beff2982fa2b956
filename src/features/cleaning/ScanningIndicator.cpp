/*
 * Shows a running scan and keeps no timer or session of its own: the owner pushes each new state
 * in through setState, which updates the orb, the message and the percentage together. The full
 * message is kept for the tooltip while the label holds a version cut to fit. The constructor
 * builds the widgets and then sends a zero state through the same path.
 */
#include "features/cleaning/ScanningIndicator.h"

#include "common/Format.h"
#include "design/charts/OScanOrb.h"
#include "design/controls/OCheckbox.h"
#include "design/controls/OLabel.h"
#include "design/controls/OSurface.h"
#include "design/locale/Localization.h"
#include "design/paint/OText.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovra {

ScanningIndicator::ScanningIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ScanningIndicator"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(24);
    column->addStretch(1);
    orb_ = new OScanOrb(QString::fromStdString(formattedBytes(0)), oLoc(QStringLiteral("已发现")), OColor::ringColors(), 300,
                        std::nullopt, this);
    column->addWidget(orb_, 0, Qt::AlignHCenter);
    capsule_ = new OSurface({.radius = 100, .fill = OColor::surface.opacity(0.6), .stroke = OColor::hairline}, this);
    capsule_->setMaximumWidth(static_cast<int>(capsuleMaxWidth));
    auto* row = new QHBoxLayout(capsule_);
    row->setContentsMargins(14, 7, 14, 7);
    row->setSpacing(8);
    row->addWidget(new OLiveDot(OColor::success, 7, capsule_));
    message_ = new OLabel(QString(), OFont::captionMono.font(), OColor::textSecondary, capsule_);
    message_->setObjectName(QStringLiteral("scanMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setMinimumWidth(40);
    row->addWidget(message_, 1);
    percent_ = new OLabel(QString(), OFont::captionEmphasis.font(), OColor::brand(), capsule_);
    percent_->setObjectName(QStringLiteral("scanPercent"));
    row->addWidget(percent_);
    column->addWidget(capsule_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Has to come last, since setState uses the orb and both labels.
    setState(0, QString(), std::nullopt);
}

// NaN and both infinities count as 0, so even positive infinity gives "0%" and not "100%".
// Otherwise 0.426 gives "43%" and 1.7 gives "100%".
QString ScanningIndicator::percentText(double fraction) {
    const double f = std::isfinite(fraction) ? fraction : 0;
    const long long n = f <= 0 ? 0 : std::lround(std::min(f, 1.0) * 100);
    return QString::fromStdString(formatInt(n)) + QStringLiteral("%");
}

void ScanningIndicator::setState(std::int64_t bytes, const QString& message, std::optional<double> progress) {
    orb_->setValue(QString::fromStdString(formattedBytes(bytes)));
    orb_->setProgress(progress);
    fullMessage_ = message.isEmpty() ? oLoc(QStringLiteral("正在扫描…")) : message;
    // One line, cut in the middle so both ends of a path stay readable.
    const double room = capsuleMaxWidth - 28 - 7 - 16 - (progress ? 44 : 0);
    message_->setText(QFontMetricsF(message_->font()).elidedText(fullMessage_, Qt::ElideMiddle, room));
    message_->setToolTip(fullMessage_);
    percent_->setVisible(progress.has_value());
    percent_->setText(progress ? percentText(*progress) : QString());
}

QString ScanningIndicator::messageText() const { return message_->text(); }
QString ScanningIndicator::percent() const {
    // isVisible() is false while a parent is hidden, so the text is tested as well.
    return percent_->isVisible() || !percent_->text().isEmpty() ? percent_->text() : QString();
}

} // namespace ovra
