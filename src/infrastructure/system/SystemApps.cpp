#include "infrastructure/system/SystemApps.h"

#include "common/AtomicFile.h"
#include "design/core/Localization.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/privileged/FlatpakSystemHelper.h"
#include "platform/privileged/PackageKitClient.h"

#include <algorithm>
#include <system_error>

namespace ovra {
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> sortedChildren(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

std::vector<SystemApp> SystemApps::list() const {
    std::vector<SystemApp> apps;
    for (const auto& file : sortedChildren(roots_.applications)) {
        if (file.extension() != ".desktop") continue;
        const auto entry = readDesktopEntry(file);
        if (!entry || !entry->isShownApplication()) continue;
        const std::string name = entry->value("Name").empty() ? entry->id : entry->value("Name");
        apps.push_back({InstalledApp{file.string(), name, entry->id, file, 0}, SystemApp::Origin::package, file, {}});
    }
    const fs::path exports = roots_.flatpak / "exports/share/applications";
    for (const auto& folder : sortedChildren(roots_.flatpak / "app")) {
        const std::string id = folder.filename().string();
        // "current" names the active arch and branch: "x86_64/stable".
        std::error_code ec;
        const fs::path current = fs::read_symlink(folder / "current", ec);
        if (ec || current.is_absolute() || std::distance(current.begin(), current.end()) != 2) continue;
        std::string name = id;
        const auto entry = readDesktopEntry(exports / (id + ".desktop"));
        if (entry && !entry->isShownApplication()) continue;
        if (entry && !entry->value("Name").empty()) name = entry->value("Name");
        apps.push_back({InstalledApp{folder.string(), name, id, folder, 0}, SystemApp::Origin::flatpak,
                        entry ? entry->file : fs::path(), "app/" + id + "/" + current.string()});
    }
    return apps;
}

std::optional<std::string> SystemApps::dpkgOwner(const fs::path& file) const {
    const std::string wanted = file.string();
    for (const auto& list : sortedChildren(roots_.dpkgInfo)) {
        if (list.extension() != ".list") continue;
        const auto text = readFile(list, 64u << 20);
        if (!text) continue;
        std::size_t at = 0;
        while (at < text->size()) {
            const std::size_t end = std::min(text->find('\n', at), text->size());
            if (std::string_view(*text).substr(at, end - at) == wanted) {
                // "<package>.list" or "<package>:<arch>.list"
                const std::string stem = list.stem().string();
                return stem.substr(0, stem.find(':'));
            }
            at = end + 1;
        }
    }
    return std::nullopt;
}

std::string SystemApps::manualRemoval(const SystemApp& app) const {
    if (app.origin == SystemApp::Origin::flatpak)
        return oLocF("可在终端运行「flatpak uninstall --system %@」删除", {app.app.bundleID});
    if (const auto package = dpkgOwner(app.desktopFile)) return oLocF("可在终端运行「sudo apt remove %@」删除", {*package});
    return oLoc("请用发行版的软件包管理器删除");
}

SystemAppRemover::SystemAppRemover(std::shared_ptr<PackageKitClient> packageKit, std::shared_ptr<FlatpakSystemHelper> flatpak)
    : packageKit_(std::move(packageKit)), flatpak_(std::move(flatpak)) {}

bool SystemAppRemover::canRemove(const SystemApp& app) const {
    if (app.origin == SystemApp::Origin::flatpak) return flatpak_ && flatpak_->available();
    return packageKit_ && packageKit_->available();
}

Expected<void> SystemAppRemover::remove(const SystemApp& app) const {
    if (app.origin == SystemApp::Origin::flatpak) {
        if (!flatpak_ || !flatpak_->available()) return DomainError{oLoc("没有 Flatpak 系统助手")};
        return flatpak_->uninstall(app.flatpakRef);
    }
    if (!packageKit_ || !packageKit_->available()) return DomainError{oLoc("没有 PackageKit")};
    const auto package = packageKit_->packageOwning(app.desktopFile);
    if (!package) return DomainError{oLocF("没有已安装的软件包包含 %@", {app.desktopFile.string()})};
    return packageKit_->removePackages({*package});
}

} // namespace ovra
