#pragma once
#include <QWidget>

namespace ovra {

class MonitorViewModel;

class MonitorTabPage : public QWidget {
    Q_OBJECT
public:
    explicit MonitorTabPage(MonitorViewModel& vm, QWidget* parent = nullptr) : QWidget(parent), vm_(vm) {}
    // Margin a tab keeps on its sides and below so the cards' shadows are not cut off.
    static constexpr int shadowRoom = 20;
    virtual void refresh() = 0;

protected:
    // The cards' raised shadows, drawn here from a cache by card size: a shadow effect on each
    // card would blur the whole card again every time a figure in it changes.
    void paintEvent(QPaintEvent* event) override;

    MonitorViewModel& vm_;
};

} // namespace ovra
