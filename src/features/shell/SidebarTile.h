#pragma once
// One navigation row of the sidebar: the module's symbol and title, highlighted when it is the
// current page. GUI thread only.
#include "design/controls/OHoverable.h"
#include "design/motion/OMotion.h"
#include "domain/ModuleMetadata.h"

#include <QAbstractButton>

namespace ovra {

class OTicker;

class SidebarTile : public OHoverable<QAbstractButton> {
    Q_OBJECT
public:
    SidebarTile(ModuleMetadata meta, bool selected, QWidget* parent = nullptr);

    const ModuleMetadata& meta() const { return meta_; }
    bool selected() const { return selected_; }
    // Moves the highlight along the running transaction's animation, else at once.
    void setSelected(bool selected);
    // How far the highlight is shown now, 0...1 (a spring may overshoot).
    double highlight() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The checked state mirrors the selection; a click alone does not toggle it.
    void nextCheckState() override {}

private:
    void updateAccessibility();

    ModuleMetadata meta_;
    bool selected_;
    OAnimatedValue highlight_;
    OTicker* ticker_ = nullptr;
};

} // namespace ovra
