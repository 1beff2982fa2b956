#include "features/kit/ShadowRoom.h"

#include <QBoxLayout>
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

} // namespace ovra
