#pragma once
// The first-run welcome overlay: brand mark, greeting, three selling points, the Full Disk
// Access card and the start button that ends onboarding for good. GUI thread only.
#include "design/ODynColor.h"

#include <QWidget>

#include <string>

class QAbstractButton;

namespace ovra {

class AppModel;

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingView(AppModel& model, QWidget* parent = nullptr);

    // One feature row: icon tile, title over detail (both already looked up), and a spacer.
    static QWidget* feature(const std::string& symbol, const ODynColors& colors, const QString& title,
                            const QString& text, QWidget* parent = nullptr);

    bool appeared() const { return appeared_; }
    QAbstractButton* startButton() const { return start_; }
    QAbstractButton* accessButton() const { return access_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    AppModel& model_;  // non-owning: outlives the window
    bool appeared_ = false;
    QAbstractButton* start_ = nullptr;
    QAbstractButton* access_ = nullptr;
};

} // namespace ovra
