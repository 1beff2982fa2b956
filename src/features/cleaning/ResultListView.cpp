#include "features/cleaning/ResultListView.h"

#include "common/Paths.h"
#include "common/TildePath.h"
#include "design/AppAppearance.h"
#include "design/OCard.h"
#include "design/OColor.h"
#include "design/OFont.h"
#include "design/OFrameClock.h"
#include "design/OIconTile.h"
#include "design/OPaint.h"
#include "design/OSpacing.h"
#include "design/OSymbol.h"
#include "design/OText.h"
#include "design/OThumbnail.h"
#include "design/ThumbnailCache.h"
#include "design/core/Localization.h"
#include "domain/ByteCount.h"
#include "features/cleaning/CleaningSymbols.h"
#include "features/cleaning/ResultGroupRules.h"
#include "features/kit/FeatureLabel.h"
#include "features/model/ModuleSessionViewModel.h"
#include "infrastructure/BackgroundCall.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {

constexpr double kCheck = 19;
constexpr double kThumb = 30;
constexpr double kSizeWidth = 76;
constexpr double kTile = 100;
constexpr double kExpand = 22;
constexpr double kInfo = 16;
constexpr OAnimation kRowHover = OAnimation::easeOut(0.15);
constexpr OAnimation kLift = OAnimation::spring(0.3, 0.7); // the design system's hover lift
constexpr double kLiftShadowOpacity = 0.14;

// The height of a group's header for a row as wide as `width` (below, with its geometry).
double headerHeightFor(const ScanResultGroup& g, double width);

QString qs(const std::string& s) { return QString::fromStdString(s); }

