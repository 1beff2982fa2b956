#pragma once
// The monitor page: header with the live badge, the five-tab bar and the scrolling content of
// the selected tab. It holds the shared live monitor while it is on screen. GUI thread only.
#include "features/monitor/MonitorTab.h"
#include "features/monitor/MonitorViewModel.h"

#include <QWidget>

#include <memory>

class QScrollArea;

namespace ovra {

class MonitorTabPage;
class OSegmented;

class MonitorView : public QWidget {
    Q_OBJECT
public:
    MonitorView(MonitorServices services, MonitorTab initialTab, QWidget* parent = nullptr);
    ~MonitorView() override;

    MonitorViewModel& model() { return *vm_; }
    MonitorTabPage* tabPage() const { return page_; }
    OSegmented* tabBar() const { return tabBar_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildTab();
    void refreshIf(bool relevant);

    std::unique_ptr<MonitorViewModel> vm_;
    OSegmented* tabBar_;
    QScrollArea* scroll_;
    QWidget* content_;
    MonitorTabPage* page_ = nullptr;
};

} // namespace ovra
