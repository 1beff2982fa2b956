/*
 * Decides whether a location may be deleted and in which way. The constructor resolves the home
 * and the content folders once; each check then resolves the links in the location's parent path,
 * splits it into components and compares those with the prepared rules. The plain, walked and text
 * variants differ only in how they reach the components, and they share the same final comparison,
 * so a rule changed there changes for all of them. The walked variants keep resolved folders in
 * the caller's FolderResolver, not in the engine. originDenyReason() asks the confinement instead,
 * and judgedLocation() compares the resolved path with the one expected.
 */
#include "domain/DefaultSafetyEngine.h"

#include "common/FolderResolver.h"
#include "common/Paths.h"
#include "shared/XdgUserDirs.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace ovra {
namespace {

// An empty path is not made absolute, since that could turn it into the current folder. When the
// current folder cannot be read, the relative path is standardized as it is.
std::filesystem::path absoluteStandardized(const std::filesystem::path& p) {
    if (p.empty() || p.is_absolute()) return standardized(p);
    std::error_code ec;
    auto abs = std::filesystem::absolute(p, ec);
    return standardized(ec ? p : abs);
}

// Relative folders are dropped, because they would resolve against whatever folder the process
// runs in.
std::vector<std::filesystem::path> resolvedAll(const std::vector<std::filesystem::path>& folders) {
    std::vector<std::filesystem::path> out;
    for (const auto& f : folders)
        if (f.is_absolute()) out.push_back(resolvingSymlinks(f));
    return out;
}

} // namespace

DefaultSafetyEngine::DefaultSafetyEngine(const std::filesystem::path& home)
    : DefaultSafetyEngine(home, XdgUserDirs::read(home, XdgUserDirs::configHomeFor(home))) {}

// The default folder is listed even when a variable points elsewhere: with
// XDG_CACHE_HOME=/data/cache both .cache/Ovra below the home and /data/cache/Ovra are returned.
// The variables describe this process's user, so they are ignored for another home, and an unset,
// empty or relative value adds nothing.
std::vector<std::filesystem::path> DefaultSafetyEngine::ownDataFolders(const std::filesystem::path& home) {
    const auto standardHome = absoluteStandardized(home);
    const bool isProcessHome = standardHome == homeFolder();
    std::vector<std::filesystem::path> out;
    for (const auto& [variable, fallback] :
         {std::pair{"XDG_DATA_HOME", ".local/share"}, std::pair{"XDG_CONFIG_HOME", ".config"},
          std::pair{"XDG_STATE_HOME", ".local/state"}, std::pair{"XDG_CACHE_HOME", ".cache"}}) {
        out.push_back(standardHome / fallback / "Ovra");
        const char* value = std::getenv(variable);
        if (isProcessHome && value && *value == '/') out.push_back(standardized(std::filesystem::path(value) / "Ovra"));
    }
    return out;
}

DefaultSafetyEngine::DefaultSafetyEngine(const std::filesystem::path& home,
                                         const std::vector<std::filesystem::path>& userContentFolders,
                                         const std::optional<std::vector<std::filesystem::path>>& ownData) {
    // Locations are judged with their parent links resolved, so the rules are built for the
    // home as it resolves too: a home reached through a link (/home -> /var/home) would
    // otherwise never match its own protected folders.
    const auto base = resolvingSymlinks(absoluteStandardized(home));
    // Both spellings of the home are kept because judgedLocation() must recognise a path written
    // through the home's link as well as one already resolved.
    home_ = absoluteStandardized(home);
    base_ = base;
    const auto contentFolders = resolvedAll(userContentFolders);
    rules_ = OvraSafetyRules(base, contentFolders);

    // Roots are stored in the same canonical form the checks give a location, so the two can be
    // compared directly. A folder named both in the fixed list and in the user's own, such as
    // Documents, is stored once.
    auto add = [this](const std::filesystem::path& folder) {
        auto c = OvraSafetyRules::canonicalLower(pathComponents(folder));
        if (c.size() < 2 || std::find(contentRootsLower_.begin(), contentRootsLower_.end(), c) != contentRootsLower_.end())
            return;
        contentRootsLower_.push_back(std::move(c));
    };
    for (const char* name : {"Documents", "Desktop", "Pictures", "Movies", "Music", "Downloads",
                             // Linux content folders
                             "Videos", "Templates", "Public"})
        add(base / name);
    // A user folder setting may point at the home itself, which is how user-dirs.dirs marks a
    // folder as disabled. Taken as a content root it would forbid permanent deletion everywhere
    // below the home, so it is left out.
    const auto baseLower = OvraSafetyRules::canonicalLower(pathComponents(base));
    for (const auto& folder : contentFolders)
        if (OvraSafetyRules::canonicalLower(pathComponents(folder)) != baseLower) add(folder);
    // An ownData that is present but empty means no own folders at all; only an absent one falls
    // back to ownDataFolders().
    confinement_.emplace(base, contentFolders, resolvedAll(ownData ? *ownData : ownDataFolders(home)));
}

