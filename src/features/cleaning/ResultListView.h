#pragma once
// The result list of a cleaning session: one card per group, expanded cards showing their
// items as rows (or as a thumbnail gallery), at most 80 until the user asks for all. Painted
// from a plain layout, so only what is in view is drawn: thousands of items scroll smoothly.
//
// The list changes nothing itself: selection and ignore go to the session; reveal and preview
// go to the item actions.
//
// The keyboard reaches it as one Tab stop with a place of its own in the list, drawn with the
// focus ring: a group's header, one of its items, or its "show all" row. Up and Down walk them
// (Home and End to the ends), Right opens a group (again: on to its first item), Left closes it
// (from an item: back to its header), Space ticks what the place shows, Return opens a header's
// explanation, an item's menu or the rest of a group; the menu key opens an item's menu too.
#include "design/motion/OMotion.h"
#include "features/cleaning/ResultListLayout.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;

namespace ovra {

class ModuleSessionViewModel;
class OTicker;
struct CleanableItem;
struct ScanResultGroup;

class ResultListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const std::filesystem::path&)> preview;
        std::function<void(const std::filesystem::path&)> reveal;
    };

    ResultListView(std::shared_ptr<ModuleSessionViewModel> session, Actions actions, QWidget* parent = nullptr);

    // While false (a clean runs) the list only scrolls: no ticks, no menus, no ignore.
    void setInteractive(bool on);
    bool interactive() const { return interactive_; }

    // View state of a group's card, kept by group id.
    bool isExpanded(const std::string& groupID) const;
    void setExpanded(const std::string& groupID, bool expanded);
    bool showsAll(const std::string& groupID) const;
    void setShowAll(const std::string& groupID);

    const ResultListLayout& layout() const { return layout_; }
    // Where things lie, in viewport coordinates (tests click them).
    std::optional<QRect> groupCheckboxRect(std::size_t group) const;
    std::optional<QRect> expandButtonRect(std::size_t group) const;
    std::optional<QRect> infoButtonRect(std::size_t group) const;
    std::optional<QRect> rowCheckboxRect(std::size_t group, std::size_t position) const;
    std::optional<QRect> rowRect(std::size_t group, std::size_t position) const;
    std::optional<QRect> showAllRect(std::size_t group) const;
    // The words of a group's header as they are painted, in list coordinates: the room each is
    // given and the box its (wrapped) text takes.
    struct HeaderText {
        QString text;
        QRectF room, ink;
    };
    std::vector<HeaderText> headerTexts(std::size_t group) const;
    // The words of a list row as they are painted, in list coordinates: the name and the note
    // tag with the room each is given and the width their whole text would take, the room of
    // the detail line, and the safety badge they must leave clear (empty without one).
    struct RowTexts {
        QString name, tag;
        QRectF nameRoom, nameInk, tagRoom, tagInk, detailRoom, badge;
    };
    std::optional<RowTexts> rowTexts(std::size_t group, std::size_t position) const;
    // What a gallery tile says of its item: the name and, under it, the folder it lies in (the
    // home as "~", shortened in the middle to the tile's width); its tooltip is the full path.
    struct TileTexts {
        QString name, folder, toolTip;
    };
    std::optional<TileTexts> tileTexts(std::size_t group, std::size_t position) const;
    // The item shown at a sorted position of a group.
    const CleanableItem* itemAt(std::size_t group, std::size_t position) const;
    QString showAllText(std::size_t group) const;
    // The context menu of an item (built on demand; the caller owns it).
    QMenu* makeItemMenu(std::size_t group, std::size_t position, QWidget* parent);
    QWidget* infoPopover() const { return info_; }
    void scrollToEntry(std::size_t entry);

    // The keyboard's place: a group's header, an item by its sorted position, or the group's
    // "show all" row.
    struct Place {
        enum class Part { header, item, showAll };
        Part part = Part::header;
        std::size_t group = 0;
        std::size_t position = 0; // items only
        friend bool operator==(const Place&, const Place&) = default;
    };
    const std::optional<Place>& place() const { return place_; }
    // Where the ring of the keyboard's place lies, in viewport coordinates, and its corners.
    std::optional<QRect> placeRect() const;
    static constexpr double placeRadius = 10;

    QSize sizeHint() const override { return {720, 480}; }

    // Motion, read at the frame time. When the list first comes on screen its cards fade in and
    // rise one after the other; a card under the pointer lifts by `hoverLiftAmount`; a row or
    // tile under the pointer fades its hover fill in over 0.15 s. With reduce motion on, all of
    // it lands at once.
    static constexpr double hoverLiftAmount = 2;
    ResultListLayout::Entrance cardEntrance(std::size_t group) const;
    double cardLift(std::size_t group) const;                       // points above its place
    double rowHover(std::size_t group, std::size_t position) const; // 0...1
    // The shadow under a card, following its lift.
    ResultListLayout::LiftShadow cardShadow(std::size_t group) const;
    // How far a card has opened after "show all" (0.2 s, ease-out): 0 ... 1, 1 when settled.
    static constexpr OAnimation showAllCurve = OAnimation::easeOut(0.2);
    double showAllReveal(std::size_t group) const;

