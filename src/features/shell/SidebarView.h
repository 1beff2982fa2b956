#pragma once
// The left column of the main window: brand header, the modules grouped by category, and a
// footer with the home volume's free space, the appearance switch and the settings button.
// Reads and writes the app model's selection and appearance. GUI thread only.
#include "design/motion/OMotion.h"
#include "domain/ModuleID.h"
#include "domain/VolumeCapacity.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace ovra {

class AppModel;
class OSegmented;
class ODiskBar;
class SidebarTile;

class SidebarView : public QWidget {
    Q_OBJECT
public:
    // A row click moves the selection along this spring.
    static constexpr OAnimation selectionSpring = OAnimation::spring(0.35, 0.78);

    // `scrolls` false lays the list out at its full height (for rendering the whole column).
    SidebarView(AppModel& model, bool scrolls, QWidget* parent = nullptr);

    QList<SidebarTile*> tiles() const { return tiles_; }
    SidebarTile* tile(const ModuleID& id) const;
    QList<QLabel*> sectionTitles() const { return sectionTitles_; }
    QAbstractButton* settingsButton() const { return settings_; }
    OSegmented* appearanceToggle() const { return toggle_; }
    // The disk row and bar; hidden while the model has no capacity.
    QWidget* diskBox() const { return diskBox_; }
    QLabel* availableLabel() const { return available_; }
    ODiskBar* diskBar() const { return bar_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeList();
    QWidget* makeFooter();
    void showSelection();
    void showCapacity();
    // Scrolls the selected row into view once the list has its size.
    void revealSelection();

    AppModel& model_;
    QList<SidebarTile*> tiles_;
    QList<QLabel*> sectionTitles_;
    QScrollArea* scroll_ = nullptr;
    QAbstractButton* settings_ = nullptr;
    OSegmented* toggle_ = nullptr;
    QWidget* diskBox_ = nullptr;
    QLabel* available_ = nullptr;
    ODiskBar* bar_ = nullptr;
    std::optional<VolumeCapacity> shownCapacity_; // what the disk row and bar show
    bool revealPending_ = false;
    bool clickedRow_ = false; // the selection comes from a click on its row
};

} // namespace ovra
