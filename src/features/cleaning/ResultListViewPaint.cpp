// The painting of the result list: cards, headers, rows, gallery tiles and their thumbnails.
#include "common/Paths.h"
#include "common/TildePath.h"
#include "design/controls/OCard.h"
#include "design/controls/OFocusRing.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OThumbnail.h"
#include "design/controls/ThumbnailCache.h"
#include "design/locale/Localization.h"
#include "design/paint/OPaint.h"
#include "design/paint/OText.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "design/tokens/OSpacing.h"
#include "domain/ByteCount.h"
#include "features/cleaning/CleaningSymbols.h"
#include "features/cleaning/ResultGroupRules.h"
#include "features/cleaning/ResultListParts.h"
#include "features/cleaning/ResultListView.h"
#include "features/model/ModuleSessionViewModel.h"
#include "infrastructure/BackgroundCall.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace ovra {

using namespace ResultListParts;

namespace {

// The strength built into the lift shadow's colour. paintEvent divides a card's current shadow
// opacity by it to get the painter opacity, so the two multiply back to the wanted value: 0.07 /
// 0.14 gives 0.5, and 0.5 of a 0.14 shadow is 0.07.
constexpr double kLiftShadowOpacity = 0.14;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Draws the three states of a group's check: a filled box with a checkmark for all, the same box
// with a minus for a part, and an outlined box for none. Rows pass just all or none.
void paintCheckbox(QPainter& p, const QRectF& r, ModuleSessionViewModel::GroupCheck state, bool dark) {
    using Check = ModuleSessionViewModel::GroupCheck;
    // The inset is half of the 1.5 wide outline, so the stroke's outer edge falls on r and the
    // filled and outlined boxes stay inside the same rectangle.
    const QRectF box = r.adjusted(0.75, 0.75, -0.75, -0.75);
    const auto path = OPaint::continuousRect(box, 5.5);
    if (state != Check::none) {
        p.fillPath(path, OPaint::linearTopLeadingToBottomTrailing(box, oResolve(OColor::brandGradientColors(), dark)));
        OSymbol::draw(p, box.adjusted(3.5, 3.5, -3.5, -3.5), state == Check::all ? "checkmark" : "minus", Qt::white);
    } else {
        p.fillPath(path, OColor::surface.resolve(dark));
        p.strokePath(path, QPen(OColor::textTertiary.opacity(0.55).resolve(dark), 1.5));
    }
}

} // namespace

// ---- Painting ----

