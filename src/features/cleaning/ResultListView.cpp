/*
 * Turns a session's groups into one scrolling list of cards and answers mouse, keyboard and tool
 * tip events on it. A change of groups runs rebuild, which sorts the items, then relayout, which
 * measures the headers, then applyLayout, which makes the entries; hit tests, part rectangles and
 * the keyboard's stops are read from those entries, so they hold only for the latest layout.
 * Entries lie in list coordinates and are shifted by the scroll value for the viewport. View state
 * is kept by group id, while hover, lift and the keyboard's place go by index. A shared ticker
 * drives the motion, and each change that starts one has to kick it.
 */
#include "features/cleaning/ResultListView.h"

#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/motion/OFrameClock.h"
#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/cleaning/ResultGroupRules.h"
#include "features/cleaning/ResultListParts.h"
#include "features/model/ModuleSessionViewModel.h"
#include "infrastructure/BackgroundCall.h"
#include "platform/desktop/DisplayServer.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovra {

using namespace ResultListParts;

namespace {

constexpr OAnimation kRowHover = OAnimation::easeOut(0.15);
constexpr OAnimation kLift = OAnimation::spring(0.3, 0.7); // the design system's hover lift

QString qs(const std::string& s) { return QString::fromStdString(s); }

} // namespace

ResultListView::ResultListView(std::shared_ptr<ModuleSessionViewModel> session, Actions actions, QWidget* parent)
    : QAbstractScrollArea(parent),
      session_(std::move(session)),
      actions_(std::move(actions)),
      hoverIn_(0, kRowHover),
      hoverOutValue_(0, kRowHover) {
    setObjectName(QStringLiteral("ResultList"));
    // One Tab stop; a click on a part also puts the keyboard's place there.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(oLoc(QStringLiteral("扫描结果")));
    setAccessibleDescription(
        oLoc(QStringLiteral("上下方向键逐项移动，右方向键展开分组，左方向键收起分组，空格键勾选，回车键显示分组说明或项目菜单")));
    // stepReveals lays the cards out anew as a side effect, so its result is taken before the
    // "or". Written as `animating(now) || stepReveals(now)`, a running hover fade would skip it
    // and an opening card would stand still.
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
    // Entries are kept in list coordinates, so scrolling needs a repaint but no new layout.
    // qOverload picks the update() without arguments, and the scroll value is dropped.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(session_.get(), &ModuleSessionViewModel::groupsChanged, this, &ResultListView::rebuild);
    // Ticks change neither the entries nor the header heights, so a repaint is enough here; the
    // info button, whose place depends on the group's total, is worked out anew at each call.
    connect(session_.get(), &ModuleSessionViewModel::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    // Groups the session already holds send no signal of their own, so the first layout is made
    // here.
    rebuild();
}

// Dropping the hover lets its fill fade out through setHover. After switching back on, the fill
// returns with the next mouse move. The lift of the card under the pointer is left as it is.
void ResultListView::setInteractive(bool on) {
    if (interactive_ == on) return;
    interactive_ = on;
    setHover(std::nullopt);
    viewport()->update();
}

// Looked up by id and not by index, so an open card stays open when rebuild brings the groups in
// another order. An id not seen before counts as closed.
bool ResultListView::isExpanded(const std::string& id) const { return expanded_.value(qs(id), false); }
bool ResultListView::showsAll(const std::string& id) const { return showAll_.value(qs(id), false); }

// The new layout also drops the hover and moves the keyboard's place if the entry it stood on is
// gone.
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
        // The animation must be in reveal_ before relayout runs, because applyLayout reads it
        // there. Inserted later, the first layout would show the card at its full height and the
        // next frame would snap it back.
        OAnimatedValue open(0, showAllCurve);
        open.setTarget(1, OFrameClock::now());
        reveal_.insert(key, open);
    }
    relayout();
    ticker_->kick();
}

// A group without a running animation, or an index out of range, counts as settled and gives 1.
double ResultListView::showAllReveal(std::size_t group) const {
    const auto& groups = session_->groups();
    if (group >= groups.size()) return 1;
    const auto it = reveal_.constFind(qs(groups[group].id));
    return it == reveal_.constEnd() ? 1.0 : std::clamp(it->value(OFrameClock::now()), 0.0, 1.0);
}

// Finished animations are erased before the layout is made, so the last frame is laid out without
// a reveal, at the card's final height. It uses applyLayout and not relayout, which would clear
// the hover on every frame.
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