signals:
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    RowTexts rowTextsAt(const CleanableItem& item, const QRectF& rowRect) const;
    static QFont noteTagFont();
    struct GroupView {
        std::vector<std::size_t> sorted;
        bool visual = false;
    };
    void rebuild();
    void relayout();
    void applyLayout();           // the layout for the current view state, hover kept
    bool stepReveals(double now); // a frame of the opening cards; whether any still opens
    QRectF toViewport(const QRectF& r) const;
    QPointF toList(const QPoint& p) const;
    QRectF tileRect(const ResultListLayout::Entry& e, std::size_t k) const;
    std::optional<std::pair<std::size_t, std::size_t>> itemUnder(const QPointF& listPoint) const;
    void paintHeader(QPainter& p, const ResultListLayout::Entry& e, bool dark);
    void paintRow(QPainter& p, const ResultListLayout::Entry& e, bool dark);
    void paintTiles(QPainter& p, const ResultListLayout::Entry& e, bool dark);
    void paintShowAll(QPainter& p, const ResultListLayout::Entry& e, bool dark);
    void requestThumbnail(const QString& path);
    // Whether the item is a folder itself (a row shows it with the folder symbol).
    bool isFolder(const std::filesystem::path& path) const;
    using ItemKey = std::pair<std::size_t, std::size_t>;
    void setHover(std::optional<ItemKey> hit);
    void setHoverCard(int card);
    bool animating(double now) const;
    void showInfo(std::size_t group);
    // Every place the keyboard can stand, top to bottom.
    std::vector<Place> stops() const;
    std::optional<QRectF> placeListRect(const Place& c) const; // in list coordinates
    bool atPlace(const ResultListLayout::Entry& e) const;      // the entry holds the cursor
    void moveTo(const Place& c);                               // moved there and scrolled into view
    void keepPlace();                                          // back on a place that is shown
    void popItemMenu(std::size_t group, std::size_t position, const QPoint& global);

    std::shared_ptr<ModuleSessionViewModel> session_;
    Actions actions_;
    std::vector<GroupView> views_;
    std::vector<double> headerHeights_; // by group, at the list's width
    QHash<QString, bool> expanded_;
    QHash<QString, bool> showAll_;
    QHash<QString, OAnimatedValue> reveal_; // cards opening after "show all", by group id
    ResultListLayout layout_;
    bool interactive_ = true;
    std::optional<ItemKey> hover_;
    OAnimatedValue hoverIn_;          // the hover fill of hover_
    std::optional<ItemKey> hoverOut_; // the item the pointer just left, its fill fading
    OAnimatedValue hoverOutValue_;
    int hoverCard_ = -1;
    std::vector<OAnimatedValue> lift_; // per card, 0...1 of the lift
    std::optional<double> appearedAt_; // the entrance's start; none: every card in place
    bool entranceDone_ = false;
    OTicker* ticker_ = nullptr;
    QHash<QString, bool> requested_;
    mutable QHash<QString, bool> folders_; // by path, as first asked
    QPointer<QWidget> info_;
    std::optional<Place> place_;
};

} // namespace ovra
