#include "features/apps/ToolWidgets.h"

#include "design/AppAppearance.h"
#include "design/OColor.h"
#include "design/OFont.h"
#include "design/OIconTile.h"
#include "design/OText.h"
#include "features/kit/FeatureLabel.h"
#include "features/kit/AppIcons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ovra::tools {

namespace {

class ElidedLabel : public FeatureLabel {
public:
    ElidedLabel(const QString& text, const QFont& font, ODynColor color) : FeatureLabel(text, font, color), color_(color) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumSize(48, QFontMetrics(font).height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        OText::line(p, QRectF(contentsRect()), text(), font(), color_.resolve(OAppearance::isDark(this)),
                    Qt::AlignLeft | Qt::AlignVCenter);
    }

private:
    ODynColor color_;
};

} // namespace

QString q(const std::string& s) { return QString::fromStdString(s); }

QLabel* label(const QString& text, const QFont& font, ODynColor color, int maxLines) {
    auto* l = new FeatureLabel(text, font, color);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (maxLines > 0) {
        l->setWordWrap(true);
        l->setMaximumHeight(QFontMetrics(font).lineSpacing() * maxLines + 2);
    }
    return l;
}

QLabel* elidedLabel(const QString& text, const QFont& font, ODynColor color) { return new ElidedLabel(text, font, color); }

AppIconView::AppIconView(const std::filesystem::path& app, int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    // Read and decoded on a worker; the generic symbol stands in meanwhile.
    AppIcons::request(this, app, side * 2, [this](QImage image) {
        if (image.isNull()) return;
        icon_ = QIcon(QPixmap::fromImage(image));
        update();
    });
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!icon_.isNull()) {
        icon_.paint(&p, rect());
        return;
    }
    OIconTile::paint(p, QRectF(rect()), "app.fill", oResolve(OColor::brandGradientColors(), OAppearance::isDark(this)), false);
}

SegmentedSwitch::SegmentedSwitch(QStringList segments, int selected, Options options, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), selected_(selected), width_(options.width) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(segments_.join(QLatin1Char('/')));
}

QSize SegmentedSwitch::sizeHint() const { return {width_, 28}; }

void SegmentedSwitch::setSelected(int index) {
    if (index == selected_ || index < 0 || index >= segments_.size()) return;
    selected_ = index;
    update();
    emit changed(index);
}

void SegmentedSwitch::mousePressEvent(QMouseEvent* event) {
    if (segments_.isEmpty()) return;
    const int index = static_cast<int>(event->position().x() * segments_.size() / std::max(1, width()));
    setSelected(std::clamp(index, 0, static_cast<int>(segments_.size()) - 1));
}

void SegmentedSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath track;
    track.addRoundedRect(all, 8, 8);
    p.fillPath(track, OColor::surfaceAlt.resolve(dark));
    const double w = all.width() / std::max<qsizetype>(1, segments_.size());
    for (int i = 0; i < segments_.size(); ++i) {
        const QRectF seg(all.left() + i * w, all.top(), w, all.height());
        const bool on = i == selected_;
        if (on) {
            QPainterPath knob;
            knob.addRoundedRect(seg.adjusted(2, 2, -2, -2), 6, 6);
            p.fillPath(knob, OColor::surface.resolve(dark));
            p.setPen(QPen(OColor::border.resolve(dark), 1));
            p.drawPath(knob);
        }
        QFont f = on ? OFont::captionEmphasis.font() : OFont::caption.font();
        OText::line(p, seg.adjusted(6, 0, -6, 0), segments_[i], f,
                    (on ? OColor::textPrimary : OColor::textSecondary).resolve(dark), Qt::AlignCenter);
    }
}

ToggleSwitch::ToggleSwitch(bool on, QWidget* parent) : QAbstractButton(parent), on_(on) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath track;
    track.addRoundedRect(r, r.height() / 2, r.height() / 2);
    if (on_) {
        p.fillPath(track, OColor::brandGradient(r, dark));
    } else {
        p.fillPath(track, OColor::surfaceAlt.resolve(dark));
        p.setPen(QPen(OColor::border.resolve(dark), 1));
        p.drawPath(track);
    }
    const double d = r.height() - 4;
    const QRectF knob(on_ ? r.right() - 2 - d : r.left() + 2, r.top() + 2, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(knob);
}

} // namespace ovra::tools
