/*
 * Lays out the first-run welcome and plays its entrance. The constructor builds everything into
 * one content widget, then the first show starts a spring from 0 to 1. The ticker and each resize
 * call place(), which reads that spring and turns its value into the content's offset and opacity
 * and the brand mark's scale. The background is painted by the overlay itself and takes no part in
 * the movement. The buttons only call the app model; the root view removes the overlay when the
 * model says that onboarding is over.
 */
#include "features/shell/OnboardingView.h"

#include "design/controls/AppBackground.h"
#include "design/controls/OButton.h"
#include "design/controls/OCard.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/motion/OFrameClock.h"
#include "design/paint/OShadow.h"
#include "design/paint/OShadowEffect.h"
#include "design/symbols/OBrandMark.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/model/AppModel.h"
#include "features/shell/BrandGlow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {

// The feature list and the access card share the column's full width, so their left edges
// line up whatever their texts' widths (the window is always wider than the column).
QWidget* columnWide(QWidget* w) {
    w->setFixedWidth(OnboardingView::columnWidth);
    return w;
}

} // namespace

QWidget* OnboardingView::feature(const std::string& symbol, const ODynColors& colors, const QString& title, const QString& text,
                                 QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new OIconTile(symbol, colors, {.size = 40, .flat = false}, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const auto headline = oHeadline();
    texts->addWidget(new OLabel(headline.apply(title), headline.resolved(), OColor::textPrimary, row));
    texts->addWidget(new OLabel(text, OFont::caption.font(), OColor::textSecondary, row));
    h->addLayout(texts);
    // The stretch takes the spare width, so the tile and texts stay at the left of a row wider
    // than they are.
    h->addStretch(1);
    return row;
}

// The spring rests at 0 until the first show. The order of building matters at two points: the
// text height of the access card needs the finished button, and place() at the end needs the
// content, the fade and the mark's glow.
OnboardingView::OnboardingView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model), appear_(0, entranceSpring) {
    content_ = new QWidget(this);
    fade_ = new QGraphicsOpacityEffect(content_);
    fade_->setOpacity(0);
    content_->setGraphicsEffect(fade_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(48, 48, 48, 48);
    column->setSpacing(24);
    // This stretch and the one after the start button share the spare height, which centres the
    // column vertically.
    column->addStretch(1);

    auto* mark = new OBrandMark(76, content_);
    // The glow's effect is kept because place() scales the mark through its transform.
    markGlow_ = (new BrandGlow(mark, {.radius = 36, .opacity = 0.28}))->effect();
    column->addWidget(mark, 0, Qt::AlignHCenter);

    auto* greeting = new QVBoxLayout;
    greeting->setSpacing(8);
    const auto large = oLargeTitle();
    greeting->addWidget(
        new OLabel(large.apply(oLoc(QStringLiteral("欢迎使用 Ovra"))), large.resolved(), OColor::textPrimary, content_), 0,
        Qt::AlignHCenter);
    greeting->addWidget(new OLabel(oLoc(QStringLiteral("让你的电脑重新变快、变干净、腾出空间")), OFont::body.font(),
                                   OColor::textSecondary, content_),
                        0, Qt::AlignHCenter);
    column->addLayout(greeting);

    auto* features = columnWide(new QWidget(content_));
    features_ = features;
    auto* list = new QVBoxLayout(features);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    // Fixed ring tokens, not the theme's: the rows look the same in every theme.
    list->addWidget(feature("sparkles", {OColor::ringPeri, OColor::ringLav}, oLoc(QStringLiteral("智能清理")),
                            oLoc(QStringLiteral("一键扫描系统垃圾、缓存与应用残留")), features));
    list->addWidget(feature("circle.hexagongrid.fill", {OColor::ringLav, OColor::ringRose}, oLoc(QStringLiteral("空间地图")),
                            oLoc(QStringLiteral("可视化磁盘占用，快速定位大文件")), features));
    list->addWidget(feature("checkmark.shield.fill", {OColor::ringPeri, OColor::ringMint}, oLoc(QStringLiteral("绝对安全")),
                            oLoc(QStringLiteral("全部移入废纸篓，随时一键撤销")), features));
    column->addWidget(features, 0, Qt::AlignHCenter);

    // Made without a parent, since the card that receives it is created only after the row is
    // complete.
    auto* cardContent = new QWidget;
    // The card's full width, so its button keeps to the right edge however short the texts are.
    cardContent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* cardRow = new QHBoxLayout(cardContent);
    cardRow->setContentsMargins(0, 0, 0, 0);
    cardRow->setSpacing(12);
    cardRow->addWidget(new OIconTile("externaldrive.fill.badge.checkmark", {OColor::brand(), OColor::brandEnd},
                                     {.size = 36, .flat = false}, cardContent));
    auto* cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    cardTexts->addWidget(
        new OLabel(oLoc(QStringLiteral("检查文件夹访问权限")), OFont::bodyEmphasis.font(), OColor::textPrimary, cardContent));
    auto* why = new OLabel(oLoc(QStringLiteral("扫描全部垃圾需要能读取主目录中的文件夹。")), OFont::caption.font(),
                           OColor::textSecondary, cardContent);
    // Longer in some languages than the card is wide: it wraps beside the button rather than being cut.
    why->setWordWrap(true);
    cardTexts->addWidget(why);
    cardRow->addLayout(cardTexts, 1);
    access_ = new OButton(oLoc(QStringLiteral("去开启")), OSecondaryButtonStyle{true}, cardContent);
    connect(access_, &QAbstractButton::clicked, this, [this] { model_.openFullDiskAccessSettings(); });
    cardRow->addWidget(access_);
    // The column's height is laid out from size hints: reserve the lines the wrapped text takes
    // at the width the card leaves it.
    const int textWidth = columnWidth - 2 * 16 - 36 - 2 * cardRow->spacing() - access_->sizeHint().width();
    // The width left is the column less the card's padding, the tile, two gaps and the button: 460
    // - 32 - 36 - 24 = 368, so a button 90 wide leaves 278 for the text. The 16 and 36 repeat the
    // card's padding and the tile's size and must change with them. The lower bound of 1 keeps the
    // width positive beside a very wide button.
    why->setMinimumHeight(why->heightForWidth(std::max(textWidth, 1)));
    accessCard_ = columnWide(new OCard({.padding = 16, .elevated = true}, cardContent, content_));
    column->addWidget(accessCard_, 0, Qt::AlignHCenter);
    // Offered only while the folders cannot be read.
    accessCard_->setVisible(!model_.hasFullDiskAccess());
    // The card is the connection's context, so the connection ends with it. The lambda asks the
    // model again, which lets the card return if access is lost while the welcome is open.
    connect(&model_, &AppModel::hasFullDiskAccessChanged, accessCard_,
            [this] { accessCard_->setVisible(!model_.hasFullDiskAccess()); });

    start_ = new OButton(oLoc(QStringLiteral("开始使用")), OPrimaryButtonStyle{true, true, false}, content_);
    connect(start_, &QAbstractButton::clicked, this, [this] { model_.completeOnboarding(); });
    column->addSpacing(8);
    column->addWidget(start_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Each tick places the content, then reports whether the spring is still moving.
    ticker_ = new OTicker(this, [this] {
        place();
        return appear_.animating(OFrameClock::now());
    });
    // Puts the content in its starting state before any show: 24 pixels low, fully transparent and
    // the mark at 0.6 of its size.
    place();
}

void OnboardingView::focusFirst() {
    // isVisibleTo() tells whether the card would show along with the overlay, so the choice is
    // also right while the overlay itself is still hidden.
    QAbstractButton* first = accessCard_->isVisibleTo(this) ? access_ : start_;
    first->setFocus(Qt::OtherFocusReason);
}

double OnboardingView::entrance() const { return appear_.value(OFrameClock::now()); }

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first appearance of each overlay animates.
    if (!appeared_) {
        // Set before the spring starts and never cleared, so hiding and showing this overlay again
        // does not replay the entrance.
        appeared_ = true;
        appear_.animateTo(1, OFrameClock::now());
    }
    place();
    ticker_->kick();
}

void OnboardingView::keyPressEvent(QKeyEvent* event) {
    // Return and Enter press the focused button, as Space does; no key goes on to the columns.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget()); button && isAncestorOf(button)) {
            // A disabled button is not clicked, but the key is still consumed below.
            if (button->isEnabled()) button->click();
        }
    // An accepted key event is not passed on to the parent widget. Tab still moves the focus,
    // because Qt handles it before this method is reached.
    event->accept();
}

void OnboardingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Maps the entrance value v to the look. At v = 0.5 the content is 12 pixels low, half opaque, and
// the mark is at 0.6 + 0.4 * 0.5 = 0.8. The spring may overshoot: at v = 1.05 the content sits one
// pixel too high and the mark is at 1.02, while the opacity is clamped because it cannot exceed 1.
// From v = 1 on the fade effect is switched off, so the settled content is drawn directly instead
// of through an offscreen image.
void OnboardingView::place() {
    const double v = entrance();
    content_->setGeometry(rect().translated(0, static_cast<int>(std::lround(entranceRise * (1 - v)))));
    fade_->setOpacity(std::clamp(v, 0.0, 1.0));
    fade_->setEnabled(v < 1);
    markGlow_->setTransform(entranceMarkScale + (1 - entranceMarkScale) * v, {});
}

void OnboardingView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Drawn outside the content widget, so neither the fade nor the rise touches it.
    background_.paint(p, size(), devicePixelRatioF(), OAppearance::isDark(this), event->region());
}

} // namespace ovra
