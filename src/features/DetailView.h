#pragma once
// The page column of the main window: over the app background, the Full Disk Access banner
// when it is due and the page of the selected module. A new selection replaces the page (and
// its view state); the same selection again keeps it. GUI thread only.
#include "domain/ModuleID.h"
#include "features/PageRoute.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace ovra {

class AppModel;
class PermissionBanner;

class DetailView : public QWidget {
    Q_OBJECT
public:
    // Builds the page of a route. Pages of subsystems not built yet show an empty state.
    using PageFactory = std::function<QWidget*(const PageRoute& route, AppModel& model)>;

    explicit DetailView(AppModel& model, QWidget* parent = nullptr);

    // Replaces the page builder (later subsystems, tests) and rebuilds the current page.
    void setPageFactory(PageFactory factory);

    const PageRoute& route() const { return route_; }
    QWidget* page() const { return page_; }
    PermissionBanner* banner() const;

    // The stand-in page: an empty state with the module's title.
    static QWidget* placeholderPage(const PageRoute& route, AppModel& model);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showSelection(bool force);
    void showBanner();

    AppModel& model_;  // non-owning: outlives the window
    PageFactory factory_;
    QVBoxLayout* stack_ = nullptr;
    QPointer<PermissionBanner> banner_;
    QPointer<QWidget> page_;
    std::optional<std::optional<ModuleID>> identity_;  // the selection the page was built for
    PageRoute route_;
};

} // namespace ovra
