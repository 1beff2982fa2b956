#pragma once
// The content of the main window: the sidebar and page columns, rebuilt whole on a change of
// theme or interface language, with the first-run overlay above them. Starts the monitor tick
// each time it comes on screen and answers the app-wide request to open the settings page.
// GUI thread only.
#include "design/motion/OGhost.h"
#include "design/motion/OMotion.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class QSplitter;

namespace ovra {

class AppModel;
class DetailView;
class OnboardingView;
class SidebarView;

class RootView : public QWidget {
    Q_OBJECT
public:
    static constexpr int windowMinWidth = 1080;
    static constexpr int windowMinHeight = 720;
    static constexpr int sidebarMinimum = 232;
    static constexpr int sidebarIdeal = 248;
    static constexpr int sidebarMaximum = 300;
    // The request to open the settings page moves the selection along this spring.
    static constexpr OAnimation openSettingsSpring = OAnimation::spring(0.35, 0.78);

    explicit RootView(AppModel& model, QWidget* parent = nullptr);

    QSplitter* split() const;
    SidebarView* sidebar() const;
    DetailView* detail() const;
    OnboardingView* onboarding() const;
    // The theme and language the split view was built for ("aurora-zh-Hans").
    const QString& identity() const { return identity_; }

    // Called for every new page column (later subsystems install their page builders here).
    void setDetailSetup(std::function<void(DetailView&)> setup);

    // The snapshots of the columns and of the overlay while they fade out after a change.
    OGhost* leavingColumns() const { return leavingColumns_; }
    OGhost* leavingOnboarding() const { return leavingOnboarding_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString currentIdentity() const;
    void rebuild();
    void rebuildIfNeeded();
    void showOnboarding();

    AppModel& model_; // non-owning: outlives the window
    QPointer<QSplitter> split_;
    QPointer<SidebarView> sidebar_;
    QPointer<DetailView> detail_;
    QPointer<OnboardingView> onboarding_;
    QString identity_;
    std::string builtTheme_;
    QPixmap outgoing_; // the columns as drawn in the theme being left
    QPointer<OGhost> leavingColumns_;
    QPointer<OGhost> leavingOnboarding_;
    bool rebuildQueued_ = false;
    std::function<void(DetailView&)> detailSetup_;
};

} // namespace ovra