void ResultListView::paintEvent(QPaintEvent*) {
    // Painting takes two passes over what is in view: first the card surfaces with their shadows,
    // then the entries on top. Both passes put the painter through place(), so a card and its
    // contents get the same shift and opacity in one frame.
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const double top = verticalScrollBar()->value();
    const double bottom = top + viewport()->height();
    // From here on the painter works in the layout's coordinates, where y runs over the whole
    // scrolled content. The rectangles in layout_ can be used as they are, and top and bottom are
    // the visible span in that same space.
    p.translate(0, -top);
    // A card and everything in it move together: its entrance and its hover lift.
    const auto place = [&](std::size_t card) {
        // This changes the painter's opacity and origin, so each call sits between save() and
        // restore(). setOpacity replaces the earlier value; later fades must therefore multiply
        // p.opacity() rather than set their own, or the entrance fade is lost. A false result
        // means the card is still fully transparent and nothing needs drawing.
        const auto entrance = cardEntrance(card);
        p.setOpacity(entrance.opacity);
        p.translate(0, entrance.offset - cardLift(card));
        return entrance.opacity > 0;
    };
    // Both ranges are half open: c0 is the first index painted and c1 is one past the last, so
    // equal ends paint nothing.
    const auto [c0, c1] = layout_.cardsIn(top, bottom);
    for (std::size_t i = c0; i < c1; ++i) {
        p.save();
        if (place(i)) {
            // The lift's shadow: a fixed blur faded in, so its mask is blurred once per card shape.
            if (const auto shadow = cardShadow(i); shadow.opacity > 0) {
                p.save();
                // Multiplying by the current opacity keeps the shadow in step with the card's
                // entrance. With the card at 0.5 and the shadow at its full 0.14, the painter
                // opacity is 0.5 and the shadow shows at 0.07.
                p.setOpacity(p.opacity() * shadow.opacity / kLiftShadowOpacity);
                OPaint::drawShadow(
                    p, OPaint::continuousRect(layout_.cards[i], ORadius::card),
                    OShadowLayer{OPaint::withAlpha(Qt::black, kLiftShadowOpacity), shadow.radius, QPointF(0, shadow.offset)});
                p.restore();
            }
            OCard::paintSurface(p, layout_.cards[i], dark);
        }
        p.restore();
    }
    // A separate pass, so that no card's surface or shadow is laid over entries already drawn.
    const auto [e0, e1] = layout_.entriesIn(top, bottom);
    for (std::size_t i = e0; i < e1; ++i) {
        const auto& e = layout_.entries[i];
        // The layout can name a group that the session or views_ does not hold. Skipping it here
        // is what allows paintHeader to index groups() by e.group without a check of its own.
        if (e.group >= session_->groups().size() || e.group >= views_.size()) continue;
        p.save();
        if (place(e.group)) {
            // An opening card shows its new rows as far as it has grown, fading them in.
            if (const double open = showAllReveal(e.group); open < 1) {
                // The clip is set after place() has moved the painter, so it travels with the
                // card. Entries laid out beyond the card's present height stay hidden until it has
                // grown over them.
                p.setClipRect(layout_.cards[e.group]);
                // Entries that end at or before the cap keep their opacity, since the closed card
                // shows them too. One that reaches past it fades in as a whole, even a tile row
                // with some tiles before the cap.
                if (e.first + e.count > ResultGroupRules::cap) p.setOpacity(p.opacity() * open);
            }
            switch (e.kind) {
            case ResultListLayout::Kind::header: paintHeader(p, e, dark); break;
            case ResultListLayout::Kind::row: paintRow(p, e, dark); break;
            case ResultListLayout::Kind::tileRow: paintTiles(p, e, dark); break;
            case ResultListLayout::Kind::showAll: paintShowAll(p, e, dark); break;
            }
            // The focus ring is drawn under the same transform, opacity and clip as its entry, so
            // it follows the card's lift and entrance.
            if (atPlace(e))
                if (const auto ring = placeListRect(*place_)) OFocusRing::paint(p, *this, *ring, placeRadius);
        }
        p.restore();
    }
}

// Gives the texts of a group's header as laid out: for each one the string, the room it may take
// and the ink it would need. The result is empty when the group is out of range or has no header
// entry in the layout. The offsets repeat those in paintHeader, so a change there has to be made
// here as well.
std::vector<ResultListView::HeaderText> ResultListView::headerTexts(std::size_t group) const {
    const auto& groups = session_->groups();
    if (group >= groups.size()) return {};
    const auto& g = groups[group];
    for (const auto& e : layout_.entries) {
        if (e.kind != ResultListLayout::Kind::header || e.group != group) continue;
        const QRectF column = headerTextColumn(g, e.rect);
        std::vector<HeaderText> out;
        const QString title = oLoc(qs(g.title));
        if (g.description.empty()) {
            const double w = OText::width(title, OFont::headline.font());
            const double h = OText::height(OFont::headline.font());
            // Without a description the title is centred in the full column. Its ink width is the
            // natural text width and is not cut to the column, so a title 300 wide in a column of
            // 200 reports ink reaching 100 beyond its room.
            out.push_back({title, column, QRectF(column.left(), column.center().y() - h / 2, w, h)});
            return out;
        }
        const QRectF titleRoom(column.left(), column.top() - 2, column.width(), kTitleHeight);
        out.push_back(
            {title, titleRoom,
             QRectF(titleRoom.left(), titleRoom.top(), OText::width(title, OFont::headline.font()), titleRoom.height())});
        const QString desc = oLoc(qs(g.description));
        const QRectF room(column.left(), column.top() + kDescriptionTop, column.width(),
                          column.bottom() - column.top() - kDescriptionTop);
        // descriptionInk works from the room's width alone, with its origin at zero; the
        // translation brings the result to where the description stands in the header.
        out.push_back({desc, room, descriptionInk(desc, room.width()).translated(room.topLeft())});
        return out;
    }
    return {};
}

