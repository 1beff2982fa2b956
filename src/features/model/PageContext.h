#pragma once
// What a page is built with: the services, the stored settings and the app-wide state (the
// live figures of the background monitor, the interface settings and the cleaning sessions).
// Pages keep what they need of it; the context itself is a value passed at construction.
#include <memory>

namespace ovra {

class AppModel;
class Defaults;
class OvraEnvironment;

struct PageContext {
    std::shared_ptr<OvraEnvironment> env; // every service of the app
    std::shared_ptr<Defaults> settings;   // the stored settings, with change notification
    AppModel* app = nullptr;              // non-owning: outlives every page (GUI thread)
};

} // namespace ovra
