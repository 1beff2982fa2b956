#include "shared/OvraSafetyRules.h"

#include "common/Format.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "shared/CanonicalText.h"
#include "shared/OvraHelperSecurity.h"

#include <algorithm>

namespace ovra {
namespace {

constexpr const char* kRootReason = "不允许删除根目录";
constexpr const char* kUpwardReason = "路径包含非法的上跳分量";
constexpr const char* kVolumeReason = "不允许删除卷的挂载根";
constexpr const char* kKeysReason = "密钥目录受保护，禁止删除";
constexpr const char* kAreaReason = "位于受保护区域，禁止删除";

// The reason naming a location: `format` is one whole sentence with a "%@" for the name.
std::string naming(const char* format, const std::string& name) {
    // Names come from the disk and may hold bytes that are not UTF-8; the reason is UI text.
    return cformat(format, {sanitizeUtf8(name)});
}

// Whole components as the caller meant them: a component holding "/" is split, empty and
// "." pieces are dropped, and a leading "/" marks the list as absolute.
ComponentList normalizedComponents(const ComponentList& given) {
    ComponentList out;
    for (size_t i = 0; i < given.size(); ++i) {
        const std::string& comp = given[i];
        if (i == 0 && !comp.empty() && comp.front() == '/') out.emplace_back("/");
        std::string_view rest(comp);
        while (!rest.empty()) {
            const size_t slash = rest.find('/');
            const std::string_view piece = rest.substr(0, slash);
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            if (piece.empty() || piece == ".") continue;
            out.emplace_back(piece);
        }
    }
    return out;
}

ComponentList canonicalOfPath(const std::string& path) { return OvraSafetyRules::canonicalLower(pathComponents(path)); }

template <class Container>
Container canonicalPaths(std::initializer_list<const char*> paths) {
    Container out;
    for (const char* p : paths) out.insert(out.end(), canonicalOfPath(p));
    return out;
}

// "/private/var|etc|tmp/..." is the same place as "/var|etc|tmp/...".
ComponentList foldedPrivate(ComponentList list) {
    if (list.size() >= 3 && list[1] == "private" && (list[2] == "var" || list[2] == "etc" || list[2] == "tmp"))
        list.erase(list.begin() + 1);
    return list;
}

ComponentList appended(ComponentList base, const ComponentList& tail) {
    base.insert(base.end(), tail.begin(), tail.end());
    return base;
}

} // namespace

const std::set<ComponentList>& OvraSafetyRules::denyExactStatic() {
    static const std::set<ComponentList> list = [] {
        // "/Users" and "/Volumes" go with the users root and the mount-point test below.
        auto out = canonicalPaths<std::set<ComponentList>>(
            {"/Users", "/Volumes", "/home", "/root", "/media", "/mnt", "/srv", "/var", "/var/cache", "/var/log"});
        for (const auto& root : OvraHelperSecurity::deletableRoots()) out.insert(canonicalOfPath(root));
        return out;
    }();
    return list;
}

const std::vector<ComponentList>& OvraSafetyRules::denySubtreesStatic() {
    static const auto list = canonicalPaths<std::vector<ComponentList>>({"/usr", "/bin", "/sbin", "/opt", "/etc", "/var/db",
                                                                         "/boot", "/dev", "/proc", "/sys", "/run", "/lib",
                                                                         "/lib64", "/lib32", "/var/lib", "/var/spool", "/snap"});
    return list;
}

const std::vector<ComponentList>& OvraSafetyRules::allowExceptionsStatic() {
    // Compared on the caller's letter case: /usr/LOCAL is another folder inside /usr.
    static const std::vector<ComponentList> list{{"/", "usr", "local"}};
    return list;
}

const std::set<std::string>& OvraSafetyRules::protectedHomeChildrenLower() {
    static const std::set<std::string> names{"library", "documents", "desktop", "downloads", "pictures",
                                             "movies",  "music",     "videos",  "templates", "public"};
    return names;
}

const std::vector<ComponentList>& OvraSafetyRules::protectedLibrarySubtreesLower() {
    static const std::vector<ComponentList> list{{"library", "mobile documents"},
                                                 {"library", "cloudstorage"},
                                                 {"library", "mail"},
                                                 {"library", "messages"},
                                                 {"library", "keychains"}};
    return list;
}

const std::vector<ComponentList>& OvraSafetyRules::protectedLibraryExactLower() {
    static const std::vector<ComponentList> list{
        {"library", "application support"}, {"library", "group containers"}, {"library", "containers"}};
    return list;
}

const std::set<std::string>& OvraSafetyRules::protectedPackageSuffixesLower() {
    static const std::set<std::string> names{"photoslibrary", "photolibrary", "aplibrary",     "migratedaperturelibrary",
                                             "musiclibrary",  "tvlibrary",    "imovielibrary", "fcpbundle"};
    return names;
}

const std::set<std::string>& OvraSafetyRules::usersRootsLower() {
    static const std::set<std::string> names{"users", "home"};
    return names;
}

OvraSafetyRules::OvraSafetyRules(const std::optional<std::filesystem::path>& home,
                                 const std::vector<std::filesystem::path>& userContentFolders) {
    if (!home) return;
    const auto standardHome = standardized(home->is_absolute() ? *home : std::filesystem::absolute(*home));
    const ComponentList h = canonicalLower(pathComponents(standardHome));

    extraDenyExact_.insert(h);
    for (const auto& name : protectedHomeChildrenLower()) extraDenyExact_.insert(appended(h, {name}));
    for (const auto& entry : protectedLibraryExactLower()) extraDenyExact_.insert(appended(h, entry));
    for (const auto& folder : userContentFolders) {
        if (!folder.is_absolute()) continue;
        const ComponentList c = canonicalLower(pathComponents(folder));
        if (c.size() < 2 || c == h) continue;
        extraDenyExact_.insert(c);
    }

    extraDenySubtrees_.push_back(appended(h, {".ssh"}));
    extraDenySubtrees_.push_back(appended(h, {".gnupg"}));
    for (const auto& entry : protectedLibrarySubtreesLower()) extraDenySubtrees_.push_back(appended(h, entry));
}

ComponentList OvraSafetyRules::canonicalLower(const ComponentList& components) {
    ComponentList out;
    out.reserve(components.size());
    for (const auto& comp : components) out.push_back(canonicalLowerComponent(comp));
    return foldedPrivate(std::move(out));
}

bool OvraSafetyRules::isInsideOrEqual(const ComponentList& path, const ComponentList& root) {
    if (path.size() < root.size()) return false;
    return std::equal(root.begin(), root.end(), path.begin());
}

std::optional<std::string> OvraSafetyRules::denyReasonForResolvedComponents(const ComponentList& components) const {
    const ComponentList g = normalizedComponents(components);
    const ComponentList c = canonicalLower(g);
    auto gAt = [&](size_t index) { return index < g.size() ? g[index] : std::string(); };

    // 1. The root.
    if (c.empty() || (c.size() == 1 && c[0] == "/")) return kRootReason;
    // 2. Upward components.
    if (std::find(c.begin(), c.end(), "..") != c.end()) return kUpwardReason;
    // 3. A volume's mount point, or the folder of a user's mounts: /media/<label> or
    // /media/<user>, /mnt/<name>, /Volumes/<name>. A third level under /media is either a user's
    // volume or a folder on a volume mounted at /media/<label>, so it is left to the removal,
    // which never enters or removes a mount point. (/run/media/<user>/<label> lies in /run, a protected area.)
    if (c.size() == 3 && (c[1] == "volumes" || c[1] == "media" || c[1] == "mnt")) return kVolumeReason;
    // 4. Exact locations.
    if (denyExactStatic().count(c) || extraDenyExact_.count(c))
        return naming("“%@” 是受保护的系统/用户目录", g.empty() ? std::string() : g.back());
    // 5. Library packages, first from the root.
    for (const auto& comp : c) {
        const size_t dot = comp.rfind('.');
        if (dot == std::string::npos) continue;
        if (protectedPackageSuffixesLower().count(comp.substr(dot + 1)))
            return naming("“%@” 是受保护的图库/资料库，禁止删除", comp);
    }
    // 6. Every user's home folder.
    if (c.size() >= 2 && usersRootsLower().count(c[1])) {
        if (c.size() == 3) return naming("“%@” 是受保护的用户主目录", gAt(2));
        if (c.size() == 4 && protectedHomeChildrenLower().count(c[3])) return naming("“%@” 是受保护的用户内容目录", gAt(3));
        if (c.size() >= 4 && (c[3] == ".ssh" || c[3] == ".gnupg")) return kKeysReason;
        const ComponentList r(c.begin() + std::min<size_t>(3, c.size()), c.end());
        for (const auto& entry : protectedLibrarySubtreesLower())
            if (isInsideOrEqual(r, entry))
                return naming("“%@” 是受保护的用户数据目录（云同步/邮件/备份），禁止删除", entry.back());
        for (const auto& entry : protectedLibraryExactLower())
            if (r == entry) return naming("“%@” 是受保护的应用数据根目录，禁止整体删除", entry.back());
    }
    // 7. System areas, with the exceptions inside them.
    // The exception is compared on the caller's own letter case.
    const ComponentList exact = foldedPrivate(g);
    for (const auto& root : denySubtreesStatic()) {
        if (!isInsideOrEqual(c, root)) continue;
        const bool excepted = std::any_of(allowExceptionsStatic().begin(), allowExceptionsStatic().end(),
                                          [&](const ComponentList& ex) { return isInsideOrEqual(exact, ex); });
        if (!excepted) return kAreaReason;
    }
    // 8. The home's own protected areas.
    for (const auto& root : extraDenySubtrees_)
        if (isInsideOrEqual(c, root)) return kAreaReason;
    return std::nullopt;
}

std::optional<std::string> OvraSafetyRules::denyReason(const std::filesystem::path& location) const {
    std::filesystem::path p = location;
    if (!p.empty() && !p.is_absolute()) {
        std::error_code ec;
        p = std::filesystem::absolute(p, ec);
        if (ec) p = location;
    }
    return denyReasonForResolvedComponents(pathComponents(resolvingSymlinksInParent(p)));
}

bool OvraSafetyRules::isAllowed(const std::filesystem::path& location) const { return !denyReason(location).has_value(); }

} // namespace ovra
