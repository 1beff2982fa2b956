#pragma once
// The path rules both programs compile in: for any location, nothing (deletable as far as
// these rules go) or the Simplified Chinese reason why it must not be deleted.
// Immutable; every member may run on any thread at the same time.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ovra {

using ComponentList = std::vector<std::string>;

class OvraSafetyRules {
public:
    // No home (the daemon): only the system-wide and users-root tests apply.
    OvraSafetyRules() = default;
    // Rules for one home folder. `userContentFolders` are further content folders of that
    // home (the localized XDG user folders), as absolute paths; entries equal to the home
    // or to "/" are ignored.
    explicit OvraSafetyRules(const std::optional<std::filesystem::path>& home,
                             const std::vector<std::filesystem::path>& userContentFolders = {});

    // The reason for a list of path components (leading "/" for an absolute path). The
    // caller decides how far the path was prepared; the list is canonicalized here.
    std::optional<std::string> denyReasonForResolvedComponents(const ComponentList& components) const;
    // Standardizes the path and resolves links in its parent folders (an item is judged by
    // its own location), then asks for its components. Reads the disk for the links only.
    std::optional<std::string> denyReason(const std::filesystem::path& location) const;
    bool isAllowed(const std::filesystem::path& location) const;

    // NFC, then the full locale-independent lower-case mapping, per component; then
    // "/private/var|etc|tmp/..." folds to "/var|etc|tmp/...".
    static ComponentList canonicalLower(const ComponentList& components);
    // True when `path` is `root` or lies below it (whole components only).
    static bool isInsideOrEqual(const ComponentList& path, const ComponentList& root);

    const std::set<ComponentList>& extraDenyExact() const { return extraDenyExact_; }
    const std::vector<ComponentList>& extraDenySubtrees() const { return extraDenySubtrees_; }

    // The constant lists, canonical, built once per process.
    static const std::set<ComponentList>& denyExactStatic();
    static const std::vector<ComponentList>& denySubtreesStatic();
    static const std::vector<ComponentList>& allowExceptionsStatic();
    static const std::set<std::string>& protectedHomeChildrenLower();
    static const std::vector<ComponentList>& protectedLibrarySubtreesLower();
    static const std::vector<ComponentList>& protectedLibraryExactLower();
    static const std::set<std::string>& protectedPackageSuffixesLower();
    // Second components that make a path a user's home or something below it.
    static const std::set<std::string>& usersRootsLower();

private:
    std::set<ComponentList> extraDenyExact_;
    std::vector<ComponentList> extraDenySubtrees_;
};

} // namespace ovra
