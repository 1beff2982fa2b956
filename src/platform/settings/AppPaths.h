#pragma once
// The app's own folders, after the XDG base directory rules.
#include <filesystem>

namespace ovra {

struct AppPaths {
    std::filesystem::path dataDir;    // $XDG_DATA_HOME/Ovra: history, metrics, benchmarks, definitions
    std::filesystem::path configFile; // $XDG_CONFIG_HOME/Ovra/Ovra.conf
    std::filesystem::path logDir;     // $XDG_STATE_HOME/Ovra/log
    std::filesystem::path cacheDir;   // $XDG_CACHE_HOME/Ovra

    // Read from the environment now (HOME and XDG_*); folders are not created.
    static AppPaths fromEnvironment();
};

} // namespace ovra
