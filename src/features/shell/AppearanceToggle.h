#pragma once
// The three-way appearance switch of the sidebar footer (system, light, dark). GUI thread only.
#include "design/motion/OMotion.h"
#include "design/tokens/AppAppearance.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace ovra {

class AppearanceToggle : public QWidget {
    Q_OBJECT
public:
    // A click moves the highlight to the chosen segment along this curve.
    static constexpr OAnimation choiceAnimation = OAnimation::easeOut(0.2);

    // `get` reads the bound value, `set` assigns it.
    AppearanceToggle(std::function<AppAppearance()> get, std::function<void(AppAppearance)> set, QWidget* parent = nullptr);

    // The segment of a case, in allCases order.
    QAbstractButton* segment(AppAppearance a) const;
    AppAppearance value() const { return get_(); }
    // Moves the highlight to the bound value (along the running transaction's animation).
    void sync();
    // How far a segment's highlight is shown now, 0...1.
    double highlight(AppAppearance a) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<AppAppearance()> get_;
    std::function<void(AppAppearance)> set_;
    QList<QAbstractButton*> segments_;
};

} // namespace ovra