// views_ runs parallel to the session's groups. Its `sorted` holds indices into a group's items,
// not the items themselves, so it has to be made anew whenever the groups change, or a position
// would lead to the wrong item.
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
    // The row is the viewport less the inset and padding of both sides; with 30 for the two
    // together, a viewport of 720 leaves 660. A viewport narrower than the margins gives 0 and not
    // a negative width.
    const double rowWidth = std::max(0.0, viewport()->width() - 2 * (ResultListLayout::inset + ResultListLayout::padding));
    headerHeights_.clear();
    for (const auto& g : groups) headerHeights_.push_back(headerHeightFor(g, rowWidth));
    applyLayout();
    // This comes after applyLayout, since the stops it compares the place with are read from the
    // new entries.
    keepPlace();
    // applyLayout has just resized lift_ to the number of cards, so an index beyond it belongs to
    // a card that is gone.
    if (hoverCard_ >= static_cast<int>(lift_.size())) hoverCard_ = -1;
    // Hover keys are pairs of group and position, which may name other items after a new layout.
    // They are dropped without a fade, and the next mouse move finds the item under the pointer
    // again.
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
    // Both bounds are checked because a call may come after the groups changed but before rebuild
    // has brought views_ in line; the groups without a view are then left out.
    for (std::size_t i = 0; i < groups.size() && i < views_.size(); ++i) {
        const auto n = groups[i].items.size();
        const bool all = showsAll(groups[i].id);
        // The fourth value is true only while items are held back: with a cap of 80, a group of 80
        // gives false and one of 81 true, until the user has asked for all.
        ResultListLayout::Group g{n, ResultGroupRules::shownCount(n, all), isExpanded(groups[i].id),
                                  n > ResultGroupRules::cap && !all, views_[i].visual};
        if (i < headerHeights_.size()) g.header = headerHeights_[i];
        // A card still opening starts from the capped items, which were in view already, and only
        // the rest is revealed. The value is clamped so the layout gets a share between 0 and 1.
        if (const auto it = reveal_.constFind(qs(groups[i].id)); it != reveal_.constEnd()) {
            g.revealFrom = ResultGroupRules::cap;
            g.reveal = std::clamp(it->value(now), 0.0, 1.0);
        }
        shape.push_back(g);
    }
    layout_ = ResultListLayout::make(shape, viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    // The height is rounded up so its last fraction can be scrolled to: a list 1000.2 high in a
    // viewport of 600 gets the range 0 to 401. A list that fits gets 0. The scroll bar pulls its
    // value into the new range, so a shrinking list may scroll here.
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(layout_.height)) - viewport()->height()));
    // Resizing keeps the values of the cards already there, so a lift goes on through the frames
    // of an opening card; added cards start at rest.
    lift_.resize(layout_.cards.size(), OAnimatedValue(0, kLift));
    viewport()->update();
}

// A new width can wrap the header texts differently, so their heights have to be measured again
// too.
void ResultListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// List to viewport, with toList as the way back: scrolled to 300, a part at 350 in the list is
// painted at 50, and a click at 50 hits 350.
QRectF ResultListView::toViewport(const QRectF& r) const { return r.translated(0, -verticalScrollBar()->value()); }
QPointF ResultListView::toList(const QPoint& p) const { return QPointF(p) + QPointF(0, verticalScrollBar()->value()); }

// Leaves 24 above the entry: a top at 500 scrolls to 476. Near the start the value turns negative
// and the scroll bar makes it 0. An entry that does not exist is ignored.
void ResultListView::scrollToEntry(std::size_t entry) {
    if (entry < layout_.entries.size()) verticalScrollBar()->setValue(static_cast<int>(layout_.entries[entry].rect.top()) - 24);
}

// ---- Geometry of the parts ----

std::optional<QRect> ResultListView::groupCheckboxRect(std::size_t group) const {
    // The rectangle is given even when it is scrolled out of view, so it may lie outside the
    // viewport. toAlignedRect rounds outward to whole pixels, which keeps the box wholly inside.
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
            // Counted from the right edge: the expand button, a gap of 12, the total, a gap of 12,
            // the button itself. With the right edge at 700 and a total 60 wide, x is 700 - 22 -
            // 12 - 60 - 12 - 16 = 578.
            const double x = e.rect.right() - kExpand - 12 - headerTotalWidth(session_->groups()[group]) - 12 - kInfo;
            return toViewport(QRectF(x, e.rect.center().y() - kInfo / 2, kInfo, kInfo)).toAlignedRect();
        }
    return std::nullopt;
}