// The right side is laid out leftwards from the expand circle: a gap of 12, the total, another gap
// of 12, then the info symbol. The text column comes from headerTextColumn, which headerTexts uses
// too. e.group must be a valid index, which paintEvent has checked.
void ResultListView::paintHeader(QPainter& p, const ResultListLayout::Entry& e, bool dark) {
    const auto& g = session_->groups()[e.group];
    const QRectF r = e.rect;
    paintCheckbox(p, headerCheckbox(r), session_->groupCheck(g), dark);
    const QRectF tile = headerTile(r);
    OIconTile::paint(p, tile, drawableSymbol(g.systemImage), oResolve(ResultGroupRules::gradient(g.safety), dark), false);

    const QRectF expand = headerExpand(r);
    p.setPen(Qt::NoPen);
    p.setBrush(OColor::surfaceAlt.resolve(dark));
    p.drawEllipse(expand);
    p.save();
    // With the origin at the circle's centre, the half turn spins the chevron in place; rotating
    // about the old origin would throw it out of the header.
    p.translate(expand.center());
    if (isExpanded(g.id)) p.rotate(180);
    OSymbol::draw(p, QRectF(-6, -6, 12, 12), "chevron.down", OColor::textSecondary.resolve(dark));
    p.restore();

    const QString total = qs(formattedBytes(g.reclaimableSize()));
    const QFont mono = OFont::mono.font();
    const double totalWidth = headerTotalWidth(g);
    const QRectF totalRect(expand.left() - 12 - totalWidth, r.top(), totalWidth, r.height());
    OText::line(p, totalRect, total, mono, OColor::textPrimary.resolve(dark), Qt::AlignRight | Qt::AlignVCenter);
    const QRectF info(totalRect.left() - 12 - kInfo, r.center().y() - kInfo / 2, kInfo, kInfo);
    OSymbol::draw(p, info, "info.circle.fill", OColor::textTertiary.resolve(dark));

    const QRectF text = headerTextColumn(g, r);
    const QString title = oLoc(qs(g.title));
    const QFont headline = OFont::headline.font();
    if (g.description.empty()) {
        OText::line(p, text, title, headline, OColor::textPrimary.resolve(dark));
    } else {
        OText::line(p, QRectF(text.left(), text.top() - 2, text.width(), kTitleHeight), title, headline,
                    OColor::textPrimary.resolve(dark));
        p.setPen(OColor::textSecondary.resolve(dark));
        p.setFont(OFont::caption.font());
        p.drawText(QRectF(text.left(), text.top() + kDescriptionTop, text.width(), text.height() - kDescriptionTop),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, oLoc(qs(g.description)));
    }
    // The divider under the header of an expanded card.
    if (isExpanded(g.id)) {
        // The extra half pixel centres the 1 wide line on a pixel row when the header's bottom is
        // a whole number, so antialiasing does not smear it over two rows.
        p.setPen(QPen(OColor::hairline.resolve(dark), 1));
        p.drawLine(QPointF(r.left(), r.bottom() + 6.5), QPointF(r.right(), r.bottom() + 6.5));
    }
}

// One font for both measuring the tag in rowTextsAt and drawing it in paintRow. If the two
// differed, the capsule would no longer fit its text.
QFont ResultListView::noteTagFont() {
    QFont f = OFont::bodyEmphasis.font();
    f.setPixelSize(10);
    f.setWeight(QFont::DemiBold);
    return f;
}

