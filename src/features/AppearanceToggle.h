#pragma once
// The three-way appearance switch of the sidebar footer (system, light, dark). GUI thread only.
#include "design/AppAppearance.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace ovra {

class AppearanceToggle : public QWidget {
    Q_OBJECT
public:
    // `get` reads the bound value, `set` assigns it.
    AppearanceToggle(std::function<AppAppearance()> get, std::function<void(AppAppearance)> set,
                     QWidget* parent = nullptr);

    // The segment of a case, in allCases order.
    QAbstractButton* segment(AppAppearance a) const;
    AppAppearance value() const { return get_(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<AppAppearance()> get_;
    std::function<void(AppAppearance)> set_;
    QList<QAbstractButton*> segments_;
};

} // namespace ovra