// `position` is the sorted position. A row entry stands for the single position `first`, a tile
// row for `count` of them: with first 6 and count 3, position 7 is the tile with k = 1. Items that
// are not laid out, as in a closed card, give nothing.
std::optional<QRect> ResultListView::rowRect(std::size_t group, std::size_t position) const {
    for (const auto& e : layout_.entries) {
        if (e.group != group) continue;
        if (e.kind == ResultListLayout::Kind::row && e.first == position) return toViewport(e.rect).toAlignedRect();
        if (e.kind == ResultListLayout::Kind::tileRow && position >= e.first && position < e.first + e.count)
            return toViewport(tileRect(e, position - e.first)).toAlignedRect();
    }
    return std::nullopt;
}

// Gallery items give nothing, as only row entries are looked at; a tile is ticked by a click on
// its whole cell.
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

// Leads from the sorted position through views_ to the item in the session, with each index
// checked first. The pointer goes into the session's own groups, so it must not be kept across a
// change of them.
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

// The cells share the width left after the gaps: 3 columns in 640 with a gap of 20 are (640 - 40)
// / 3 = 200 wide, and k = 1 starts 220 from the left. The entry's count plays no part, so a last
// row with fewer tiles keeps the same cell width.
QRectF ResultListView::tileRect(const ResultListLayout::Entry& e, std::size_t k) const {
    const std::size_t columns = ResultListLayout::tileColumns(e.rect.width());
    const double w = (e.rect.width() - (columns - 1) * ResultListLayout::tileGap) / columns;
    return {e.rect.left() + k * (w + ResultListLayout::tileGap), e.rect.top(), w, e.rect.height()};
}

// Takes a point in list coordinates. Headers, "show all" rows and the gaps between tiles hold no
// item and give nothing.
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
    // Marked as done before reduce motion is asked, so switching that off later does not play the
    // entrance when the list is shown again.
    entranceDone_ = true;
    if (OMotion::reduceMotion()) return;
    appearedAt_ = OFrameClock::now();
    ticker_->kick();
}

ResultListLayout::Entrance ResultListView::cardEntrance(std::size_t group) const {
    // Without a start time, before the first show or with reduce motion on at that moment, the
    // card gets the default entrance.
    if (!appearedAt_) return {};
    return ResultListLayout::entrance(group, OFrameClock::now() - *appearedAt_);
}

double ResultListView::cardLift(std::size_t group) const {
    return group < lift_.size() ? hoverLiftAmount * lift_[group].value(OFrameClock::now()) : 0.0;
}

ResultListLayout::LiftShadow ResultListView::cardShadow(std::size_t group) const {
    return ResultListLayout::liftShadow(group < lift_.size() ? lift_[group].value(OFrameClock::now()) : 0.0);
}

// At most two items have a fill, the one entered and the one left last. The entered one is asked
// first, so an item the pointer came back to follows its fade in, even if its old fade out has not
// ended.
double ResultListView::rowHover(std::size_t group, std::size_t position) const {
    const ItemKey key{group, position};
    const double now = OFrameClock::now();
    if (hover_ == key) return std::clamp(hoverIn_.value(now), 0.0, 1.0);
    if (hoverOut_ == key) return std::clamp(hoverOutValue_.value(now), 0.0, 1.0);
    return 0;
}

// Each kind of motion has to be asked here, or it would stop halfway when no other one keeps the
// frames coming. The entrance ends by time alone, counted for the number of cards now laid out.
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
        // The fade out starts from the fill reached so far: an item left at 0.4 fades from 0.4 and
        // does not flash to full first. hoverIn_ must be read before it jumps to 0 below. An
        // earlier item still fading is dropped, as only one is kept.
        hoverOutValue_.jump(hoverIn_.value(now));
        hoverOutValue_.animateTo(0, now);
    }
    hover_ = hit;
    hoverIn_.jump(0);
    if (hover_) hoverIn_.animateTo(1, now);
    ticker_->kick();
}

// -1 means no card. Both indices are checked against lift_, and the old card sinks from wherever
// its lift stands while the new one rises.
void ResultListView::setHoverCard(int card) {
    if (card == hoverCard_) return;
    const double now = OFrameClock::now();
    if (hoverCard_ >= 0 && static_cast<std::size_t>(hoverCard_) < lift_.size())
        lift_[static_cast<std::size_t>(hoverCard_)].animateTo(0, now);
    hoverCard_ = card;
    if (card >= 0 && static_cast<std::size_t>(card) < lift_.size()) lift_[static_cast<std::size_t>(card)].animateTo(1, now);
    ticker_->kick();
}

