#pragma once
// Builds the page of a route from the screen families; a family without the page yet gives the
// stand-in. GUI thread only.
class QWidget;

namespace ovra {

struct PageContext;
struct PageRoute;

QWidget* buildPage(const PageRoute& route, const PageContext& context);

} // namespace ovra