// Works out where a row's name, note tag and detail go, without painting. It starts with the full
// row, takes off the size and badge columns from the right and the checkbox and thumbnail from the
// left, and shares out what remains. Around the row's centre line c, the name box runs from c - 17
// to c + 3 and the detail from c + 4 to c + 19.
ResultListView::RowTexts ResultListView::rowTextsAt(const CleanableItem& item, const QRectF& r) const {
    // The columns of paintRow: checkbox, thumbnail, then from the right the size and the badge.
    const QRectF thumb(rowCheckbox(r).right() + 12, r.center().y() - kThumb / 2, kThumb, kThumb);
    double right = r.right() - 8 - kSizeWidth - 12;
    RowTexts out;
    // An empty string stands for "no badge". The pointer is read at once, so badge() must return a
    // string for every safety value and not null.
    if (const char* badge = ResultGroupRules::badge(item.safety); *badge) {
        const QString text = oLoc(QString::fromUtf8(badge));
        const QFont f = OFont::captionEmphasis.font();
        const double w = OText::width(text, f) + 16;
        const double h = OText::height(f) + 6;
        // The same sums as in paintRow, which draws the badge: text plus 8 on either side, 12
        // clear of the size column. If they drift apart, the name may run under the badge.
        out.badge = QRectF(right - w, r.center().y() - h / 2, w, h);
        right = out.badge.left() - 12;
    }
    const double left = thumb.right() + 12;
    const double nameTop = r.center().y() - 17;
    out.name = qs(item.displayName);
    const double nameInk = OText::width(out.name, OFont::bodyEmphasis.font());
    double tagInk = 0;
    if (item.note) {
        out.tag = oLoc(qs(*item.note));
        // Five pixels of padding at each end; paintRow insets the tag's text by the same five.
        tagInk = OText::width(out.tag, noteTagFont()) + 10;
    }
    const auto fit = ResultListLayout::nameAndTag(right - left, nameInk, tagInk);
    // In a very narrow row the fixed columns can take more than the whole width. The floor of zero
    // keeps the text rectangles from getting a negative width.
    const double room = std::max(0.0, right - left);
    // The name gives up width just when a tag stands beside it. Without a note, or with the tag
    // moved below, it has the whole room.
    out.nameRoom = QRectF(left, nameTop, fit.tagBelow || !item.note ? room : fit.name, 20);
    out.nameInk = QRectF(left, nameTop, nameInk, 20);
    out.detailRoom = QRectF(left, nameTop + 21, room, 15);
    if (fit.tag > 0) {
        // A tag below starts at the left edge, on the detail's line, and the detail is then pushed
        // to its right. A tag beside the name follows the name's share plus tagGap. With no width
        // for the tag, tagRoom stays empty and paintRow leaves it out.
        out.tagRoom = fit.tagBelow ? QRectF(left, nameTop + 20, fit.tag, 16)
                                   : QRectF(left + fit.name + ResultListLayout::tagGap, nameTop + 2, fit.tag, 16);
        out.tagInk = QRectF(out.tagRoom.topLeft(), QSizeF(tagInk, 16));
        // Below, the detail follows the tag.
        if (fit.tagBelow)
            out.detailRoom.setLeft(std::min(out.detailRoom.right(), out.tagRoom.right() + ResultListLayout::tagGap));
    }
    return out;
}

// Finds the laid out row by a linear search. There is no result when the item is gone, or when the
// layout has no row for it, as in a group shown as gallery tiles or a position that is not laid
// out.
std::optional<ResultListView::RowTexts> ResultListView::rowTexts(std::size_t group, std::size_t position) const {
    const CleanableItem* item = itemAt(group, position);
    if (!item) return std::nullopt;
    for (const auto& e : layout_.entries)
        if (e.kind == ResultListLayout::Kind::row && e.group == group && e.first == position) return rowTextsAt(*item, e.rect);
    return std::nullopt;
}

