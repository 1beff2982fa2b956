#pragma once
// The app's safety engine: the shared path rules for the signed-in user's home, plus one
// rule of its own: what lies in the home's content folders may go to the Trash but is never
// deleted for good. The items of cleanup rules are confined further (RuleConfinement).
// Immutable; every member may run on any number of threads at once.
#include "domain/RuleConfinement.h"
#include "domain/SafetyEngine.h"
#include "shared/OvraSafetyRules.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace ovra {

class DefaultSafetyEngine : public SafetyEngine {
public:
    // Reads the home's XDG user folders (user-dirs.dirs) as further content folders.
    explicit DefaultSafetyEngine(const std::filesystem::path& home);
    // `ownData`: Ovra's own folders; absent, those of `home` after the XDG base rules.
    DefaultSafetyEngine(const std::filesystem::path& home, const std::vector<std::filesystem::path>& userContentFolders,
                        const std::optional<std::vector<std::filesystem::path>>& ownData = std::nullopt);

    // Ovra's data, configuration, state and cache folders of `home`: the XDG_* variables when
    // `home` is this process's home and they hold absolute paths, else the defaults below it.
    static std::vector<std::filesystem::path> ownDataFolders(const std::filesystem::path& home);

    // An item is judged by its own location: links are resolved in its parent path only, so a
    // link is judged where it lies (removing it never touches its target).
    SafetyVerdict verify(const std::filesystem::path& url, DeleteIntent intent) const override;
    // The same verdict, with the parent folders resolved once per walk.
    SafetyVerdict verifyWalked(const std::filesystem::path& url, DeleteIntent intent, FolderResolver& folders) const override;
    SafetyVerdict verifyWalkedText(std::string_view location, DeleteIntent intent, FolderResolver& folders) const override;

    // The location with its folders' links resolved, accepted only when no folder below the
    // home (or, outside the home, no folder at all) is a link: links in the home's own path
    // (/home -> /var/home) are the system's setup, links below it could lead anywhere.
    std::optional<std::filesystem::path> judgedLocation(const std::filesystem::path& url) const override;

    std::optional<std::string> originDenyReason(const std::filesystem::path& location, ItemOrigin origin) const override;
    bool isInContentFolder(const std::filesystem::path& location) const override;
    bool isInContentFolderWalked(const std::filesystem::path& location, FolderResolver& folders) const override;

    const OvraSafetyRules& rules() const { return rules_; }
    const std::vector<ComponentList>& contentRootsLower() const { return contentRootsLower_; }

    static constexpr const char* contentFolderReason = "内容目录中的文件仅支持移入废纸篓（可恢复），不支持彻底删除";

private:
    // The verdict for a location whose parent folders are resolved already.
    SafetyVerdict verdictForResolved(const std::filesystem::path& resolved, DeleteIntent intent) const;
    SafetyVerdict verdictForComponents(const ComponentList& components, DeleteIntent intent) const;
    bool isResolvedInContentFolder(const std::filesystem::path& resolved) const;
    bool areComponentsInContentFolder(const ComponentList& components) const;

    std::filesystem::path home_; // as given, standardized
    std::filesystem::path base_; // the home with its links resolved
    OvraSafetyRules rules_;
    std::vector<ComponentList> contentRootsLower_;
    std::optional<RuleConfinement> confinement_;
};

} // namespace ovra
