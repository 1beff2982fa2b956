#include "features/model/AppEvents.h"

namespace ovra {

AppEvents& AppEvents::shared() {
    static AppEvents* events = new AppEvents; // lives until exit; connections may outlive main()
    return *events;
}

} // namespace ovra
