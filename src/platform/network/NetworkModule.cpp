#include "platform/network/NetworkModule.h"

#include "common/OvraLog.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace ovra::network_module {

namespace {

// The build tree the program was built in, the module's folder there, and the installed
// module's folder relative to the installed program's (all set by the build).
constexpr char kBuildTree[] = OVRA_BUILD_TREE;
constexpr char kBuiltModuleFolder[] = OVRA_BUILT_MODULE_FOLDER;
constexpr char kInstalledModuleFolder[] = OVRA_INSTALLED_MODULE_FOLDER;
constexpr char kModuleFile[] = "libovra-network.so";

// A program run from the build tree takes the module built beside it; an installed one only
// ever the one installed with it.
std::filesystem::path modulePath() {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const auto tree = std::filesystem::path(kBuildTree);
    const auto relative = program.lexically_relative(tree);
    if (!relative.empty() && *relative.begin() != "..") return std::filesystem::path(kBuiltModuleFolder) / kModuleFile;
    return (program.parent_path() / kInstalledModuleFolder / kModuleFile).lexically_normal();
}

const NetworkCalls* open() {
    const auto path = modulePath();
    void* module = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        OvraLog::app().error("Network module unavailable: %{public}s",
                             {path.empty() ? std::string("no program path") : dlerror()});
        return nullptr;
    }
    using Entry = const NetworkCalls* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(module, "ovra_network_calls"));
    if (!entry) {
        OvraLog::app().error("Network module unusable: %{public}s", {path.string()});
        return nullptr;
    }
    return entry(); // the module stays open for the program's life
}

} // namespace

const NetworkCalls* calls() {
    static const NetworkCalls* const loaded = open();
    return loaded;
}

} // namespace ovra::network_module
