/*
 * Builds the access banner as a card with an icon, two texts, an action button and a close button
 * drawn here. Both buttons only call the app model, and the banner never hides itself: closing it
 * sets the model's dismissed flag, and removal is left to whoever shows the banner.
 */
#include "features/shell/PermissionBanner.h"

#include "design/controls/OButton.h"
#include "design/controls/OFocusRing.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OLabel.h"
#include "design/controls/OSurface.h"
#include "design/locale/Localization.h"
#include "design/motion/OTransaction.h"
#include "design/paint/OShadow.h"
#include "design/paint/OShadowEffect.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/model/AppModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ovra {

namespace {

// A round button without text that paints itself: a disc while the pointer is over it, the cross,
// and the focus ring last so that it lies on top. The disc depends on underMouse(), so entering
// and leaving both ask for a repaint.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
        // The keyboard reaches it with Tab; a click leaves no focus ring behind.
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        // With no text on the button, this name is what a screen reader can announce.
        setAccessibleName(oLoc(QStringLiteral("关闭")));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool dark = OAppearance::isDark(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(OColor::surfaceAlt.resolve(dark));
            p.drawEllipse(QRectF(rect()));
        }
        // Centred in the 24 pixel button: 6.5 + 11 + 6.5 = 24.
        OSymbol::draw(p, QRectF(6.5, 6.5, 11, 11), "xmark", OColor::textTertiary.resolve(dark));
        OFocusRing::paint(p, *this, QRectF(rect()), -1);
    }
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }
};

} // namespace

PermissionBanner::PermissionBanner(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* outer = new QVBoxLayout(this);
    // Room below the card for its shadow, which the banner's edge would otherwise cut off.
    outer->setContentsMargins(24, 12, 24, 10);
    card_ = new OSurface({.radius = 18, .fill = OColor::surface, .stroke = OColor::info.opacity(0.3)}, this);
    auto* shadow = new OShadowEffect(card_);
    shadow->setShadow(OShadow::soft());
    // The card takes ownership of the effect, as Qt does for any widget's graphics effect.
    card_->setGraphicsEffect(shadow);
    outer->addWidget(card_);

    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new OIconTile("lock.shield.fill", {OColor::info, OColor::auroraBlue}, {.size = 32, .flat = false}, card_));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new OLabel(oLoc(QStringLiteral("检查文件夹访问权限以扫描全部垃圾")), OFont::bodyEmphasis.font(),
                                OColor::textPrimary, card_));
    auto* hint = new OLabel(oLoc(QStringLiteral("Linux 没有单独的磁盘访问授权；确认主目录中的文件夹可以读取即可。")),
                            OFont::caption.font(), OColor::textSecondary, card_);
    hint->setWordWrap(true); // longer in some languages than the banner is wide
    texts->addWidget(hint);
    // The texts take all the spare width, which keeps both buttons at the right edge and gives the
    // hint room before it wraps.
    row->addLayout(texts, 1);
    open_ = new OButton(oLoc(QStringLiteral("检查")), OPrimaryButtonStyle{true, false, true}, card_);
    connect(open_, &QAbstractButton::clicked, this, [this] { model_.openFullDiskAccessSettings(); });
    row->addWidget(open_);
    close_ = new CloseButton(card_);
    // The flag is set inside the transaction, so code that reacts to the change at once can read
    // the spring from OTransaction and move along it. Set outside, the change would carry no
    // animation from here.
    connect(close_, &QAbstractButton::clicked, this,
            [this] { OTransaction::withAnimation(dismissSpring, [this] { model_.setPermissionBannerDismissed(true); }); });
    row->addWidget(close_);
}

// The banner draws nothing of its own: the card paints itself, and the parent's background shows
// through the margins around it.
void PermissionBanner::paintEvent(QPaintEvent*) {}

} // namespace ovra
