/*
 * Provides the shared parts the settings cards are made of: text helpers, rows with an icon tile,
 * and hand-painted link, picker and style tile controls. A row is assembled first, then either
 * placed in a column or wrapped in a card, and both ways reserve room for the tile's shadow. The
 * factories return widgets without a parent, which belong to whatever layout or card they are
 * added to. The controls resolve their colours while painting, so they follow the current light or
 * dark appearance without storing any colours for it.
 */
#include "features/settings/SettingsWidgets.h"

#include "design/controls/OButton.h"
#include "design/controls/OCard.h"
#include "design/controls/OFocusRing.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OTransaction.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OContrast.h"
#include "design/tokens/OFont.h"
#include "features/kit/ShadowRoom.h"
#include "features/settings/SettingsStylePreview.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace ovra {

// L looks its key up with oLoc, while q only converts text that is already localised; a key passed
// to q would be shown as it is.
QString settingsText::L(const char* key) { return QString::fromStdString(oLoc(key)); }
QString settingsText::q(const std::string& s) { return QString::fromStdString(s); }

OButton* compactButton(const QString& text) { return new OButton(text, OSecondaryButtonStyle{.compact = true}); }

// Callers cast the layout of the result to QBoxLayout, so it must stay one. Margins are zero so
// that nested stacks line up and only `spacing` separates the items.
QWidget* stackWidget(Qt::Orientation orientation, int spacing) {
    auto* w = new QWidget;
    // Passing `w` to the constructor installs the layout on it, so no setLayout call is needed.
    auto* box = new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, w);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return w;
}

// `trailing` may be null; otherwise the row takes ownership of it through the layout. Each row
// uses the same object names for its labels, so look them up from a particular row, not from the
// whole page.
QWidget* rowContent(const std::string& symbol, const ODynColors& colors, const QString& title, const QString& subtitle,
                    QWidget* trailing) {
    auto* row = stackWidget(Qt::Horizontal, 12);
    auto* box = static_cast<QBoxLayout*>(row->layout());
    box->addWidget(new OIconTile(symbol, colors, {.size = 36, .flat = false}), 0, Qt::AlignVCenter);
    auto* text = stackWidget(Qt::Vertical, 2);
    auto* titleLabel = new OLabel(title, oHeadline().resolved(), OColor::textPrimary);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    auto* subtitleLabel = new OLabel(subtitle, OFont::caption.font(), OColor::textSecondary);
    subtitleLabel->setObjectName(QStringLiteral("rowSubtitle"));
    subtitleLabel->setWordWrap(true);
    text->layout()->addWidget(titleLabel);
    text->layout()->addWidget(subtitleLabel);
    // The stretch of 1 gives the text all the spare width, which pushes the trailing widget to the
    // right edge and leaves the subtitle room to wrap.
    box->addWidget(text, 1, Qt::AlignVCenter);
    if (trailing) box->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

// `column` must have a QBoxLayout, as a widget from stackWidget does, because the cast is
// unchecked.
void addRowContent(QWidget& column, QWidget* row) {
    addWithShadowRoom(*static_cast<QBoxLayout*>(column.layout()), row, kTileShadowRoom);
}

// For a card whose content is a row itself instead of a column filled by addRowContent. A card
// without content is left alone.
void roomForRowTile(OCard& card) {
    if (QWidget* content = card.content()) takeShadowRoomFromParent(*content, kTileShadowRoom);
}

QWidget* settingRow(const std::string& symbol, const ODynColors& colors, const QString& title, const QString& subtitle,
                    QWidget* trailing, const char* objectName) {
    auto* card = new OCard({.padding = 16, .elevated = true}, rowContent(symbol, colors, title, subtitle, trailing));
    card->setObjectName(QString::fromLatin1(objectName));
    roomForRowTile(*card);
    return card;
}

SettingsLinkButton::SettingsLinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Takes focus from the Tab key but not from a mouse click, so clicking a link draws no focus
    // ring.
    setFocusPolicy(Qt::TabFocus);
    setFont(OFont::caption.font());
}

QSize SettingsLinkButton::sizeHint() const {
    const QFontMetricsF m(font());
    // The casts cut off fractions; the added 4 and 2 make up for that and leave a little air
    // around the text.
    return {static_cast<int>(m.horizontalAdvance(text()) + 4), static_cast<int>(m.height() + 2)};
}

