#pragma once
// The first-run welcome overlay: brand mark, greeting, three selling points, the Full Disk
// Access card (while access is missing) and the start button that ends onboarding for good.
// GUI thread only.
#include "design/controls/AppBackground.h"
#include "design/motion/OMotion.h"
#include "design/tokens/ODynColor.h"

#include <QWidget>

#include <string>

class QAbstractButton;
class QGraphicsOpacityEffect;

namespace ovra {

class AppModel;
class OShadowEffect;
class OTicker;

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    // The first appearance brings the content in along this spring.
    static constexpr OAnimation entranceSpring = OAnimation::spring(0.6, 0.8);
    static constexpr double entranceRise = 24;
    static constexpr double entranceMarkScale = 0.6;

    explicit OnboardingView(AppModel& model, QWidget* parent = nullptr);

    // One feature row: icon tile, title over detail (both already looked up), and a spacer.
    static QWidget* feature(const std::string& symbol, const ODynColors& colors, const QString& title, const QString& text,
                            QWidget* parent = nullptr);

    bool appeared() const { return appeared_; }
    // Gives the focus to the first control: the access card's button while it shows, else the
    // start button.
    void focusFirst();
    // How far the entrance has come: 0 before it, 1 once settled (the spring may overshoot).
    double entrance() const;
    QWidget* content() const { return content_; }
    QAbstractButton* startButton() const { return start_; }
    QAbstractButton* accessButton() const { return access_; }
    // The selling points and the Full Disk Access card: both as wide as the column.
    QWidget* featureList() const { return features_; }
    QWidget* accessCard() const { return accessCard_; }
    static constexpr int columnWidth = 460;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppModel& model_; // non-owning: outlives the window
    AppBackground::Cache background_;
    void place();

    bool appeared_ = false;
    OAnimatedValue appear_;
    QWidget* content_ = nullptr; // everything but the background: fades in and rises
    QGraphicsOpacityEffect* fade_ = nullptr;
    OShadowEffect* markGlow_ = nullptr; // also scales the brand mark
    OTicker* ticker_ = nullptr;
    QAbstractButton* start_ = nullptr;
    QAbstractButton* access_ = nullptr;
    QWidget* features_ = nullptr;
    QWidget* accessCard_ = nullptr;
};

} // namespace ovra