void paintCheckbox(QPainter& p, const QRectF& r, ModuleSessionViewModel::GroupCheck state, bool dark) {
    using Check = ModuleSessionViewModel::GroupCheck;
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

ResultListView::ResultListView(std::shared_ptr<ModuleSessionViewModel> session, Actions actions, QWidget* parent)
    : QAbstractScrollArea(parent),
      session_(std::move(session)),
      actions_(std::move(actions)),
      hoverIn_(0, kRowHover),
      hoverOutValue_(0, kRowHover) {
    setObjectName(QStringLiteral("ResultList"));
    ticker_ = new OTicker(viewport(), [this] {
        const double now = OFrameClock::now();
        const bool opening = stepReveals(now);
        return opening || animating(now);
    });
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    verticalScrollBar()->setSingleStep(40);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(session_.get(), &ModuleSessionViewModel::groupsChanged, this, &ResultListView::rebuild);
    connect(session_.get(), &ModuleSessionViewModel::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    rebuild();
}

void ResultListView::setInteractive(bool on) {
    if (interactive_ == on) return;
    interactive_ = on;
    setHover(std::nullopt);
    viewport()->update();
}

bool ResultListView::isExpanded(const std::string& id) const { return expanded_.value(qs(id), false); }
bool ResultListView::showsAll(const std::string& id) const { return showAll_.value(qs(id), false); }

void ResultListView::setExpanded(const std::string& id, bool expanded) {
    expanded_[qs(id)] = expanded;
    relayout();
}

void ResultListView::setShowAll(const std::string& id) {
    const QString key = qs(id);
    if (showAll_.value(key, false)) return;
    showAll_[key] = true; // never cleared again
    // The card grows to its full list on an ease-out; with reduce motion on, at once.
    if (isVisible() && isExpanded(id) && !OMotion::reduceMotion()) {
        OAnimatedValue open(0, showAllCurve);
        open.setTarget(1, OFrameClock::now());
        reveal_.insert(key, open);
    }
    relayout();
    ticker_->kick();
}

double ResultListView::showAllReveal(std::size_t group) const {
    const auto& groups = session_->groups();
    if (group >= groups.size()) return 1;
    const auto it = reveal_.constFind(qs(groups[group].id));
    return it == reveal_.constEnd() ? 1.0 : std::clamp(it->value(OFrameClock::now()), 0.0, 1.0);
}

bool ResultListView::stepReveals(double now) {
    if (reveal_.isEmpty()) return false;
    for (auto it = reveal_.begin(); it != reveal_.end();) {
        if (it->animating(now))
            ++it;
        else
            it = reveal_.erase(it);
    }
    applyLayout();
    return !reveal_.isEmpty();
}

void ResultListView::rebuild() {
    const auto& groups = session_->groups();
    views_.clear();
    views_.reserve(groups.size());
    for (const auto& g : groups) views_.push_back({ResultGroupRules::sortedItems(g), ResultGroupRules::isVisualGroup(g)});
    relayout();
}

void ResultListView::relayout() {
    // The headers' heights follow their texts at the list's width; measured here, not in every
    // frame of an opening card.
    const auto& groups = session_->groups();
    const double rowWidth = std::max(0.0, viewport()->width() - 2 * (ResultListLayout::inset + ResultListLayout::padding));
    headerHeights_.clear();
    for (const auto& g : groups) headerHeights_.push_back(headerHeightFor(g, rowWidth));
    applyLayout();
    if (hoverCard_ >= static_cast<int>(lift_.size())) hoverCard_ = -1;
    hover_.reset();
    hoverOut_.reset();
    hoverIn_.jump(0);
    emit layoutChanged();
}

void ResultListView::applyLayout() {
    const auto& groups = session_->groups();
    const double now = OFrameClock::now();
    std::vector<ResultListLayout::Group> shape;
    shape.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size() && i < views_.size(); ++i) {
        const auto n = groups[i].items.size();
        const bool all = showsAll(groups[i].id);
        ResultListLayout::Group g{n, ResultGroupRules::shownCount(n, all), isExpanded(groups[i].id),
                                  n > ResultGroupRules::cap && !all, views_[i].visual};
        if (i < headerHeights_.size()) g.header = headerHeights_[i];
        if (const auto it = reveal_.constFind(qs(groups[i].id)); it != reveal_.constEnd()) {
            g.revealFrom = ResultGroupRules::cap;
            g.reveal = std::clamp(it->value(now), 0.0, 1.0);
        }
        shape.push_back(g);
    }
    layout_ = ResultListLayout::make(shape, viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(layout_.height)) - viewport()->height()));
    lift_.resize(layout_.cards.size(), OAnimatedValue(0, kLift));
    viewport()->update();
}

void ResultListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

QRectF ResultListView::toViewport(const QRectF& r) const { return r.translated(0, -verticalScrollBar()->value()); }
QPointF ResultListView::toList(const QPoint& p) const { return QPointF(p) + QPointF(0, verticalScrollBar()->value()); }

void ResultListView::scrollToEntry(std::size_t entry) {
    if (entry < layout_.entries.size()) verticalScrollBar()->setValue(static_cast<int>(layout_.entries[entry].rect.top()) - 24);
}

// ---- Geometry of the parts ----