// Paints from the left the checkbox and thumbnail, from the right the size and badge, then the
// texts in the rooms given by rowTextsAt. An entry whose item no longer exists is left blank.
void ResultListView::paintRow(QPainter& p, const ResultListLayout::Entry& e, bool dark) {
    const CleanableItem* item = itemAt(e.group, e.first);
    if (!item) return;
    const QRectF r = e.rect;
    // The hover value scales the background's opacity, so the highlight can fade: at 0.5 it has
    // half strength, at 0 nothing is drawn.
    if (const double h = rowHover(e.group, e.first); h > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(OColor::surfaceHover.opacity(h).resolve(dark));
        p.drawPath(OPaint::continuousRect(r, 8));
    }
    const QRectF check = rowCheckbox(r);
    paintCheckbox(p, check, item->isSelected ? ModuleSessionViewModel::GroupCheck::all : ModuleSessionViewModel::GroupCheck::none,
                  dark);
    // A folder's location ends in "/": it takes the folder symbol and never a preview.
    const QString path = qs(item->url.string()) + (isFolder(item->url) ? QStringLiteral("/") : QString());
    // This rectangle must equal the one in rowTextsAt, which places the texts 12 to the right of
    // it.
    const QRectF thumb(check.right() + 12, r.center().y() - kThumb / 2, kThumb, kThumb);
    if (auto image = ThumbnailCache::shared().find(path)) {
        p.save();
        p.setClipPath(OPaint::continuousRect(thumb, 6));
        p.drawImage(thumb, *image);
        p.restore();
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(OColor::surfaceAlt.resolve(dark));
        p.drawPath(OPaint::continuousRect(thumb, 6));
        OSymbol::draw(p, thumb.adjusted(7, 7, -7, -7), OThumbnail::icon(path), OColor::textSecondary.resolve(dark));
        if (OThumbnail::isPreviewable(path)) requestThumbnail(path); // a row loads its own preview
    }

    // From the right: size, then the safety badge.
    double right = r.right() - 8;
    const QRectF sizeRect(right - kSizeWidth, r.top(), kSizeWidth, r.height());
    OText::line(p, sizeRect, qs(formattedBytes(item->size)), OFont::mono.font(), OColor::textSecondary.resolve(dark),
                Qt::AlignRight | Qt::AlignVCenter);
    right = sizeRect.left() - 12;
    if (const char* badge = ResultGroupRules::badge(item->safety); *badge) {
        const QString text = oLoc(QString::fromUtf8(badge));
        const QFont f = OFont::captionEmphasis.font();
        const double w = OText::width(text, f) + 16;
        const double h = OText::height(f) + 6;
        const QRectF b(right - w, r.center().y() - h / 2, w, h);
        const ODynColor c = ResultGroupRules::color(item->safety);
        p.setPen(Qt::NoPen);
        p.setBrush(c.opacity(0.15).resolve(dark));
        p.drawPath(OPaint::capsule(b));
        OText::line(p, b, text, f, c.resolve(dark), Qt::AlignCenter);
        right = b.left() - 12;
    }

    const QFont nameFont = OFont::bodyEmphasis.font();
    // rowTextsAt repeats the badge sums from the item itself, so the local right edge reached
    // above does not enter into the text layout.
    const RowTexts texts = rowTextsAt(*item, r);
    if (!texts.tagRoom.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(OColor::warning.opacity(0.15).resolve(dark));
        p.drawPath(OPaint::capsule(texts.tagRoom));
        OText::line(p, texts.tagRoom.adjusted(5, 0, -5, 0), texts.tag, noteTagFont(), OColor::warning.resolve(dark),
                    Qt::AlignCenter);
    }
    OText::line(p, texts.nameRoom, texts.name, nameFont, OColor::textPrimary.resolve(dark));
    const QFont caption = OFont::caption.font();
    p.setFont(caption);
    p.setPen(OColor::textTertiary.resolve(dark));
    // The detail is cut in the middle, after translation, to the width left beside a tag that
    // stands below the name.
    p.drawText(texts.detailRoom, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(caption).elidedText(oLoc(qs(item->detail)), Qt::ElideMiddle, texts.detailRoom.width()));
}

// Answers from folders_ after the first question, so repaints do not touch the disk.
// symlink_status looks at the link itself, hence a link to a folder counts as no folder. Errors go
// to ec instead of being thrown; a path that is missing or cannot be read gives false, and that
// answer is kept as well.
bool ResultListView::isFolder(const std::filesystem::path& path) const {
    // Asked once per row that comes into view, never following a link.
    const QString key = qs(path.string());
    if (const auto it = folders_.constFind(key); it != folders_.constEnd()) return *it;
    std::error_code ec;
    const bool folder = std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::directory;
    folders_.insert(key, folder);
    return folder;
}