// Finds a brand-like colour that stays readable on the surface. It moves from the brand colour
// towards white (dark) or black (light) in steps of 5% until the contrast reaches 4.5. A brand
// colour that already reaches it is returned unchanged; if the third step is the first to pass,
// the result is a 15% mix.
QColor SettingsLinkButton::inkColor(bool enabled, bool dark) {
    if (!enabled) return OColor::textSecondary.resolve(dark);
    const QColor ground = OColor::surface.resolve(dark);
    const QColor accent = OColor::brand().resolve(dark);
    const QColor toward = dark ? QColor(Qt::white) : QColor(Qt::black);
    QColor ink = accent;
    for (int step = 1; step <= 20 && OContrast::ratio(ink, ground) < 4.5; ++step) {
        const double t = step / 20.0;
        // Each step mixes from the original accent, not from the previous ink, so the steps stay
        // even and the twentieth is exactly white or black.
        ink = QColor::fromRgbF(static_cast<float>(accent.redF() + (toward.redF() - accent.redF()) * t),
                               static_cast<float>(accent.greenF() + (toward.greenF() - accent.greenF()) * t),
                               static_cast<float>(accent.blueF() + (toward.blueF() - accent.blueF()) * t));
    }
    return ink;
}

void SettingsLinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor c = inkColor(isEnabled(), OAppearance::isDark(this));
    if (isEnabled() && isDown()) c.setAlphaF(0.7);
    p.setPen(c);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
    OFocusRing::paint(p, *this, QRectF(rect()), 4);
}

SettingsPicker::SettingsPicker(QWidget* parent) : OHoverable(parent) {
    setCursor(Qt::PointingHandCursor);
    setFont(OFont::body.font());
    // Unlike the link button, the picker also takes focus on a click.
    setFocusPolicy(Qt::StrongFocus);
    // Plain item rows, so the list takes the palette whatever the platform style.
    setItemDelegate(new QStyledItemDelegate(this));
}

// Measures each entry and the placeholder, so the width stays put whichever is shown. The extra 38
// fits what paintEvent takes away: for a widest text of 60.2 the hint is 61 + 38 = 99, the inset
// box is 98, and 98 - 36 = 62 remains for the text, so nothing is elided.
QSize SettingsPicker::sizeHint() const {
    const QFontMetricsF m(font());
    double widest = m.horizontalAdvance(placeholderText());
    for (int i = 0; i < count(); ++i) widest = std::max(widest, m.horizontalAdvance(itemText(i)));
    return {static_cast<int>(std::ceil(widest)) + 10 + 8 + 12 + 8, 26};
}

QPalette SettingsPicker::popupPalette(bool dark) {
    QPalette pal;
    const QColor surface = OColor::surface.resolve(dark);
    const QColor text = OColor::textPrimary.resolve(dark);
    // The groups are filled alike so the list looks the same whether or not its window is active.
    // Only the text of disabled entries differs.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Window, surface);
        pal.setColor(group, QPalette::Base, surface);
        pal.setColor(group, QPalette::AlternateBase, OColor::surfaceAlt.resolve(dark));
        pal.setColor(group, QPalette::Text, group == QPalette::Disabled ? OColor::textTertiary.resolve(dark) : text);
        pal.setColor(group, QPalette::WindowText, text);
        pal.setColor(group, QPalette::ButtonText, text);
        pal.setColor(group, QPalette::Button, OColor::surfaceAlt.resolve(dark));
        pal.setColor(group, QPalette::Highlight, OColor::brand().resolve(dark));
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
        pal.setColor(group, QPalette::Light, OColor::border.resolve(dark));
        pal.setColor(group, QPalette::Mid, OColor::border.resolve(dark));
        pal.setColor(group, QPalette::Dark, OColor::border.resolve(dark));
    }
    return pal;
}

void SettingsPicker::showPopup() {
    // Colours are set on each opening, before the base class shows the list, so the popup appears
    // in the current appearance even if that changed since last time.
    const QPalette pal = popupPalette(OAppearance::isDark(this));
    QAbstractItemView* list = view();
    list->setPalette(pal);
    list->setFont(font());
    const bool dark = OAppearance::isDark(this);
    // Style sheet rules override the palette where they apply, so both must use the same colours.
    // name() yields "#rrggbb", which means that any alpha in these colours is dropped.
    list->setStyleSheet(QStringLiteral("QListView { background: %1; color: %2; border: 1px solid %3; outline: 0; padding: 3px; }"
                                       "QListView::item { padding: 4px 8px; border-radius: 5px; }"
                                       "QListView::item:selected { background: %4; color: #ffffff; }")
                            .arg(OColor::surface.resolve(dark).name(), OColor::textPrimary.resolve(dark).name(),
                                 OColor::border.resolve(dark).name(), OColor::brand().resolve(dark).name()));
    // The list sits in a container of its own; that needs the palette and a filled background too,
    // or its edge would keep the platform's colours.
    if (QWidget* frame = list->parentWidget()) {
        frame->setPalette(pal);
        frame->setAutoFillBackground(true);
    }
    QComboBox::showPopup();
}

