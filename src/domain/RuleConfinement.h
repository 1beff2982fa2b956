#pragma once
// Where the items of cleanup rules may lie, built in or loaded: below the home but outside its
// content folders (Downloads only for a rule's installer or partial-download files lying
// directly in it), outside credential stores (~/.ssh, ~/.gnupg, keyrings, password stores;
// browser profiles as a whole; browser login and cookie databases except for a privacy rule
// that names them), outside Ovra's own data; or strictly below a system junk folder that a
// built-in rule names (/var/log, /var/crash). Nothing may contain such a place either: the
// home's ~/.local is as bad as its keyrings.
//
// A rule is checked when a library is decoded (patternBreach: text only, any home), and each
// item again when found and when removed (itemBreach: the location as judged, with the home's
// real folders). Immutable; any thread.
#include "domain/CleanupDefinition.h"
#include "domain/ItemOrigin.h"
#include "shared/OvraSafetyRules.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class RuleConfinement {
public:
    // `home` with its links resolved; `contentFolders` and `ownData` absolute, links resolved.
    RuleConfinement(const std::filesystem::path& home, const std::vector<std::filesystem::path>& contentFolders,
                    const std::vector<std::filesystem::path>& ownData);

    // Why `pattern` may not stand in `rule`: it leaves the home ("~/..", "~" alone, a glob as
    // the first folder), names or holds a content folder, a credential store or Ovra's own
    // data, or is absolute but not strictly below a built-in system junk folder ("/*").
    static std::optional<std::string> patternBreach(const std::string& pattern, const CleanupDefinition& rule);
    // The first breach among the rule's paths, as "<pattern>: <reason>".
    static std::optional<std::string> ruleBreach(const CleanupDefinition& rule);

    // Why an item of `origin` may not be at `location` (absolute, as the safety engine judges
    // it); nothing for an item picked by hand.
    std::optional<std::string> itemBreach(const std::filesystem::path& location, ItemOrigin origin) const;

    // The folders, canonical, that the built-in rules name as system junk roots.
    static const std::vector<ComponentList>& systemJunkRoots();

    // The user-facing reason of a refused item.
    static constexpr const char* kReasonOutside = "不在清理规则允许的位置，已拒绝";

private:
    ComponentList home_;                 // canonical
    std::vector<ComponentList> content_; // canonical, absolute
    std::vector<ComponentList> ownData_; // canonical, absolute
    ComponentList downloads_;            // the user's download folder, canonical
};

} // namespace ovra
