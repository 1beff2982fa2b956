#pragma once
// Counts the paint events of the widgets it is installed on, letting every event through.
#include <QEvent>
#include <QObject>

namespace ovra::test {

struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace ovra::test