// Paints the whole control without calling the base class, so the platform's own frame and arrow
// do not appear.
void SettingsPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = OColor::surfaceAlt.resolve(dark);
    // Hover has to stand out from the fill in both appearances, so it brightens a dark one and
    // darkens a light one.
    if (hovered() && isEnabled()) fill = dark ? fill.lighter(118) : fill.darker(104);
    p.setBrush(fill);
    p.setPen(QPen(OColor::border.resolve(dark), 1));
    p.drawRoundedRect(box, 7, 7);
    // Set after the box is drawn, so a disabled picker fades only its text and chevron. The
    // opacity is put back to 1 before the focus ring.
    if (!isEnabled()) p.setOpacity(0.5);
    const bool chosen = currentIndex() >= 0;
    const QString shown = chosen ? currentText() : placeholderText();
    p.setFont(font());
    // Without a chosen entry it shows the kept value (a limit off the list), read like any other.
    p.setPen(OColor::textPrimary.resolve(dark));
    // The 26 on the right holds the chevron, 10 wide and 8 from the edge, plus a gap of 8 before
    // the text. sizeHint counts on these insets, so change them together.
    const QRectF textRect = box.adjusted(10, 0, -26, 0);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(font()).elidedText(shown, Qt::ElideRight, textRect.width()));
    OSymbol::draw(p, QRectF(box.right() - 8 - 10, box.center().y() - 5, 10, 10), "chevron.down",
                  OColor::textSecondary.resolve(dark));
    p.setOpacity(1);
    OFocusRing::paint(p, *this, QRectF(rect()), 7);
}

SettingsStyleTile::SettingsStyleTile(std::string style, std::string icon, ODynColor tint, QWidget* parent)
    : QAbstractButton(parent), style_(std::move(style)), icon_(std::move(icon)), tint_(tint) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reads the member style_, because the parameter `style` has already been moved from.
    setText(QString::fromStdString(oLoc(SettingsStylePreview::shortTitle(style_))));
    setAccessibleName(text());
    setToolTip(QString::fromStdString(oLoc(SettingsStylePreview::longTitle(style_))));
    ticker_ = new OTicker(this, selection_);
}

void SettingsStyleTile::setSelected(bool selected) {
    // Setting the same state again must not start another move.
    if (selected_ == selected) return;
    selected_ = selected;
    // Inside a transaction (a tile's choice runs in OMotion::snappy) the look springs over;
    // otherwise, and with reduce motion on, it changes at once.
    OTransaction::moveTo(selection_, selected ? 1.0 : 0.0);
    // Kicked only after the new target is set, so that the ticker has a change to follow.
    ticker_->kick();
}

// A spring can overshoot its target; the clamp keeps the blends in paintEvent within valid colour
// ranges.
double SettingsStyleTile::selectionAmount() const { return std::clamp(selection_.value(OFrameClock::now()), 0.0, 1.0); }

namespace {
// Blends alpha along with the colour, so the tile's translucent fills fade too: from 0.5 to 0.12,
// the halfway alpha is 0.31. `t` is expected to lie in 0 to 1.
QColor mixed(const QColor& a, const QColor& b, double t) {
    const auto lerp = [t](float x, float y) { return x + static_cast<float>(t) * (y - x); };
    QColor c;
    c.setRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()), lerp(a.alphaF(), b.alphaF()));
    return c;
}
} // namespace

void SettingsStyleTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    // One amount drives border, fill, ink and label, so they change in step during a selection.
    const double s = selectionAmount();
    const QColor brand = OColor::brand().resolve(dark);
    // The outline grows from 1 to 1.5 with selection. Insetting by half of the current width keeps
    // the stroke within the widget at each stage.
    const double line = 1 + 0.5 * s;
    const QRectF r = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    p.setBrush(mixed(OColor::surfaceAlt.opacity(0.5).resolve(dark), OColor::brand().opacity(0.12).resolve(dark), s));
    p.setPen(QPen(mixed(OColor::border.resolve(dark), brand, s), line));
    p.drawRoundedRect(r, 8, 8);
    const QColor fg = mixed(OColor::textSecondary.resolve(dark), tint_.resolve(dark), s);
    // The miniature's ink follows the animated amount, but `selected` switches at once. The
    // request only views style_ and icon_, which live as long as the tile.
    SettingsStylePreview::paint(p, QRectF(r.left() + 2, r.top() + 7, r.width() - 4, 15),
                                {.style = style_, .icon = icon_, .selected = selected_}, fg);
    // The weight changes in one jump, halfway through the move, while the colours blend.
    const QFont f = OFontToken{9, s >= 0.5 ? QFont::DemiBold : QFont::Normal}.font();
    p.setFont(f);
    p.setPen(mixed(OColor::textTertiary.resolve(dark), brand, s));
    // Starts 7 + 15 + 5 = 27 below the top of the outline, 5 under the miniature, and ends at 39.
    // Moving the miniature means adjusting this sum as well.
    const QRectF label(r.left() + 2, r.top() + 7 + 15 + 5, r.width() - 4, 12);
    p.drawText(label, Qt::AlignCenter, QFontMetricsF(f).elidedText(text(), Qt::ElideRight, label.width()));
    OFocusRing::paint(p, *this, QRectF(rect()), 8);
}

} // namespace ovra
