#pragma once
// One navigation row of the sidebar: the module's symbol and title, highlighted when it is the
// current page. GUI thread only.
#include "design/motion/OMotion.h"
#include "domain/ModuleMetadata.h"

#include <QAbstractButton>

namespace ovra {

class OTicker;

class SidebarTile : public QAbstractButton {
    Q_OBJECT
public:
    SidebarTile(ModuleMetadata meta, bool selected, QWidget* parent = nullptr);

    const ModuleMetadata& meta() const { return meta_; }
    bool selected() const { return selected_; }
    // Moves the highlight along the running transaction's animation, else at once.
    void setSelected(bool selected);
    // How far the highlight is shown now, 0...1 (a spring may overshoot).
    double highlight() const;
    bool hovered() const { return hover_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The checked state mirrors the selection; a click alone does not toggle it.
    void nextCheckState() override {}

private:
    void updateAccessibility();

    ModuleMetadata meta_;
    bool selected_;
    bool hover_ = false;
    OAnimatedValue highlight_;
    OTicker* ticker_ = nullptr;
};

} // namespace ovra
