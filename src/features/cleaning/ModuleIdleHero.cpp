/*
 * Builds the idle screen once, in the constructor, from a Content that the widget keeps as a
 * member. The button and shortcut handlers look up their callbacks in that member when they fire.
 * paintEvent uses the same member for the colours, and the tile's laid-out geometry for the place
 * of the glow. Stretches of equal weight above and below the column keep the content vertically
 * centred.
 */
#include "features/cleaning/ModuleIdleHero.h"

#include "design/controls/OButton.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OLabel.h"
#include "design/controls/OSurface.h"
#include "design/locale/Localization.h"
#include "design/paint/OPaint.h"
#include "design/paint/OShadow.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/cleaning/CleaningSymbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

namespace ovra {

namespace {

// One fact: a tinted symbol and a caption in a capsule.
class FactChip : public OSurface {
public:
    FactChip(ModuleIdleHero::Fact fact, QWidget* parent)
        : OSurface({.radius = 100, .fill = OColor::surface.opacity(0.6), .stroke = OColor::hairline}, parent),
          fact_(std::move(fact)) {
        setObjectName(QStringLiteral("factChip"));
        auto* row = new QHBoxLayout(this);
        // The symbol is painted, not laid out, so the left margin has to leave space for it: it
        // covers 12 to 22, and the text starts at 27, which leaves a gap of 5. Change this
        // together with the rectangle in paintEvent.
        row->setContentsMargins(12 + 15, 6, 12, 6);
        row->setSpacing(0);
        auto* text = new OLabel(fact_.text, OFont::caption.font(), OColor::textSecondary, this);
        row->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        OSurface::paintEvent(event);
        // Drawn after the base class has painted the capsule, which would otherwise cover it. The
        // y centres the symbol: a chip 26 high puts it at 8.
        drawSymbol(QRectF(12, (height() - 10) / 2.0, 10, 10), drawableSymbol(fact_.icon), fact_.tint);
    }

private:
    ModuleIdleHero::Fact fact_;
};

} // namespace

ModuleIdleHero::ModuleIdleHero(Content content, QWidget* parent) : QWidget(parent), content_(std::move(content)) {
    setObjectName(QStringLiteral("moduleIdle"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    column->addStretch(1);
    auto* tile = new OIconTile(drawableSymbol(content_.icon), content_.colors, {.size = 88, .flat = false}, this);
    // Kept so that paintEvent can follow the tile wherever the layout puts it; the widget owns it
    // as its parent.
    tile_ = tile;
    column->addWidget(tile, 0, Qt::AlignHCenter);
    auto* title = new OLabel(oLoc(content_.title), OFont::largeTitle.font(), OColor::textPrimary, this);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    if (!content_.subtitle.isEmpty()) {
        auto* subtitle = new OLabel(oLoc(content_.subtitle), OFont::body.font(), OColor::textSecondary, this);
        subtitle->setAlignment(Qt::AlignCenter);
        subtitle->setWordWrap(true);
        subtitle->setMaximumWidth(460);
        subtitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Centred between stretches rather than by an alignment flag: an aligned label gets
        // its one-line width and too little height once its text wraps.
        auto* centred = new QHBoxLayout;
        centred->setContentsMargins(0, 0, 0, 0);
        centred->addStretch(1);
        // The label takes 100 of 102 parts of the width until it reaches its maximum of 460;
        // beyond that the two stretches share the rest equally.
        centred->addWidget(subtitle, 100);
        centred->addStretch(1);
        column->addLayout(centred);
    }
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    auto* start = new OButton(content_.buttonTitle, OPrimaryButtonStyle{.large = true}, this);
    start->setObjectName(QStringLiteral("startScan"));
    connect(start, &OButton::clicked, this, [this] {
        // The action may be unset, and calling an empty std::function throws, so the click then
        // does nothing.
        if (content_.action) content_.action();
    });
    buttons->addWidget(start);
    // Needs both a title and a callback. The handler below can therefore call secondaryAction
    // without a check of its own.
    if (content_.secondaryTitle && content_.secondaryAction) {
        auto* second = new OButton(*content_.secondaryTitle, OSecondaryButtonStyle{}, this);
        second->setObjectName(QStringLiteral("secondaryAction"));
        connect(second, &OButton::clicked, this, [this] { content_.secondaryAction(); });
        buttons->addWidget(second);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    // A QShortcut works across the active window by default, so Return starts the scan without the
    // button having focus.
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (content_.action) content_.action();
    });
    // With no facts, both the row and the spacing above it are left out.
    if (!content_.facts.empty()) {
        column->addSpacing(12);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        chips->addStretch(1);
        for (const auto& fact : content_.facts) chips->addWidget(new FactChip(fact, this));
        chips->addStretch(1);
        column->addLayout(chips);
    }
    column->addStretch(1);
}

// The tile's glow, in the first of its colours (the accent when it has none), drawn behind it.
void ModuleIdleHero::paintEvent(QPaintEvent*) {
    if (!tile_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const QColor glow = content_.colors.isEmpty() ? OColor::brand().resolve(dark) : content_.colors.first().resolve(dark);
    // The geometry is already in this widget's coordinates, so it needs no mapping. The shape lies
    // 4 inside each edge, 80 wide for a tile of 88, and its corner radius is worked out from that
    // smaller width.
    const QRectF r = QRectF(tile_->geometry()).adjusted(4, 4, -4, -4);
    QPainterPath shape;
    shape.addRoundedRect(r, OIconTile::cornerRadius(r.width()), OIconTile::cornerRadius(r.width()));
    OPaint::drawShadow(p, shape, oGlow(glow, 30, 0.28));
}

} // namespace ovra
