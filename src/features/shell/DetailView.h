#pragma once
// The page column of the main window: over the app background, the Full Disk Access banner
// when it is due and the page of the selected module. A new selection replaces the page (and
// its view state) with a crossfade; the same selection again keeps it. GUI thread only.
#include "design/controls/AppBackground.h"
#include "design/motion/OGhost.h"
#include "design/motion/OMotion.h"
#include "domain/ModuleID.h"
#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;
class QVBoxLayout;

namespace ovra {

class AppModel;
class PermissionBanner;

class DetailView : public QWidget {
    Q_OBJECT
public:
    // Builds the page of a route. Pages of subsystems not built yet show an empty state.
    using PageFactory = std::function<QWidget*(const PageRoute& route, const PageContext& context)>;

    // The old page fades out sinking by this much over the new one.
    static constexpr double pageTravel = 8;
    // After a page was left, its caches are given back this much later (the change has settled).
    static constexpr int releaseDelayMs = 1500;

    explicit DetailView(AppModel& model, QWidget* parent = nullptr);

    // Replaces the page builder (later subsystems, tests) and rebuilds the current page.
    void setPageFactory(PageFactory factory);

    const PageRoute& route() const { return route_; }
    // The page of the selection; a view that has not shown one yet builds it first.
    QWidget* page();
    PermissionBanner* banner() const;

    // The page's entrance: 0 when it starts, 1 when it has settled.
    double pageEntrance() const;
    // What the page column shows during a change: the page's holder, in place and drawn as it
    // is from the start, and over it the snapshots of the page and banner that are leaving.
    QWidget* pageHolder() const { return holder_; }
    OGhost* leavingPage() const { return leavingPage_; }
    OGhost* leavingBanner() const { return leavingBanner_; }

    // The stand-in page: an empty state with the module's title.
    static QWidget* placeholderPage(const PageRoute& route, const PageContext& context);
    // What pages are built with.
    PageContext context() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSelection(bool force, bool animate);
    void showBanner();
    void placePage();
    QPixmap leavingSnapshot();
    bool animating() const;

    AppModel& model_; // non-owning: outlives the window
    PageFactory factory_;
    QVBoxLayout* stack_ = nullptr;
    QPointer<PermissionBanner> banner_;
    QWidget* slot_ = nullptr;   // the page's place in the column
    QWidget* holder_ = nullptr; // fills the slot
    QTimer* release_ = nullptr;
    OAnimatedValue entrance_;
    QPointer<OGhost> leavingPage_;
    QPointer<OGhost> leavingBanner_;
    QPointer<QWidget> page_;
    bool pageDrawn_ = false;                          // the page has been on screen
    std::optional<std::optional<ModuleID>> identity_; // the selection the page was built for
    // The first page waits for the page factory or the first showing, whichever comes first: a
    // window whose factory is set before it shows builds only the page it shows.
    bool firstPageOwed_ = true;
    PageRoute route_;
    AppBackground::Cache background_;
};

} // namespace ovra