namespace {
QRectF headerCheckbox(const QRectF& r) { return {r.left(), r.center().y() - kCheck / 2, kCheck, kCheck}; }
QRectF headerExpand(const QRectF& r) { return {r.right() - kExpand, r.center().y() - kExpand / 2, kExpand, kExpand}; }
QRectF headerTile(const QRectF& r) { return {r.left() + kCheck + 12, r.center().y() - 18, 36, 36}; }

// A header's words: the title on one line and under it the description, wrapped to as many
// lines as it takes (the header grows to hold them, above the divider of an expanded card).
constexpr double kTitleHeight = 20, kDescriptionTop = 19;

double headerTotalWidth(const ScanResultGroup& g) {
    return OText::width(QString::fromStdString(formattedBytes(g.reclaimableSize())), OFont::mono.font());
}

// The text column of a header in row `r`: from the icon tile to the info button, which leaves
// room for the widest total, so the lines stay as they are while the selection changes it.
QRectF headerTextColumn(const ScanResultGroup& g, const QRectF& r) {
    const double widestTotal = OText::width(QStringLiteral("000.00 GB"), OFont::mono.font());
    const double left = headerTile(r).right() + 12;
    const double right = r.right() - kExpand - 12 - std::max(headerTotalWidth(g), widestTotal) - 12 - kInfo - 12;
    return {left, r.top(), std::max(0.0, right - left), r.height()};
}

QRectF descriptionInk(const QString& text, double width) {
    return QFontMetricsF(OFont::caption.font())
        .boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
}

// The header's height for a row as wide as `width`.
double headerHeightFor(const ScanResultGroup& g, double width) {
    if (g.description.empty()) return ResultListLayout::headerHeight;
    const QRectF column = headerTextColumn(g, QRectF(0, 0, width, ResultListLayout::headerHeight));
    const double need = kDescriptionTop + descriptionInk(oLoc(QString::fromStdString(g.description)), column.width()).height();
    return std::max(ResultListLayout::headerHeight, std::ceil(need));
}
QRectF rowCheckbox(const QRectF& r) { return {r.left() + 8, r.center().y() - kCheck / 2, kCheck, kCheck}; }
} // namespace

std::optional<QRect> ResultListView::groupCheckboxRect(std::size_t group) const {
    for (const auto& e : layout_.entries)
        if (e.kind == ResultListLayout::Kind::header && e.group == group)
            return toViewport(headerCheckbox(e.rect)).toAlignedRect();
    return std::nullopt;
}

std::optional<QRect> ResultListView::expandButtonRect(std::size_t group) const {
    for (const auto& e : layout_.entries)
        if (e.kind == ResultListLayout::Kind::header && e.group == group) return toViewport(headerExpand(e.rect)).toAlignedRect();
    return std::nullopt;
}

std::optional<QRect> ResultListView::infoButtonRect(std::size_t group) const {
    if (group >= session_->groups().size()) return std::nullopt;
    for (const auto& e : layout_.entries)
        if (e.kind == ResultListLayout::Kind::header && e.group == group) {
            const double x = e.rect.right() - kExpand - 12 - headerTotalWidth(session_->groups()[group]) - 12 - kInfo;
            return toViewport(QRectF(x, e.rect.center().y() - kInfo / 2, kInfo, kInfo)).toAlignedRect();
        }
    return std::nullopt;
}

std::optional<QRect> ResultListView::rowRect(std::size_t group, std::size_t position) const {
    for (const auto& e : layout_.entries) {
        if (e.group != group) continue;
        if (e.kind == ResultListLayout::Kind::row && e.first == position) return toViewport(e.rect).toAlignedRect();
        if (e.kind == ResultListLayout::Kind::tileRow && position >= e.first && position < e.first + e.count)
            return toViewport(tileRect(e, position - e.first)).toAlignedRect();
    }
    return std::nullopt;
}

std::optional<QRect> ResultListView::rowCheckboxRect(std::size_t group, std::size_t position) const {
    for (const auto& e : layout_.entries)
        if (e.kind == ResultListLayout::Kind::row && e.group == group && e.first == position)
            return toViewport(rowCheckbox(e.rect)).toAlignedRect();
    return std::nullopt;
}

std::optional<QRect> ResultListView::showAllRect(std::size_t group) const {
    for (const auto& e : layout_.entries)
        if (e.kind == ResultListLayout::Kind::showAll && e.group == group) return toViewport(e.rect).toAlignedRect();
    return std::nullopt;
}

const CleanableItem* ResultListView::itemAt(std::size_t group, std::size_t position) const {
    const auto& groups = session_->groups();
    if (group >= groups.size() || group >= views_.size() || position >= views_[group].sorted.size()) return nullptr;
    return &groups[group].items[views_[group].sorted[position]];
}

QString ResultListView::showAllText(std::size_t group) const {
    const auto& groups = session_->groups();
    if (group >= groups.size() || group >= views_.size()) return {};
    return qs(ResultGroupRules::showAllText(groups[group], views_[group].sorted, showsAll(groups[group].id)));
}

