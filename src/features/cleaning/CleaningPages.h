#pragma once
// The pages of this screen family, built for the detail column. GUI thread only.
class QWidget;

namespace ovra {

struct PageContext;
struct PageRoute;

// The family's page for a route it owns; nullptr while the page is not available.
QWidget* makeCleaningPage(const PageRoute& route, const PageContext& context);

} // namespace ovra
