#pragma once
// Asks, above the page, for Full Disk Access: opens its settings, or is closed for good through
// the app model. Holds no rule about when it appears (the router decides). GUI thread only.
#include "design/motion/OMotion.h"

#include <QWidget>

class QAbstractButton;

namespace ovra {

class AppModel;

class PermissionBanner : public QWidget {
    Q_OBJECT
public:
    // Closing slides the banner away along this spring.
    static constexpr OAnimation dismissSpring = OAnimation::spring(0.3, 0.825);

    explicit PermissionBanner(AppModel& model, QWidget* parent = nullptr);

    QAbstractButton* openButton() const { return open_; }
    QAbstractButton* closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_; // non-owning: outlives the window
    QWidget* card_ = nullptr;
    QAbstractButton* open_ = nullptr;
    QAbstractButton* close_ = nullptr;
};

} // namespace ovra