QRectF ResultListView::tileRect(const ResultListLayout::Entry& e, std::size_t k) const {
    const std::size_t columns = ResultListLayout::tileColumns(e.rect.width());
    const double w = (e.rect.width() - (columns - 1) * ResultListLayout::tileGap) / columns;
    return {e.rect.left() + k * (w + ResultListLayout::tileGap), e.rect.top(), w, e.rect.height()};
}

std::optional<std::pair<std::size_t, std::size_t>> ResultListView::itemUnder(const QPointF& at) const {
    const auto* e = layout_.entryAt(at);
    if (!e) return std::nullopt;
    if (e->kind == ResultListLayout::Kind::row) return std::make_pair(e->group, e->first);
    if (e->kind == ResultListLayout::Kind::tileRow)
        for (std::size_t k = 0; k < e->count; ++k)
            if (tileRect(*e, k).contains(at)) return std::make_pair(e->group, e->first + k);
    return std::nullopt;
}

// ---- Motion ----

void ResultListView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (entranceDone_) return;
    entranceDone_ = true;
    if (OMotion::reduceMotion()) return;
    appearedAt_ = OFrameClock::now();
    ticker_->kick();
}

ResultListLayout::Entrance ResultListView::cardEntrance(std::size_t group) const {
    if (!appearedAt_) return {};
    return ResultListLayout::entrance(group, OFrameClock::now() - *appearedAt_);
}

double ResultListView::cardLift(std::size_t group) const {
    return group < lift_.size() ? hoverLiftAmount * lift_[group].value(OFrameClock::now()) : 0.0;
}

ResultListLayout::LiftShadow ResultListView::cardShadow(std::size_t group) const {
    return ResultListLayout::liftShadow(group < lift_.size() ? lift_[group].value(OFrameClock::now()) : 0.0);
}

double ResultListView::rowHover(std::size_t group, std::size_t position) const {
    const ItemKey key{group, position};
    const double now = OFrameClock::now();
    if (hover_ == key) return std::clamp(hoverIn_.value(now), 0.0, 1.0);
    if (hoverOut_ == key) return std::clamp(hoverOutValue_.value(now), 0.0, 1.0);
    return 0;
}

bool ResultListView::animating(double now) const {
    if (appearedAt_ && now - *appearedAt_ < ResultListLayout::entranceEnd(layout_.cards.size())) return true;
    if (std::any_of(reveal_.begin(), reveal_.end(), [now](const OAnimatedValue& v) { return v.animating(now); })) return true;
    if (hoverIn_.animating(now) || (hoverOut_ && hoverOutValue_.animating(now))) return true;
    return std::any_of(lift_.begin(), lift_.end(), [now](const OAnimatedValue& v) { return v.animating(now); });
}

void ResultListView::setHover(std::optional<ItemKey> hit) {
    if (hit == hover_) return;
    const double now = OFrameClock::now();
    if (hover_) {
        hoverOut_ = hover_;
        hoverOutValue_.jump(hoverIn_.value(now));
        hoverOutValue_.animateTo(0, now);
    }
    hover_ = hit;
    hoverIn_.jump(0);
    if (hover_) hoverIn_.animateTo(1, now);
    ticker_->kick();
}

void ResultListView::setHoverCard(int card) {
    if (card == hoverCard_) return;
    const double now = OFrameClock::now();
    if (hoverCard_ >= 0 && static_cast<std::size_t>(hoverCard_) < lift_.size())
        lift_[static_cast<std::size_t>(hoverCard_)].animateTo(0, now);
    hoverCard_ = card;
    if (card >= 0 && static_cast<std::size_t>(card) < lift_.size()) lift_[static_cast<std::size_t>(card)].animateTo(1, now);
    ticker_->kick();
}

// ---- Painting ----

