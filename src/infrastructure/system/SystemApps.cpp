/*
 * Lists the applications installed for the whole system and removes one of them on request.
 * Listing reads two places below the configured roots: the desktop entries of distribution
 * packages and Flatpak's app folder. Each result carries an origin, and that origin later selects
 * the path for the removability check, the removal and the hint for removing by hand. Sizes of
 * package apps are looked up separately, through dpkg's record of which package owns a desktop
 * entry. Removing a package relies on the same record twice: before the request to agree with
 * PackageKit on the package, and afterwards to decide whether it is really gone.
 */
#include "infrastructure/system/SystemApps.h"

#include "design/locale/DesktopEntryLocale.h"
#include "design/locale/Localization.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/DesktopSession.h"
#include "platform/privileged/DpkgDatabase.h"
#include "platform/privileged/FlatpakSystemHelper.h"
#include "platform/privileged/PackageKitClient.h"

#include <algorithm>
#include <system_error>

namespace ovra {
namespace fs = std::filesystem;

namespace {

// An unreadable or missing folder yields an empty list, and an error partway keeps the names read
// so far. Sorting is needed because directory iteration has no defined order.
std::vector<fs::path> sortedChildren(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The last root is the bare `root`, because DpkgDatabase::under is given that and not a dpkg
// folder.
SystemApps::Roots SystemApps::Roots::under(const fs::path& root) {
    return {root / "usr/share/applications", root / "var/lib/flatpak", root};
}

std::vector<InstalledApp> SystemApps::list() const {
    const auto desktops = DesktopSession::currentNames();
    const std::string locale = desktopEntryLocale();
    std::vector<InstalledApp> apps;
    for (const auto& found : desktopEntryFiles(roots_.applications)) {
        const auto& file = found.file;
        const auto entry = readDesktopEntry(found);
        // A settings dialog of the desktop is part of it, not an app to remove on its own.
        if (!entry || !entry->isUserApplication(desktops)) continue;
        // `plain` stays independent of the locale and is never blank unless the id is; it also
        // stands in when the localized name is empty.
        const std::string plain = entry->value("Name").empty() ? entry->id : entry->value("Name");
        const std::string name = entry->localizedValue("Name", locale);
        apps.push_back(
            {file.string(), name.empty() ? plain : name, entry->id, file, 0, InstalledApp::Origin::systemPackage, {}, plain});
    }
    const fs::path exports = roots_.flatpak / "exports/share/applications";
    for (const auto& folder : sortedChildren(roots_.flatpak / "app")) {
        const std::string id = folder.filename().string();
        // "current" names the active arch and branch: "x86_64/stable".
        std::error_code ec;
        const fs::path current = fs::read_symlink(folder / "current", ec);
        // A relative "x86_64/stable" has two components and passes; a missing link, an absolute
        // target or any other depth skips the app, since no ref could be built from it.
        if (ec || current.is_absolute() || std::distance(current.begin(), current.end()) != 2) continue;
        std::string name = id, plain = id;
        const auto entry = readDesktopEntry(exports / (id + ".desktop"));
        // A missing or unreadable exported entry does not hide the app, which is then listed under
        // its id; only an entry that says it is no user application does.
        if (entry && !entry->isUserApplication(desktops)) continue;
        if (entry && !entry->value("Name").empty()) {
            plain = entry->value("Name");
            name = entry->localizedValue("Name", locale);
        }
        // For id "org.example.App" and the link above, the ref is
        // "app/org.example.App/x86_64/stable"; remove() hands it to the Flatpak helper.
        apps.push_back({folder.string(), name, id, folder, 0, InstalledApp::Origin::systemFlatpak,
                        "app/" + id + "/" + current.string(), plain});
    }
    return apps;
}

// Entries without a known owner or size are absent from the map rather than zero. Two entries of
// one package each get its full size, so adding up the values would count that package twice.
std::map<fs::path, std::int64_t> SystemApps::packageSizes(const std::vector<fs::path>& entries) const {
    std::map<fs::path, std::int64_t> out;
    if (entries.empty()) return out;
    const DpkgDatabase dpkg = DpkgDatabase::under(roots_.packages);
    const auto owners = dpkg.owners(entries);
    if (!owners || owners->empty()) return out;
    std::vector<std::string> packages;
    for (const auto& [entry, names] : *owners) packages.push_back(names.front());
    const auto sizes = dpkg.installedSizes(packages);
    if (!sizes) return out;
    for (const auto& [entry, names] : *owners)
        if (const auto it = sizes->find(names.front()); it != sizes->end()) out[entry] = it->second;
    return out;
}

// A failed lookup and a file without an owner both give nullopt; with several owners the first is
// taken.
std::optional<std::string> SystemApps::dpkgOwner(const fs::path& file) const {
    const auto owners = DpkgDatabase::under(roots_.packages).owners(file);
    if (!owners || owners->empty()) return std::nullopt;
    return DpkgDatabase::packageName(owners->front());
}

std::string SystemApps::manualRemoval(const InstalledApp& app) const {
    if (app.origin == InstalledApp::Origin::systemFlatpak)
        return oLocF("可在终端运行「flatpak uninstall --system %@」删除", {app.bundleID});
    if (const auto package = dpkgOwner(app.url)) return oLocF("可在终端运行「sudo apt remove %@」删除", {*package});
    return oLoc("请用发行版的软件包管理器删除");
}

SystemAppRemover::SystemAppRemover(std::shared_ptr<PackageKitClient> packageKit, std::shared_ptr<FlatpakSystemHelper> flatpak,
                                   std::shared_ptr<const DpkgDatabase> dpkg)
    : packageKit_(std::move(packageKit)), flatpak_(std::move(flatpak)), dpkg_(std::move(dpkg)) {}

// Tells only whether the needed service is there; remove() can still refuse the app.
bool SystemAppRemover::canRemove(const InstalledApp& app) const {
    if (app.origin == InstalledApp::Origin::systemFlatpak) return flatpak_ && flatpak_->available();
    return packageKit_ && packageKit_->available();
}

Expected<void> SystemAppRemover::remove(const InstalledApp& app) const {
    if (app.origin == InstalledApp::Origin::systemFlatpak) {
        if (!flatpak_ || !flatpak_->available()) return DomainError{oLoc("没有 Flatpak 系统助手")};
        return flatpak_->uninstall(app.flatpakRef);
    }
    if (!packageKit_ || !packageKit_->available()) return DomainError{oLoc("没有 PackageKit")};
    const std::string entry = app.url.string();
    const auto named = packageKit_->packagesOwning(app.url);
    if (!named || named->empty()) return DomainError{oLocF("没有已安装的软件包包含 %@", {entry})};
    if (named->size() > 1) return DomainError{oLocF("PackageKit 说 %@ 属于多个软件包，未删除任何内容", {entry})};
    const std::string& packageID = named->front();
    // dpkg's record decides which package this is; PackageKit's answer must agree with it.
    const auto owners = dpkg_ ? dpkg_->owners(app.url) : std::nullopt;
    // This also rejects a null `dpkg_`, which the state check after the removal relies on.
    if (!owners || owners->size() != 1)
        return DomainError{oLocF("无法从 dpkg 的记录确认 %@ 属于哪个软件包，未删除任何内容", {entry})};
    const std::string& owner = owners->front();
    const std::string ownerArch = DpkgDatabase::packageArchitecture(owner);
    const std::string packageArch = PackageKitClient::packageArchitecture(packageID);
    // Architectures are compared only when both are known: "amd64" against "i386" is refused,
    // "amd64" against an empty one passes on the name alone.
    if (PackageKitClient::packageName(packageID) != DpkgDatabase::packageName(owner) ||
        (!ownerArch.empty() && !packageArch.empty() && ownerArch != packageArch))
        return DomainError{oLocF("PackageKit 给出的软件包 %@ 不是 dpkg 记录的 %@，未删除任何内容",
                                 {PackageKitClient::packageName(packageID), owner})};
    if (auto removed = packageKit_->removePackages({packageID}); !removed) {
        if (removed.error().localizedDescription == PackageKitClient::serviceLeft)
            return DomainError{oLoc("PackageKit 在删除过程中退出，未移动任何文件")};
        return removed;
    }
    // Success is what dpkg's record shows afterwards, not what the service said: a missing
    // desktop entry proves nothing (the package may still be installed, its entry deleted or
    // moved by hand).
    switch (dpkg_->state(owner)) {
    case DpkgDatabase::State::gone: return {};
    case DpkgDatabase::State::installed:
        return DomainError{oLocF("PackageKit 报告已删除，但 %@ 仍已安装，未移动任何文件", {DpkgDatabase::packageName(owner)})};
    // An unreadable state leaves the switch and is reported as an error, never as a removal.
    case DpkgDatabase::State::unknown: break;
    }
    return DomainError{
        oLocF("PackageKit 报告已删除，但无法从 dpkg 的记录确认 %@ 已删除，未移动任何文件", {DpkgDatabase::packageName(owner)})};
}

} // namespace ovra
