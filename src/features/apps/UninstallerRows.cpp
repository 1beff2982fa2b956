/*
 * Builds the widgets of the uninstaller page: a clickable app row that paints itself, and a row
 * for one related file laid out from child controls. AppRow keeps its own copy of the app, the
 * icon and the picked flag; its paint step calls the free text and icon helpers, so each repaint
 * derives the shown text from that copy. TargetRow copies its item for the context menu, while the
 * check state lives in its checkbox alone. Neither row decides what is picked: the owner hears of
 * clicks and pushes the new state back through the setters.
 */
#include "features/apps/UninstallerRows.h"

#include "design/controls/OBadge.h"
#include "design/controls/OCheckbox.h"
#include "design/controls/OFocusRing.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OLabel.h"
#include "design/controls/OThumbnail.h"
#include "design/locale/Localization.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "features/kit/ItemPreview.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ovra {

namespace fs = std::filesystem;

namespace {

// A path shown whole when it fits, else shortened in the middle; the tooltip keeps all of it.
class PathLabel : public OLabel {
public:
    // The base is initialised before full_, so OLabel still gets the whole text before the move.
    // The Ignored width policy keeps a long path from widening the row, and with it the elided
    // text set on each resize cannot feed back into the layout's width.
    PathLabel(QString full, QWidget* parent)
        : OLabel(full, OFont::caption.font(), OColor::textSecondary, parent), full_(std::move(full)) {
        setTextFormat(Qt::PlainText);
        setToolTip(full_);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(40);
    }
    QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // Elides from full_ and not from the text now shown, so the cut-out middle comes back when
        // the label grows wider.
        setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, width()));
        OLabel::resizeEvent(event);
    }

private:
    QString full_;
};

} // namespace

// Works on the path alone and does not check that the entry exists. An app at
// "/x/flatpak/app/org.demo.App" with bundle ID "org.demo.App" has the parent folder "app", so the
// result is "/x/flatpak/exports/share/applications/org.demo.App.desktop". An app that is neither a
// desktop entry nor directly in an "app" folder gives an empty path.
fs::path installedAppEntry(const InstalledApp& app) {
    if (app.url.extension() == ".desktop") return app.url;
    // A Flatpak installed for the user exports its entry beside its "app" folder.
    if (app.url.parent_path().filename() == "app")
        return app.url.parent_path().parent_path() / "exports/share/applications" / (app.bundleID + ".desktop");
    return {};
}

// Asks the icon for twice the size of `rect`, 56 by 56 for a 28 wide square, and scales it down
// while drawing so it stays sharp on dense screens. A non-null icon can still yield an empty
// pixmap, for instance when a theme lacks it, so both are tested before falling back to the tile.
void paintAppIcon(QPainter& p, const QRectF& rect, const QIcon& icon) {
    if (!icon.isNull()) {
        const QPixmap pm = icon.pixmap(rect.size().toSize() * 2);
        if (!pm.isNull()) {
            p.drawPixmap(rect, pm, pm.rect());
            return;
        }
    }
    OIconTile::paint(p, rect, "app.fill", oResolve(OColor::brandGradientColors(), OAppearance::isDark()), false);
}

// Zero and negative sizes both count as not measured yet, so an app that really takes 0 bytes also
// shows the waiting text.
QString appSizeText(std::int64_t size) {
    return size > 0 ? QString::fromStdString(formattedBytes(size)) : oLoc(QStringLiteral("计算中…"));
}

QString appOriginText(InstalledApp::Origin origin) {
    switch (origin) {
    case InstalledApp::Origin::systemPackage: return oLoc(QStringLiteral("系统软件包"));
    case InstalledApp::Origin::systemFlatpak: return oLoc(QStringLiteral("系统 Flatpak"));
    // An origin without a case of its own reads as a user app.
    default: return oLoc(QStringLiteral("用户应用"));
    }
}

QString appRowDetailText(const InstalledApp& app) {
    return appSizeText(app.size) + QStringLiteral(" · ") + appOriginText(app.origin);
}

