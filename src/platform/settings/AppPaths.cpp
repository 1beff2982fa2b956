#include "platform/settings/AppPaths.h"

#include "common/Paths.h"

#include <cstdlib>

namespace ovra {

namespace {
std::filesystem::path xdg(const char* var, const char* fallbackBelowHome) {
    // Relative values are ignored, as the XDG base directory rules ask.
    if (const char* v = std::getenv(var); v && *v == '/') return v;
    return homeFolder() / fallbackBelowHome;
}
} // namespace

AppPaths AppPaths::fromEnvironment() {
    AppPaths p;
    p.dataDir = xdg("XDG_DATA_HOME", ".local/share") / "Ovra";
    p.configFile = xdg("XDG_CONFIG_HOME", ".config") / "Ovra" / "Ovra.conf";
    p.logDir = xdg("XDG_STATE_HOME", ".local/state") / "Ovra" / "log";
    p.cacheDir = xdg("XDG_CACHE_HOME", ".cache") / "Ovra";
    return p;
}

} // namespace ovra
