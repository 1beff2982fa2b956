#pragma once
// One navigation row of the sidebar: the module's symbol and title, highlighted when it is the
// current page. GUI thread only.
#include "domain/ModuleMetadata.h"

#include <QAbstractButton>

namespace ovra {

class SidebarTile : public QAbstractButton {
    Q_OBJECT
public:
    SidebarTile(ModuleMetadata meta, bool selected, QWidget* parent = nullptr);

    const ModuleMetadata& meta() const { return meta_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    bool hovered() const { return hover_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateAccessibility();

    ModuleMetadata meta_;
    bool selected_;
    bool hover_ = false;
};

} // namespace ovra