// Paints one row of the gallery: e.first is the position of its first tile and e.count the number
// of tiles. Items that no longer exist leave their cell empty.
void ResultListView::paintTiles(QPainter& p, const ResultListLayout::Entry& e, bool dark) {
    for (std::size_t k = 0; k < e.count; ++k) {
        const CleanableItem* item = itemAt(e.group, e.first + k);
        if (!item) continue;
        const QRectF cell = tileRect(e, k);
        const QRectF thumb(cell.center().x() - kTile / 2, cell.top(), kTile, kTile);
        const QString path = qs(item->url.string());
        const auto shape = OPaint::continuousRect(thumb, 12);
        if (auto image = ThumbnailCache::shared().find(path)) {
            p.save();
            p.setClipPath(shape);
            // Scales the picture to cover the square and keep its proportions, and the clip cuts
            // the excess. For a square of side s, a 200 by 100 picture becomes 2s by s, with s / 2
            // hidden on each side.
            const QSizeF s = QSizeF(image->size()).scaled(thumb.size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(thumb.center().x() - s.width() / 2, thumb.center().y() - s.height() / 2, s.width(), s.height()),
                        *image);
            p.restore();
        } else {
            p.fillPath(shape, OColor::surfaceAlt.resolve(dark));
            OSymbol::draw(p, thumb.adjusted(32, 32, -32, -32), OThumbnail::icon(path), OColor::textSecondary.resolve(dark));
            // Called on each repaint until the picture is there; requestThumbnail ignores a path
            // it has already seen, so this starts one job.
            requestThumbnail(path);
        }
        if (item->isSelected) {
            // Insetting by 1 puts the outer edge of the 2 wide stroke on the thumbnail's edge, and
            // the radius drops from 12 to 11 to keep the corners parallel.
            p.strokePath(OPaint::continuousRect(thumb.adjusted(1, 1, -1, -1), 11), QPen(OColor::brand().resolve(dark), 2));
            const QRectF mark(thumb.right() - 5 - 19, thumb.top() + 5, 19, 19);
            p.setPen(Qt::NoPen);
            p.setBrush(OColor::brand().resolve(dark));
            p.drawEllipse(mark);
            OSymbol::draw(p, mark.adjusted(4, 4, -4, -4), "checkmark", Qt::white);
        }
        const QFont nano = OFont::nano.font();
        // tileTexts is empty just when itemAt finds no item. The same lookup has succeeded above,
        // so words can be dereferenced below.
        const auto words = tileTexts(e.group, e.first + k);
        const QString size = qs(formattedBytes(item->size));
        const double sw = OText::width(size, nano) + 10;
        const QRectF sizeTag(thumb.left() + 5, thumb.bottom() - 5 - 15, sw, 15);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawPath(OPaint::capsule(sizeTag));
        OText::line(p, sizeTag, size, nano, Qt::white, Qt::AlignCenter);
        p.setFont(nano);
        p.setPen(OColor::textSecondary.resolve(dark));
        p.drawText(QRectF(cell.center().x() - kTile / 2, thumb.bottom() + 4, kTile, 14), Qt::AlignCenter, words->name);
        p.setPen(OColor::textTertiary.resolve(dark));
        p.drawText(QRectF(cell.center().x() - kTile / 2, thumb.bottom() + 4 + 14, kTile, 13), Qt::AlignCenter, words->folder);
    }
}

// Gives the name and the parent folder, both cut in the middle to the tile's width, and the full
// path uncut. paintTiles draws the first two.
std::optional<ResultListView::TileTexts> ResultListView::tileTexts(std::size_t group, std::size_t position) const {
    const CleanableItem* item = itemAt(group, position);
    if (!item) return std::nullopt;
    const QFontMetricsF nano(OFont::nano.font());
    const std::string folder = tildeAbbreviated(item->url.parent_path(), homeFolder());
    return TileTexts{nano.elidedText(qs(item->displayName), Qt::ElideMiddle, kTile),
                     nano.elidedText(qs(folder), Qt::ElideMiddle, kTile), qs(item->url.string())};
}

void ResultListView::paintShowAll(QPainter& p, const ResultListLayout::Entry& e, bool dark) {
    OText::line(p, e.rect, showAllText(e.group), OFont::caption.font(), OColor::brand().resolve(dark));
}

// Starts the making of a preview, once per path. The path is marked before the job runs, so
// repaints in the meantime do not queue it again, and a job that yields no image is not repeated
// while the mark stands. The job holds copies and leaves the view alone; the second function
// touches the viewport and so belongs on the GUI thread.
void ResultListView::requestThumbnail(const QString& path) {
    if (requested_.contains(path)) return;
    requested_.insert(path, true);
    // Rows ask for the tile size too. The cache is keyed by path alone, so one image serves both
    // the row and the larger gallery tile.
    const int pixels = OThumbnail::requestPixels(kTile, OThumbnail::screenScale());
    runInBackground(
        this, [path, pixels](std::stop_token) { return OThumbnail::defaultGenerator(path, pixels); },
        [this, path](std::optional<QImage> image) {
            if (!image) return;
            ThumbnailCache::shared().insert(path, *image);
            viewport()->update();
        });
}

} // namespace ovra
