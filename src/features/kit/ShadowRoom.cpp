#include "features/kit/ShadowRoom.h"

#include <QBoxLayout>
#include <QLayout>
#include <QVariant>
#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace ovra {

namespace {

// A layout item whose widget spills over its slot by the room on every side.
class RoomItem : public QWidgetItem {
public:
    RoomItem(QWidget* widget, const QMargins& room) : QWidgetItem(widget), room_(room) {}

    QSize sizeHint() const override { return shrink(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return shrink(QWidgetItem::minimumSize()); }
    QSize maximumSize() const override { return shrink(QWidgetItem::maximumSize()); }
    int heightForWidth(int width) const override {
        const int h = QWidgetItem::heightForWidth(width + room_.left() + room_.right());
        return h < 0 ? h : std::max(0, h - room_.top() - room_.bottom());
    }
    void setGeometry(const QRect& rect) override { QWidgetItem::setGeometry(rect.marginsAdded(room_)); }
    QRect geometry() const override { return QWidgetItem::geometry().marginsRemoved(room_); }

private:
    QSize shrink(QSize s) const {
        const auto cut = [](int v, int by) { return v >= QWIDGETSIZE_MAX ? v : std::max(0, v - by); };
        return {cut(s.width(), room_.left() + room_.right()), cut(s.height(), room_.top() + room_.bottom())};
    }

    QMargins room_;
};

} // namespace

void addWithShadowRoom(QBoxLayout& layout, QWidget* holder, const QMargins& room) {
    holder->setContentsMargins(room);
    layout.addWidget(holder); // parents and shows it as the layout does
    const int index = layout.indexOf(holder);
    delete layout.takeAt(index);
    layout.insertItem(index, new RoomItem(holder, room));
}

void takeShadowRoomFromParent(QWidget& holder, const QMargins& room) {
    QWidget* parent = holder.parentWidget();
    QLayout* outer = parent ? parent->layout() : nullptr;
    if (!outer) return;
    // A parent whose content is swapped keeps what it gave the content before it: only what that
    // falls short of is taken now, so the parent's margins shrink once.
    const char* key = "ovraShadowRoomGiven";
    const QMargins given = parent->property(key).value<QMargins>();
    const QMargins had = outer->contentsMargins();
    const auto more = [](int want, int gave, int left) { return std::clamp(want - gave, 0, left); };
    const QMargins extra(more(room.left(), given.left(), had.left()), more(room.top(), given.top(), had.top()),
                         more(room.right(), given.right(), had.right()), more(room.bottom(), given.bottom(), had.bottom()));
    outer->setContentsMargins(had - extra);
    const QMargins now = given + extra; // all the parent gave, so the content stays in place
    parent->setProperty(key, QVariant::fromValue(now));
    holder.setContentsMargins(holder.contentsMargins() + now);
}

} // namespace ovra