void ResultListView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const double top = verticalScrollBar()->value();
    const double bottom = top + viewport()->height();
    p.translate(0, -top);
    // A card and everything in it move together: its entrance and its hover lift.
    const auto place = [&](std::size_t card) {
        const auto entrance = cardEntrance(card);
        p.setOpacity(entrance.opacity);
        p.translate(0, entrance.offset - cardLift(card));
        return entrance.opacity > 0;
    };
    const auto [c0, c1] = layout_.cardsIn(top, bottom);
    for (std::size_t i = c0; i < c1; ++i) {
        p.save();
        if (place(i)) {
            // The lift's shadow: a fixed blur faded in, so its mask is blurred once per card shape.
            if (const auto shadow = cardShadow(i); shadow.opacity > 0) {
                p.save();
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
    const auto [e0, e1] = layout_.entriesIn(top, bottom);
    for (std::size_t i = e0; i < e1; ++i) {
        const auto& e = layout_.entries[i];
        if (e.group >= session_->groups().size() || e.group >= views_.size()) continue;
        p.save();
        if (place(e.group)) {
            // An opening card shows its new rows as far as it has grown, fading them in.
            if (const double open = showAllReveal(e.group); open < 1) {
                p.setClipRect(layout_.cards[e.group]);
                if (e.first + e.count > ResultGroupRules::cap) p.setOpacity(p.opacity() * open);
            }
            switch (e.kind) {
            case ResultListLayout::Kind::header: paintHeader(p, e, dark); break;
            case ResultListLayout::Kind::row: paintRow(p, e, dark); break;
            case ResultListLayout::Kind::tileRow: paintTiles(p, e, dark); break;
            case ResultListLayout::Kind::showAll: paintShowAll(p, e, dark); break;
            }
        }
        p.restore();
    }
}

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
            out.push_back({title, column, QRectF(column.left(), column.center().y() - h / 2, w, h)});
            return out;
        }
        const QRectF titleRoom(column.left(), column.top() - 2, column.width(), kTitleHeight);
        out.push_back({title, titleRoom,
                       QRectF(titleRoom.left(), titleRoom.top(), OText::width(title, OFont::headline.font()), titleRoom.height())});
        const QString desc = oLoc(qs(g.description));
        const QRectF room(column.left(), column.top() + kDescriptionTop, column.width(), column.bottom() - column.top() - kDescriptionTop);
        out.push_back({desc, room, descriptionInk(desc, room.width()).translated(room.topLeft())});
        return out;
    }
    return {};
}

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
        p.setPen(QPen(OColor::hairline.resolve(dark), 1));
        p.drawLine(QPointF(r.left(), r.bottom() + 6.5), QPointF(r.right(), r.bottom() + 6.5));
    }
}