// ---- Input ----

void ResultListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !interactive_) return QAbstractScrollArea::mousePressEvent(event);
    const QPointF at = toList(event->position().toPoint());
    const auto* e = layout_.entryAt(at);
    if (!e || e->group >= session_->groups().size()) return;
    const auto& g = session_->groups()[e->group];
    // Copied because the session calls below may change the groups `g` refers to. `e` points into
    // layout_, which setExpanded and setShowAll replace, so it must not be read after them.
    const std::string groupID = g.id;
    // The keyboard goes on from the part clicked.
    if (e->kind == ResultListLayout::Kind::header)
        place_ = Place{Place::Part::header, e->group};
    else if (e->kind == ResultListLayout::Kind::showAll)
        place_ = Place{Place::Part::showAll, e->group};
    else if (const auto hit = itemUnder(at))
        place_ = Place{Place::Part::item, hit->first, hit->second};
    viewport()->update();
    switch (e->kind) {
    case ResultListLayout::Kind::header: {
        // Each target is 4 larger on every side, so the check box of 19 takes clicks over 27. The
        // first match wins, and a click elsewhere on the header just moves the keyboard's place.
        if (headerCheckbox(e->rect).adjusted(-4, -4, 4, 4).contains(at)) {
            session_->setGroup(groupID, session_->groupToggleValue(g));
        } else if (headerExpand(e->rect).adjusted(-4, -4, 4, 4).contains(at)) {
            // The check box and this button are tested in list coordinates, but infoButtonRect
            // answers in viewport coordinates, so the next test uses the event's own position.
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
    // The whole cell ticks the item, unlike in a row; a click in the gap between two tiles does
    // nothing.
    case ResultListLayout::Kind::tileRow:
        if (const auto hit = itemUnder(at))
            if (const auto* item = itemAt(hit->first, hit->second)) session_->toggleItem(groupID, item->id);
        return;
    case ResultListLayout::Kind::showAll: setShowAll(groupID); return;
    }
}

void ResultListView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = toList(event->position().toPoint());
    // While not interactive no item takes the hover fill, but the card under the pointer still
    // lifts.
    setHover(interactive_ ? itemUnder(at) : std::nullopt);
    int card = -1;
    // Asks for the cards crossing a band one point high at the pointer, as a range whose end is
    // not included. The cards found are then tested with the whole point, as the pointer may be
    // beside them.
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

// Tool tips are answered here in full: a tile shows the item's full path, the info button its
// purpose, and anywhere else an open tip is hidden. The tip's target is the button's bare box,
// without the margin a click gets.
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
    // The actions hold copies of the path and ids, since the menu stays open after this call and
    // the groups may change meanwhile. Indices or the item pointer could then name another item or
    // none.
    const auto path = item->url;
    const std::string groupID = session_->groups()[group].id;
    const Uuid id = item->id;
    menu->addAction(oLoc(QStringLiteral("快速查看")), this, [this, path] {
        // Calling an empty std::function throws, so a callback that was not given makes the entry
        // do nothing.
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
    // From the keyboard: the menu of the item the keyboard stands on, below it.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (place_ && place_->part == Place::Part::item)
            if (const auto r = placeRect())
                popItemMenu(place_->group, place_->position, viewport()->mapToGlobal(r->bottomLeft() + QPoint(24, 0)));
        return;
    }
    // Only items have a menu; a right click on a header, a "show all" row or a gap opens none.
    const auto hit = itemUnder(toList(event->pos()));
    if (!hit) return;
    popItemMenu(hit->first, hit->second, event->globalPos());
}

void ResultListView::popItemMenu(std::size_t group, std::size_t position, const QPoint& global) {
    QMenu* menu = makeItemMenu(group, position, this);
    if (!menu) return;
    // popup() returns at once, so the menu has to live on the heap and delete itself when it
    // closes; otherwise each opening would leave one more child on the list.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

// ---- The keyboard ----

std::vector<ResultListView::Place> ResultListView::stops() const {
    // Follows the order of the entries, so a closed group gives just its header. Each tile is a
    // stop of its own, so Up and Down go through a gallery tile by tile and not line by line.
    std::vector<Place> out;
    for (const auto& e : layout_.entries) switch (e.kind) {
        case ResultListLayout::Kind::header: out.push_back({Place::Part::header, e.group}); break;
        case ResultListLayout::Kind::row: out.push_back({Place::Part::item, e.group, e.first}); break;
        case ResultListLayout::Kind::tileRow:
            for (std::size_t k = 0; k < e.count; ++k) out.push_back({Place::Part::item, e.group, e.first + k});
            break;
        case ResultListLayout::Kind::showAll: out.push_back({Place::Part::showAll, e.group}); break;
        }
    return out;
}

// A tile row answers yes for any of its tiles; which one it is follows from the place's position
// less `first`.
bool ResultListView::atPlace(const ResultListLayout::Entry& e) const {
    if (!place_ || place_->group != e.group) return false;
    switch (e.kind) {
    case ResultListLayout::Kind::header: return place_->part == Place::Part::header;
    case ResultListLayout::Kind::row: return place_->part == Place::Part::item && place_->position == e.first;
    case ResultListLayout::Kind::tileRow:
        return place_->part == Place::Part::item && place_->position >= e.first && place_->position < e.first + e.count;
    case ResultListLayout::Kind::showAll: return place_->part == Place::Part::showAll;
    }
    return false;
}

std::optional<QRectF> ResultListView::placeListRect(const Place& c) const {
    const Place keep = c;
    for (const auto& e : layout_.entries) {
        if (e.group != keep.group) continue;
        switch (e.kind) {
        case ResultListLayout::Kind::header:
            // Out to the middle of the card's padding, clear of the header's parts.
            if (keep.part == Place::Part::header) return e.rect.adjusted(-8, -6, 8, 6);
            break;
        case ResultListLayout::Kind::row:
            if (keep.part == Place::Part::item && keep.position == e.first) return e.rect.adjusted(-8, 0, 8, 0);
            break;
        case ResultListLayout::Kind::tileRow:
            if (keep.part == Place::Part::item && keep.position >= e.first && keep.position < e.first + e.count) {
                const QRectF cell = tileRect(e, keep.position - e.first);
                // The ring goes round a square of kTile at the top middle of the cell, 5 out on
                // each side, however wide the cell is: with the cell's centre at 150 it runs from
                // 95 to 205.
                return QRectF(cell.center().x() - kTile / 2 - 5, cell.top() - 5, kTile + 10, kTile + 10);
            }
            break;
        case ResultListLayout::Kind::showAll:
            if (keep.part == Place::Part::showAll) return e.rect.adjusted(-8, 0, 8, 0);
            break;
        }
    }
    return std::nullopt;
}

// Gives nothing when there is no place or its entry is not laid out; a place scrolled out of view
// still has a rectangle.
std::optional<QRect> ResultListView::placeRect() const {
    if (!place_) return std::nullopt;
    if (const auto r = placeListRect(*place_)) return toViewport(*r).toAlignedRect();
    return std::nullopt;
}

void ResultListView::moveTo(const Place& c) {
    place_ = c;
    if (const auto r = placeListRect(c)) {
        // Into view with a little room, the whole place where it fits.
        auto* bar = verticalScrollBar();
        const int top = static_cast<int>(std::floor(r->top())) - 8, bottom = static_cast<int>(std::ceil(r->bottom())) + 8;
        // The bottom is brought in first and the top last, so for a place taller than the viewport
        // the top wins. In a viewport of 400 scrolled to 0, a place from 500 to 540 needs 548 at
        // the bottom and scrolls to 148.
        if (bottom - bar->value() > viewport()->height()) bar->setValue(bottom - viewport()->height());
        if (top < bar->value()) bar->setValue(top);
    }
    viewport()->update();
}

void ResultListView::keepPlace() {
    if (!place_) return;
    const auto all = stops();
    if (all.empty()) {
        place_.reset();
        return;
    }
    // Places are compared by group index and position, not by id, so after a rebuild the place
    // stays at the same spot even if another item has moved there.
    if (std::find(all.begin(), all.end(), *place_) != all.end()) return;
    // Its group closed or lost items: its header, else the last place there is.
    const Place header{Place::Part::header, place_->group};
    place_ = std::find(all.begin(), all.end(), header) != all.end() ? header : all.back();
}

void ResultListView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    keepPlace();
    // The keyboard starts on the first group; a click sets the place itself.
    if (event->reason() != Qt::MouseFocusReason) {
        // A place left from an earlier visit is kept and scrolled into view. For a click nothing
        // scrolls here, since focus arrives before the press and the parts would move from under
        // the pointer.
        if (!place_) {
            if (const auto all = stops(); !all.empty()) place_ = all.front();
        }
        if (place_) moveTo(*place_);
    }
    viewport()->update();
}

void ResultListView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// The stops are read once, before keepPlace, which may change the place but not the entries, so
// the list stays valid for finding the place's index.
void ResultListView::keyPressEvent(QKeyEvent* event) {
    const auto all = stops();
    keepPlace();
    if (all.empty()) return QAbstractScrollArea::keyPressEvent(event);
    const auto at = place_ ? std::find(all.begin(), all.end(), *place_) : all.end();
    const std::size_t index = at == all.end() ? 0 : static_cast<std::size_t>(at - all.begin());
    const auto& groups = session_->groups();
    // Counts in signed numbers, so going up from the first stop gives -1 and is clamped to 0 and
    // not wrapped round. It uses the stops read above, so it must not be called after setExpanded
    // or setShowAll.
    const auto step = [&](std::ptrdiff_t by) {
        const auto next =
            std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(index) + by, 0, static_cast<std::ptrdiff_t>(all.size()) - 1);
        moveTo(all[static_cast<std::size_t>(next)]);
    };
    const int key = event->key();
    // The list can have the focus without a place, for example when it was empty and has been
    // filled since. The first key then just puts the place on the first stop, without acting on
    // it.
    if (!place_ && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right ||
                    key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        moveTo(all.front());
        return;
    }
    switch (key) {
    // Walking comes before the check for interactive and for modifier keys, so it works in either
    // case.
    case Qt::Key_Up: step(-1); return;
    case Qt::Key_Down: step(1); return;
    case Qt::Key_Home: moveTo(all.front()); return;
    case Qt::Key_End: moveTo(all.back()); return;
    default: break;
    }
    if (!place_ || place_->group >= groups.size()) return QAbstractScrollArea::keyPressEvent(event);
    // Copies, because the calls below move place_ and may change the groups.
    const Place c = *place_;
    const auto& g = groups[c.group];
    const std::string groupID = g.id;
    // While a clean runs the list only walks and scrolls, as it only scrolls under the pointer.
    const bool acts = interactive_ && (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier);
    switch (key) {
    case Qt::Key_Right:
        if (!acts || c.part != Place::Part::header) return;
        // A closed group opens and the place stays on its header; an open one steps to the next
        // stop, its first item. If it has no items, that is the next group's header.
        if (!isExpanded(groupID))
            setExpanded(groupID, true);
        else
            step(1);
        moveTo(*place_);
        return;
    case Qt::Key_Left:
        if (!acts) return;
        // From an item or the "show all" row the first press goes to the header, and the group
        // closes on the second.
        if (c.part != Place::Part::header) {
            moveTo({Place::Part::header, c.group});
        } else if (isExpanded(groupID)) {
            setExpanded(groupID, false);
            moveTo(*place_);
        }
        return;
    case Qt::Key_Space:
        if (!acts) return;
        if (c.part == Place::Part::header)
            session_->setGroup(groupID, session_->groupToggleValue(g));
        else if (c.part == Place::Part::item) {
            if (const auto* item = itemAt(c.group, c.position)) session_->toggleItem(groupID, item->id);
        } else
            setShowAll(groupID);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!acts) return;
        if (c.part == Place::Part::header)
            showInfo(c.group);
        else if (c.part == Place::Part::item) {
            // The same spot as for the menu key: 24 in from the left end of the place's lower
            // edge.
            if (const auto r = placeRect())
                popItemMenu(c.group, c.position, viewport()->mapToGlobal(r->bottomLeft() + QPoint(24, 0)));
        } else
            setShowAll(groupID);
        return;
    default: break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ResultListView::showInfo(std::size_t group) {
    // info_ is a QPointer and turns null when the popup deletes itself after closing, so a set
    // pointer means one still exists. Asking again then closes it and opens no second one,
    // whichever group is asked for.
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
    // Returns the label so the caller can name it. Plain text keeps characters that look like
    // markup in a title or description as they are.
    auto add = [&](const QString& text, const OFontToken& font, ODynColor color) {
        auto* label = new OLabel(text, font.font(), color, pop);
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
    const QRect button(viewport()->mapToGlobal(anchor.topLeft()), anchor.size());
    // A Wayland client knows not where its window lies on the screen: its own frame is the room it is sure of.
    const QScreen* screen = window()->screen();
    const QRect room = DisplayServer::current() == DisplayServerKind::wayland || !screen ? window()->frameGeometry()
                                                                                         : screen->availableGeometry();
    pop->move(ResultListParts::infoPopover(button, pop->size(), room).topLeft());
    info_ = pop;
    pop->show();
}

} // namespace ovra