// The accessible description stays empty while the size is unknown, so a screen reader is not told
// a false amount. It is set here once, like the copied app; only the icon and the picked flag have
// setters.
AppRow::AppRow(InstalledApp app, QIcon icon, bool selected, QWidget* parent)
    : OHoverable(parent), app_(std::move(app)), icon_(std::move(icon)), selected_(selected) {
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the row, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint the row when the pointer enters or leaves, which the hover tint in
    // paintEvent needs.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QString::fromStdString(app_.name));
    setAccessibleDescription(app_.size > 0 ? QString::fromStdString(formattedBytes(app_.size)) : QString());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AppRow::setSelectedRow(bool selected) {
    // Setting the state a row already has costs no repaint, so the owner can call this on every
    // row after a change of pick.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void AppRow::setIcon(QIcon icon) {
    icon_ = std::move(icon);
    update();
}

// The height is 28 + 12 + 4 = 44, and the Fixed vertical policy holds the row to it. paintEvent
// takes 1 px off the top and bottom, which leaves a 42 px background with 7 px above and below the
// icon. The width of 200 is only a hint, since the row expands.
QSize AppRow::sizeHint() const { return {200, static_cast<int>(iconSide) + 12 + 4}; }

void AppRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    // The 1 px taken off each end leaves a 2 px gap between the backgrounds of rows stacked
    // without spacing.
    const QRectF r = QRectF(rect()).adjusted(0, 1, 0, -1);
    QPainterPath bg;
    bg.addRoundedRect(r, 12, 12);
    // The picked state wins over hover, so a picked row keeps its gradient under the pointer.
    if (selected_)
        p.fillPath(bg, OColor::brandGradient(r, dark));
    else if (hovered())
        p.fillPath(bg, OColor::surfaceHover.resolve(dark));

    const QRectF iconRect(r.left() + 8, r.center().y() - iconSide / 2, iconSide, iconSide);
    paintAppIcon(p, iconRect, icon_);

    const double textLeft = iconRect.right() + 8;
    // In a row 200 wide the icon spans 8 to 36, the text starts at 44 and ends 8 short of the
    // edge, which leaves 148 for both lines.
    const double textWidth = r.right() - 8 - textLeft;
    const QFont nameFont = OFont::bodyEmphasis.font();
    const QFont sizeFont = OFont::caption.font();
    const QFontMetricsF nm(nameFont), sm(sizeFont);
    // Both lines are centred as one block with 1 px between them. With line heights of 17 and 14
    // the block is 32; the centre of a 44 px row is 22, so the name starts at 6.
    const double block = nm.height() + 1 + sm.height();
    const double top = r.center().y() - block / 2;
    p.setFont(nameFont);
    p.setPen(selected_ ? QColor(Qt::white) : OColor::textPrimary.resolve(dark));
    p.drawText(QRectF(textLeft, top, textWidth, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nm.elidedText(QString::fromStdString(app_.name), Qt::ElideRight, textWidth));
    p.setFont(sizeFont);
    QColor sub = selected_ ? QColor(255, 255, 255, static_cast<int>(255 * 0.85)) : OColor::textSecondary.resolve(dark);
    p.setPen(sub);
    p.drawText(QRectF(textLeft, top + nm.height() + 1, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sm.elidedText(appRowDetailText(app_), Qt::ElideRight, textWidth));
    // Drawn last so that the background does not cover it.
    OFocusRing::paint(p, *this, r, 12);
}

// An empty text means no badge at all; the constructor tests for it before it creates one.
QString TargetRow::badgeText(SafetyLevel level) {
    switch (level) {
    case SafetyLevel::caution: return oLoc(QStringLiteral("谨慎"));
    case SafetyLevel::risky: return oLoc(QStringLiteral("高风险"));
    default: return {};
    }
}

// Lays out check, thumbnail, two text lines, optional badge and size from left to right.
// `onToggle` moves into the checkbox and the row keeps no copy. item_.isSelected stays as it was
// at construction, so read the current state from the checkbox.
TargetRow::TargetRow(const CleanableItem& item, std::function<void()> onToggle, QWidget* parent) : QWidget(parent), item_(item) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(10);
    check_ = new OCheckbox(item.isSelected, OColor::brandGradientColors(), std::move(onToggle), this);
    check_->setAccessibleName(QString::fromStdString(item.displayName));
    row->addWidget(check_);
    QString location = QString::fromStdString(item.url.string());
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder gets no slash. The error code
    // overload keeps a missing or unreadable path from throwing; it then counts as no folder. The
    // slash goes only into the thumbnail's text, and item_.url stays as given.
    if (fs::is_directory(fs::symlink_status(item.url, ec))) location += QLatin1Char('/'); // drawn as a folder
    auto* thumb = new OThumbnail(location, {.side = 30, .corner = 7}, this);
    row->addWidget(thumb);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new OLabel(QString::fromStdString(item.displayName), OFont::bodyEmphasis.font(), OColor::textPrimary, this);
    // File names are not markup: without this a name holding tags could be shown as rich text.
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("targetName"));
    // As in PathLabel, a long name must not push the badge and the size out of the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setMinimumWidth(40);
    auto* detail = new PathLabel(QString::fromStdString(item.detail), this);
    detail->setObjectName(QStringLiteral("targetDetail"));
    texts->addWidget(name);
    texts->addWidget(detail);
    // The stretch of 1 gives the text column the spare width, so the badge and size sit at the
    // right edge.
    row->addLayout(texts, 1);

    if (const QString badge = badgeText(item.safety); !badge.isEmpty()) {
        auto* b = new OBadge(badge, item.safety == SafetyLevel::risky ? OColor::danger : OColor::warning, this);
        b->setObjectName(QStringLiteral("safetyBadge"));
        row->addWidget(b);
    }
    auto* size = new OLabel(QString::fromStdString(formattedBytes(item.size)), OFont::mono.font(), OColor::textPrimary, this);
    size->setObjectName(QStringLiteral("targetSize"));
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A common least width with right alignment lines the sizes up in a column from row to row.
    size->setMinimumWidth(64);
    row->addWidget(size);
}

void TargetRow::setChecked(bool on) { check_->setOn(on); }

// exec runs until the menu closes, so the menu on the stack outlives the choice. Each action
// carries its own copy of the path and does not read item_.
void TargetRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const auto path = item_.url;
    menu.addAction(oLoc(QStringLiteral("快速查看")), this, [this, path] { ItemPreview::show(path, this); });
    menu.addAction(oLoc(QStringLiteral("在文件管理器中显示")), this, [path] { revealItem(path); });
    menu.exec(event->globalPos());
}

} // namespace ovra