void ResultListView::paintRow(QPainter& p, const ResultListLayout::Entry& e, bool dark) {
    const CleanableItem* item = itemAt(e.group, e.first);
    if (!item) return;
    const QRectF r = e.rect;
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

    const double left = thumb.right() + 12;
    const double width = std::max(0.0, right - left);
    const QFont nameFont = OFont::bodyEmphasis.font();
    const double nameTop = r.center().y() - 17;
    double nameWidth = width;
    // The note tag keeps its full size; the name gives way.
    if (item->note) {
        QFont tagFont = QFont(nameFont);
        tagFont.setPixelSize(10);
        tagFont.setWeight(QFont::DemiBold);
        const QString tag = oLoc(qs(*item->note));
        const double tw = OText::width(tag, tagFont) + 10;
        const double name = std::min(OText::width(qs(item->displayName), nameFont), std::max(0.0, width - tw - 6));
        nameWidth = name;
        const QRectF t(left + name + 6, nameTop + 2, tw, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(OColor::warning.opacity(0.15).resolve(dark));
        p.drawPath(OPaint::capsule(t));
        OText::line(p, t, tag, tagFont, OColor::warning.resolve(dark), Qt::AlignCenter);
    }
    OText::line(p, QRectF(left, nameTop, nameWidth, 20), qs(item->displayName), nameFont, OColor::textPrimary.resolve(dark));
    const QFont caption = OFont::caption.font();
    p.setFont(caption);
    p.setPen(OColor::textTertiary.resolve(dark));
    p.drawText(QRectF(left, nameTop + 21, width, 15), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(caption).elidedText(oLoc(qs(item->detail)), Qt::ElideMiddle, width));
}

bool ResultListView::isFolder(const std::filesystem::path& path) const {
    // Asked once per row that comes into view, never following a link.
    const QString key = qs(path.string());
    if (const auto it = folders_.constFind(key); it != folders_.constEnd()) return *it;
    std::error_code ec;
    const bool folder = std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::directory;
    folders_.insert(key, folder);
    return folder;
}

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
            const QSizeF s = QSizeF(image->size()).scaled(thumb.size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(thumb.center().x() - s.width() / 2, thumb.center().y() - s.height() / 2, s.width(), s.height()),
                        *image);
            p.restore();
        } else {
            p.fillPath(shape, OColor::surfaceAlt.resolve(dark));
            OSymbol::draw(p, thumb.adjusted(32, 32, -32, -32), OThumbnail::icon(path), OColor::textSecondary.resolve(dark));
            requestThumbnail(path);
        }
        if (item->isSelected) {
            p.strokePath(OPaint::continuousRect(thumb.adjusted(1, 1, -1, -1), 11), QPen(OColor::brand().resolve(dark), 2));
            const QRectF mark(thumb.right() - 5 - 19, thumb.top() + 5, 19, 19);
            p.setPen(Qt::NoPen);
            p.setBrush(OColor::brand().resolve(dark));
            p.drawEllipse(mark);
            OSymbol::draw(p, mark.adjusted(4, 4, -4, -4), "checkmark", Qt::white);
        }
        const QFont nano = OFont::nano.font();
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

void ResultListView::requestThumbnail(const QString& path) {
    if (requested_.contains(path)) return;
    requested_.insert(path, true);
    const int pixels = OThumbnail::requestPixels(kTile, OThumbnail::screenScale());
    runInBackground(
        this, [path, pixels](std::stop_token) { return OThumbnail::defaultGenerator(path, pixels); },
        [this, path](std::optional<QImage> image) {
            if (!image) return;
            ThumbnailCache::shared().insert(path, *image);
            viewport()->update();
        });
}

// ---- Input ----

void ResultListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !interactive_) return QAbstractScrollArea::mousePressEvent(event);
    const QPointF at = toList(event->position().toPoint());
    const auto* e = layout_.entryAt(at);
    if (!e || e->group >= session_->groups().size()) return;
    const auto& g = session_->groups()[e->group];
    const std::string groupID = g.id;
    switch (e->kind) {
    case ResultListLayout::Kind::header: {
        if (headerCheckbox(e->rect).adjusted(-4, -4, 4, 4).contains(at)) {
            session_->setGroup(groupID, session_->groupToggleValue(g));
        } else if (headerExpand(e->rect).adjusted(-4, -4, 4, 4).contains(at)) {
            setExpanded(groupID, !isExpanded(groupID));
        } else if (const auto info = infoButtonRect(e->group);
                   info && info->adjusted(-4, -4, 4, 4).contains(event->position().toPoint())) {
            showInfo(e->group);
        }
        return;
    }
    case ResultListLayout::Kind::row:
        // Only the check box ticks; the rest of the row does nothing on a click.
        if (rowCheckbox(e->rect).adjusted(-4, -4, 4, 4).contains(at))
            if (const auto* item = itemAt(e->group, e->first)) session_->toggleItem(groupID, item->id);
        return;
    case ResultListLayout::Kind::tileRow:
        if (const auto hit = itemUnder(at))
            if (const auto* item = itemAt(hit->first, hit->second)) session_->toggleItem(groupID, item->id);
        return;
    case ResultListLayout::Kind::showAll: setShowAll(groupID); return;
    }
}