// Items the user chose are not confined by this check; other origins are measured against the
// confinement.
std::optional<std::string> DefaultSafetyEngine::originDenyReason(const std::filesystem::path& location, ItemOrigin origin) const {
    if (origin == ItemOrigin::chosen) return std::nullopt;
    return confinement_->itemBreach(resolvingSymlinksInParent(absoluteStandardized(location)), origin);
}

bool DefaultSafetyEngine::isInContentFolder(const std::filesystem::path& location) const {
    return isResolvedInContentFolder(resolvingSymlinksInParent(absoluteStandardized(location)));
}

// Must give the same answer as isInContentFolder(); the resolver only saves resolving the same
// parent folders again. The root "/" has no parent to resolve, so it takes the path-based route.
bool DefaultSafetyEngine::isInContentFolderWalked(const std::filesystem::path& location, FolderResolver& folders) const {
    // A location met in a walk is standardized and absolute already: judged on its text.
    if (const std::string& text = location.native(); text != "/" && isStandardizedAbsolute(text))
        return areComponentsInContentFolder(componentsOfStandardized(folders.resolvedInParentText(text)));
    return isResolvedInContentFolder(folders.resolvedInParent(absoluteStandardized(location)));
}

bool DefaultSafetyEngine::isResolvedInContentFolder(const std::filesystem::path& resolved) const {
    return areComponentsInContentFolder(pathComponents(resolved));
}

bool DefaultSafetyEngine::areComponentsInContentFolder(const ComponentList& components) const {
    const auto canonical = OvraSafetyRules::canonicalLower(components);
    return std::any_of(contentRootsLower_.begin(), contentRootsLower_.end(),
                       [&](const ComponentList& root) { return OvraSafetyRules::isInsideOrEqual(canonical, root); });
}

SafetyVerdict DefaultSafetyEngine::verify(const std::filesystem::path& url, DeleteIntent intent) const {
    return verdictForResolved(resolvingSymlinksInParent(absoluteStandardized(url)), intent);
}

SafetyVerdict DefaultSafetyEngine::verifyWalked(const std::filesystem::path& url, DeleteIntent intent,
                                                FolderResolver& folders) const {
    // A location met in a walk is standardized and absolute already: judged on its text,
    // without building paths (each of which keeps a list of its components).
    if (const std::string& text = url.native(); text != "/" && isStandardizedAbsolute(text))
        return verdictForComponents(componentsOfStandardized(folders.resolvedInParentText(text)), intent);
    return verdictForResolved(folders.resolvedInParent(absoluteStandardized(url)), intent);
}

// Builds a path only for text that is the root, relative or not standardized; verifyWalked() then
// handles it.
SafetyVerdict DefaultSafetyEngine::verifyWalkedText(std::string_view location, DeleteIntent intent,
                                                    FolderResolver& folders) const {
    if (location != "/" && isStandardizedAbsolute(location))
        return verdictForComponents(componentsOfStandardized(folders.resolvedInParentText(location)), intent);
    return verifyWalked(std::filesystem::path(location), intent, folders);
}

SafetyVerdict DefaultSafetyEngine::verdictForResolved(const std::filesystem::path& resolved, DeleteIntent intent) const {
    return verdictForComponents(pathComponents(resolved), intent);
}

// The shared path rules come first and bind both intents, so moving to the Trash does not get
// round them. Only then does the intent matter: if those rules pass Documents/a.txt below the
// home, trash allows it and permanent is denied with contentFolderReason.
SafetyVerdict DefaultSafetyEngine::verdictForComponents(const ComponentList& components, DeleteIntent intent) const {
    if (auto reason = rules_.denyReasonForResolvedComponents(components)) return SafetyVerdict::deny(*reason);
    if (intent == DeleteIntent::trash) return SafetyVerdict::allow();
    const auto canonical = OvraSafetyRules::canonicalLower(components);
    for (const auto& root : contentRootsLower_)
        if (OvraSafetyRules::isInsideOrEqual(canonical, root)) return SafetyVerdict::deny(contentFolderReason);
    return SafetyVerdict::allow();
}

std::optional<std::filesystem::path> DefaultSafetyEngine::judgedLocation(const std::filesystem::path& url) const {
    if (!isExactPath(url)) return std::nullopt;
    const auto resolved = resolvingSymlinksInParent(url);
    // The same location with only the home's own links resolved.
    std::filesystem::path expected = url;
    // With home_ /home/u and base_ /var/home/u, /home/u/x/f is expected at /var/home/u/x/f. If x
    // is a link to /mnt, the resolved path is /mnt/f, the two differ and no location is returned.
    // Outside both homes the path itself is the expectation, so any link among its folders is
    // refused.
    for (const auto* home : {&home_, &base_}) {
        if (home->empty() || !isSameOrInside(url, *home)) continue;
        expected = base_ / url.lexically_relative(*home);
        // The relative path of the home to itself is ".", so the home is set directly instead of
        // carrying that extra component.
        if (url == *home) expected = base_;
        break;
    }
    // Only parent links were resolved, so an item that is itself a link still passes and is judged
    // where it lies.
    if (standardized(expected) != resolved) return std::nullopt;
    return resolved;
}

} // namespace ovra
