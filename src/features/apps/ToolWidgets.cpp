/*
 * Builds the text labels and app icon view that the app pages place in their rows. Colours are
 * resolved while painting where this code draws, so a switch between light and dark shows at the
 * next repaint.
 */
#include "features/apps/ToolWidgets.h"

#include "design/controls/OIconTile.h"
#include "design/controls/OLabel.h"
#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/kit/AppIcons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ovra::tools {

namespace {

class ElidedLabel : public OLabel {
public:
    ElidedLabel(const QString& text, const QFont& font, ODynColor color) : OLabel(text, font, color), color_(color) {
        // Ignoring the width hint keeps a long name from widening its row; the layout decides,
        // down to 48.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumSize(48, QFontMetrics(font).height());
    }

protected:
    // Only the drawing is shortened: text() still returns the whole string.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        OText::line(p, QRectF(contentsRect()), text(), font(), color_.resolve(OAppearance::isDark(this)),
                    Qt::AlignLeft | Qt::AlignVCenter);
    }

private:
    ODynColor color_;
};

} // namespace

// Reads the bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

QLabel* label(const QString& text, const QFont& font, ODynColor color, int maxLines) {
    auto* l = new OLabel(text, font, color);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (maxLines > 0) {
        l->setWordWrap(true);
        // With a line spacing of 16 and three lines the limit is 16 * 3 + 2 = 50.
        l->setMaximumHeight(QFontMetrics(font).lineSpacing() * maxLines + 2);
    }
    return l;
}

QLabel* elidedLabel(const QString& text, const QFont& font, ODynColor color) { return new ElidedLabel(text, font, color); }

AppIconView::AppIconView(const std::filesystem::path& app, int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    // Read and decoded on a worker; the generic symbol stands in meanwhile.
    AppIcons::request(this, app, side * 2, [this](QImage image) {
        // A null image leaves icon_ empty, so paintEvent() keeps drawing the generic symbol.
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

} // namespace ovra::tools