void ResultListView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = toList(event->position().toPoint());
    setHover(interactive_ ? itemUnder(at) : std::nullopt);
    int card = -1;
    const auto [c0, c1] = layout_.cardsIn(at.y(), at.y() + 1);
    for (std::size_t i = c0; i < c1; ++i)
        if (layout_.cards[i].contains(at)) card = static_cast<int>(i);
    setHoverCard(card);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ResultListView::leaveEvent(QEvent* event) {
    setHover(std::nullopt);
    setHoverCard(-1);
    QAbstractScrollArea::leaveEvent(event);
}

bool ResultListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF at = toList(help->pos());
        const auto* e = layout_.entryAt(at);
        if (e && e->kind == ResultListLayout::Kind::tileRow) {
            if (const auto hit = itemUnder(at))
                if (const auto words = tileTexts(hit->first, hit->second)) {
                    QToolTip::showText(help->globalPos(), words->toolTip, viewport());
                    return true;
                }
        } else if (e && e->kind == ResultListLayout::Kind::header) {
            if (const auto info = infoButtonRect(e->group); info && info->contains(help->pos())) {
                QToolTip::showText(help->globalPos(), oLoc(QStringLiteral("这是什么 / 删除后会怎样")), viewport());
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QMenu* ResultListView::makeItemMenu(std::size_t group, std::size_t position, QWidget* parent) {
    const CleanableItem* item = itemAt(group, position);
    if (!item) return nullptr;
    auto* menu = new QMenu(parent);
    const auto path = item->url;
    const std::string groupID = session_->groups()[group].id;
    const Uuid id = item->id;
    menu->addAction(oLoc(QStringLiteral("快速查看")), this, [this, path] {
        if (actions_.preview) actions_.preview(path);
    });
    menu->addAction(oLoc(QStringLiteral("在文件管理器中显示")), this, [this, path] {
        if (actions_.reveal) actions_.reveal(path);
    });
    menu->addSeparator();
    menu->addAction(oLoc(QStringLiteral("永不清理此项")), this, [this, groupID, id] { session_->ignore(groupID, id); });
    return menu;
}

void ResultListView::contextMenuEvent(QContextMenuEvent* event) {
    if (!interactive_) return;
    const auto hit = itemUnder(toList(event->pos()));
    if (!hit) return;
    QMenu* menu = makeItemMenu(hit->first, hit->second, this);
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void ResultListView::showInfo(std::size_t group) {
    if (info_) {
        info_->close();
        return;
    }
    const auto& g = session_->groups()[group];
    auto* pop = new QFrame(this, Qt::Popup);
    pop->setObjectName(QStringLiteral("groupInfo"));
    pop->setAttribute(Qt::WA_DeleteOnClose);
    pop->setFixedWidth(320);
    auto* column = new QVBoxLayout(pop);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto add = [&](const QString& text, const OFontToken& font, ODynColor color) {
        auto* label = new FeatureLabel(text, font.font(), color, pop);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
        return label;
    };
    add(oLoc(qs(g.title)), OFont::headline, OColor::textPrimary);
    if (!g.description.empty()) add(oLoc(qs(g.description)), OFont::caption, OColor::textSecondary);
    auto* line = new QFrame(pop);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    add(oLoc(QString::fromUtf8(ResultGroupRules::label(g.safety))), OFont::caption, ResultGroupRules::color(g.safety))
        ->setObjectName(QStringLiteral("safetyLabel"));
    add(oLoc(QString::fromUtf8(ResultGroupRules::explanation(g.safety))), OFont::caption, OColor::textSecondary);
    const auto anchor = infoButtonRect(group).value_or(QRect());
    // A window's own size ignores the height its wrapped lines take at its width: ask the layout.
    pop->setFixedHeight(column->totalHeightForWidth(pop->width()));
    pop->move(viewport()->mapToGlobal(QPoint(anchor.center().x() - 160, anchor.bottom() + 4)));
    info_ = pop;
    pop->show();
}

} // namespace ovra
