/*
 * Confines cleanup rules to places where they may delete. patternBreach and ruleBreach judge a
 * rule by its pattern text, itemBreach judges one found location, and each answers a reason or
 * nothing. Both sides cut paths into canonical components and compare them with the same two
 * tables: guarded places below the home, and roots for absolute paths. Below the home whatever is
 * not guarded is allowed; elsewhere whatever is not under a root is refused. The item check also
 * knows the real content and own-data folders given to the constructor, which the static pattern
 * checks cannot see.
 */
#include "domain/RuleConfinement.h"

#include "common/Paths.h"
#include "domain/DefinitionsLibrary.h"
#include "shared/CanonicalText.h"
#include "shared/XdgUserDirs.h"

#include <algorithm>
#include <array>
#include <fnmatch.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

namespace ovra {

namespace {

// How a guarded place may meet a rule's item: a protected subtree may be neither named, nor
// entered, nor held; a holder (a browser profile) may not be named or held, but what lies
// inside it (its caches) may.
enum class Guard { subtree, holder };

// Only the rule's or item's side is canonicalized before a comparison, so a new entry must be
// written in canonical lower case or it will not match.
struct GuardedPlace {
    ComponentList rel; // below the home, canonical; components may be globs
    Guard guard;
    bool literalAtDecode = false; // a rule's glob is judged per item, not at decode
};

const std::vector<GuardedPlace>& guardedPlaces() {
    static const std::vector<GuardedPlace> places = [] {
        std::vector<GuardedPlace> out;
        // The content folders.
        for (const char* name :
             {"desktop", "documents", "downloads", "music", "pictures", "videos", "movies", "public", "templates"})
            out.push_back({{name}, Guard::subtree});
        // Credential stores.
        for (ComponentList rel : std::initializer_list<ComponentList>{{".ssh"},
                                                                      {".gnupg"},
                                                                      {".pki"},
                                                                      {".password-store"},
                                                                      {".local", "share", "keyrings"},
                                                                      {".local", "share", "kwalletd"},
                                                                      {".gnome2", "keyrings"}})
            out.push_back({std::move(rel), Guard::subtree});
        // Ovra's own data in its usual places (the real ones are added per home).
        for (ComponentList rel : std::initializer_list<ComponentList>{
                 {".local", "share", "ovra"}, {".config", "ovra"}, {".local", "state", "ovra"}, {".cache", "ovra"}})
            out.push_back({std::move(rel), Guard::subtree, true});
        // Browser profiles hold the login and cookie databases.
        for (ComponentList rel : std::initializer_list<ComponentList>{{".mozilla", "firefox", "*"},
                                                                      {".config", "mozilla", "firefox", "*"},
                                                                      {".config", "google-chrome", "*"},
                                                                      {".config", "chromium", "*"},
                                                                      {".config", "bravesoftware", "brave-browser", "*"},
                                                                      {".config", "microsoft-edge", "*"},
                                                                      {".config", "vivaldi", "*"}})
            out.push_back({std::move(rel), Guard::holder});
        return out;
    }();
    // Built once, on first use, and shared by the pattern and the item check, so an entry added
    // above takes effect in both. When several places are touched, the order decides which one the
    // reason names.
    return places;
}

// Browser login and cookie databases, by name (canonical).
const std::set<std::string>& credentialFileNames() {
    // Kept in canonical form, so "Login Data" on disk is found as "login data".
    static const std::set<std::string> names{"cookies", "cookies.sqlite", "logins.json", "key3.db",
                                             "key4.db", "signons.sqlite", "login data",  "login data for account",
                                             "web data"};
    return names;
}

// Extensions of installers and interrupted downloads: the files a rule may take from Downloads.
bool isInstallerExtension(const std::string& lowerExtension) {
    static const std::set<std::string> exts{"deb",  "rpm",  "appimage", "flatpakref", "flatpakrepo",
                                            "snap", "run",  "dmg",      "pkg",        "mpkg",
                                            "xip",  "part", "partial",  "crdownload", "download"};
    return exts.count(lowerExtension) > 0;
}

bool hasGlob(std::string_view text) { return text.find_first_of("*?[") != std::string_view::npos; }

std::string lowerExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".part" gives nothing, while
    // "setup.tar.DEB" gives "deb".
    if (dot == std::string::npos || dot == 0) return {};
    return canonicalLowerComponent(name.substr(dot + 1));
}

// Raw components of a pattern's text ("a//b" -> a, b); "." and ".." are kept to be refused.
ComponentList split(std::string_view text) {
    ComponentList out;
    while (!text.empty()) {
        const auto slash = text.find('/');
        const auto piece = text.substr(0, slash);
        // Empty pieces are dropped, so leading, doubled and trailing slashes do not matter:
        // "/a//b/" gives a, b.
        if (!piece.empty()) out.emplace_back(piece);
        if (slash == std::string_view::npos) break;
        text.remove_prefix(slash + 1);
    }
    return out;
}

ComponentList lowered(const ComponentList& list) {
    ComponentList out;
    for (const auto& c : list) out.push_back(canonicalLowerComponent(c));
    return out;
}

// How a list of components relates to a guarded place, component by component.
enum class Relation { none, ancestor, equal, inside };

template <class Match>
Relation relate(const ComponentList& x, const ComponentList& place, Match match) {
    // Only the shared length is compared; the lengths then decide the relation, told from the side
    // of x. Against {".config", "ovra"}, {".config"} is an ancestor and {".config", "ovra", "x"}
    // is inside. An empty x is an ancestor of a place.
    const auto n = std::min(x.size(), place.size());
    for (std::size_t i = 0; i < n; ++i)
        if (!match(x[i], place[i])) return Relation::none;
    if (x.size() < place.size()) return Relation::ancestor;
    return x.size() == place.size() ? Relation::equal : Relation::inside;
}

bool breaches(Guard guard, Relation r) {
    if (r == Relation::none) return false;
    return guard == Guard::subtree || r != Relation::inside;
}

// A found item (literal components) against a place whose components may be globs.
bool itemMatches(const std::string& item, const std::string& place) { return ::fnmatch(place.c_str(), item.c_str(), 0) == 0; }

// A rule's component against a place's: either one's glob may take the other.
bool patternMayMatch(const std::string& pattern, const std::string& place) {
    if (pattern == place) return true;
    // fnmatch cannot tell whether two globs share a match, so they are taken to overlap and the
    // rule is refused when in doubt.
    if (hasGlob(pattern) && hasGlob(place)) return true;
    // Tried both ways round: the rule's "key*" takes the place "keyrings", and the place's "*"
    // takes the rule's "default".
    return ::fnmatch(pattern.c_str(), place.c_str(), 0) == 0 || ::fnmatch(place.c_str(), pattern.c_str(), 0) == 0;
}

// "Downloads/<name>.<installer extension>": the one shape a rule may take from Downloads.
bool isInstallerInDownloads(const ComponentList& rel) {
    return rel.size() == 2 && rel[0] == "downloads" && isInstallerExtension(lowerExtension(rel[1])) &&
           !hasGlob(lowerExtension(rel[1]));
}

bool isDownloads(const GuardedPlace& p) { return p.rel.size() == 1 && p.rel[0] == "downloads"; }

ComponentList canonicalOf(const std::filesystem::path& p) { return OvraSafetyRules::canonicalLower(pathComponents(p)); }

} // namespace

const std::vector<ComponentList>& RuleConfinement::systemJunkRoots() {
    static const std::vector<ComponentList> roots = [] {
        std::vector<ComponentList> out;
        // Parses without exceptions; a broken text yields a discarded value, which is no object.
        // The roots then stay empty and every absolute path is refused.
        const auto library = nlohmann::json::parse(builtInDefinitionsJson(), nullptr, false);
        if (!library.is_object() || !library.contains("definitions")) return out;
        for (const auto& definition : library["definitions"]) {
            if (!definition.is_object() || !definition.contains("paths")) continue;
            for (const auto& path : definition["paths"]) {
                if (!path.is_string()) continue;
                const auto text = path.get<std::string>();
                if (text.empty() || text.front() != '/') continue;
                const auto raw = split(text);
                ComponentList root{"/"};
                for (std::size_t i = 0; i + 1 < raw.size() && !hasGlob(raw[i]); ++i) root.push_back(raw[i]);
                // A root names a folder two levels down at least: "/var" or "/" would be no confinement.
                if (root.size() < 3) continue;
                root = OvraSafetyRules::canonicalLower(root);
                if (std::find(out.begin(), out.end(), root) == out.end()) out.push_back(std::move(root));
            }
        }
        return out;
    }();
    return roots;
}

RuleConfinement::RuleConfinement(const std::filesystem::path& home, const std::vector<std::filesystem::path>& contentFolders,
                                 const std::vector<std::filesystem::path>& ownData)
    : home_(canonicalOf(home)) {
    // Relative folders are dropped, since their components could not line up with those of an
    // absolute location.
    for (const auto& f : contentFolders)
        if (f.is_absolute()) content_.push_back(canonicalOf(f));
    for (const auto& f : ownData)
        if (f.is_absolute()) ownData_.push_back(canonicalOf(f));
    // Kept apart from content_ so that itemBreach can let installers through in this one folder.
    // Stays empty when no download folder is found, and itemBreach tests for that.
    if (const auto downloads = XdgUserDirs::folderFor(home, "DOWNLOAD")) downloads_ = canonicalOf(*downloads);
}

std::optional<std::string> RuleConfinement::patternBreach(const std::string& given, const CleanupDefinition& rule) {
    // A pattern anchored at an XDG folder is judged at that folder's usual place in the home:
    // a user folder is a content folder wherever user-dirs.dirs puts it.
    std::string pattern = given;
    if (const std::string_view anchor = definitionPatternAnchor(given); !anchor.empty()) {
        static const std::pair<std::string_view, std::string_view> usual[] = {
            {"$XDG_CACHE_HOME", "~/.cache"},       {"$XDG_CONFIG_HOME", "~/.config"},   {"$XDG_DATA_HOME", "~/.local/share"},
            {"$XDG_DOWNLOAD_DIR", "~/Downloads"},  {"$XDG_DESKTOP_DIR", "~/Desktop"},   {"$XDG_DOCUMENTS_DIR", "~/Documents"},
            {"$XDG_MUSIC_DIR", "~/Music"},         {"$XDG_PICTURES_DIR", "~/Pictures"}, {"$XDG_VIDEOS_DIR", "~/Videos"},
            {"$XDG_TEMPLATES_DIR", "~/Templates"}, {"$XDG_PUBLICSHARE_DIR", "~/Public"}};
        const auto* found = std::find_if(std::begin(usual), std::end(usual), [&](const auto& u) { return u.first == anchor; });
        if (found == std::end(usual)) return std::nullopt; // refused elsewhere
        pattern = std::string(found->second) + given.substr(anchor.size());
    }
    const bool inHome = pattern == "~" || pattern.rfind("~/", 0) == 0;
    if (!inHome && (pattern.empty() || pattern.front() != '/')) return std::nullopt; // refused elsewhere
    const ComponentList raw = split(inHome ? std::string_view(pattern).substr(1) : std::string_view(pattern));
    // Has to precede the comparisons, which do not resolve dots: "~/.cache/../.ssh" would look
    // like something inside .cache.
    if (std::any_of(raw.begin(), raw.end(), [](const std::string& c) { return c == "." || c == ".."; }))
        return std::string("路径含有 \".\" 或 \"..\"，可能越出允许的位置");
    const ComponentList c = lowered(raw);

    if (!inHome) {
        for (const auto& root : systemJunkRoots()) {
            // The root's leading "/" is dropped because split yields none for the pattern.
            const ComponentList rel(root.begin() + 1, root.end());
            if (c.size() > rel.size() && std::equal(rel.begin(), rel.end(), c.begin())) return std::nullopt;
        }
        return std::string("绝对路径不在内置规则的系统垃圾目录之下");
    }
    if (c.empty()) return std::string("规则指向整个主目录");
    // A glob here could stand for .ssh or Documents as easily as for a cache folder.
    if (hasGlob(c.front())) return std::string("主目录下的第一层不能是通配符");

    const bool installer = isInstallerInDownloads(c);
    for (const auto& place : guardedPlaces()) {
        // Lifts the Downloads entry alone; the other places are still checked.
        if (installer && isDownloads(place)) continue;
        const auto r = relate(c, place.rel, [&](const std::string& a, const std::string& b) {
            return place.literalAtDecode ? a == b : patternMayMatch(a, b);
        });
        if (breaches(place.guard, r))
            return "规则触及受保护的位置 ~/" + [&] {
                std::string joined;
                for (const auto& piece : place.rel) joined += (joined.empty() ? "" : "/") + piece;
                return joined;
            }();
    }
    // A last component with a glob is let through, because what it will match is unknown here;
    // itemBreach judges the names actually found.
    if (!hasGlob(c.back()) && credentialFileNames().count(c.back()) && rule.category != "privacy")
        return std::string("只有隐私规则可以指向浏览器登录与 Cookie 数据库");
    return std::nullopt;
}

std::optional<std::string> RuleConfinement::ruleBreach(const CleanupDefinition& rule) {
    // Stops at the first pattern in breach and puts its text before the reason. A rule without
    // paths has no breach.
    for (const auto& pattern : rule.paths)
        if (auto reason = patternBreach(pattern, rule)) return pattern + ": " + *reason;
    return std::nullopt;
}

std::optional<std::string> RuleConfinement::itemBreach(const std::filesystem::path& location, ItemOrigin origin) const {
    if (origin == ItemOrigin::chosen) return std::nullopt;
    const ComponentList c = canonicalOf(location);
    const std::optional<std::string> refused = std::string(kReasonOutside);
    // The home itself takes this branch too, so it is refused unless it lies below a system root.
    if (c.size() <= home_.size() || !OvraSafetyRules::isInsideOrEqual(c, home_)) {
        for (const auto& root : systemJunkRoots())
            if (c.size() > root.size() && OvraSafetyRules::isInsideOrEqual(c, root)) return std::nullopt;
        return refused;
    }
    // Holds at least one component, since c is longer than home_ here; rel.back() below relies on
    // that.
    const ComponentList rel(c.begin() + static_cast<std::ptrdiff_t>(home_.size()), c.end());
    // Directly in the user's download folder, wherever user-dirs.dirs puts it (~/下载).
    const bool inXdgDownloads = !downloads_.empty() && c.size() == downloads_.size() + 1 &&
                                OvraSafetyRules::isInsideOrEqual(c, downloads_) &&
                                isInstallerExtension(lowerExtension(c.back())) && !hasGlob(lowerExtension(c.back()));
    const bool installer = isInstallerInDownloads(rel) || inXdgDownloads;
    for (const auto& place : guardedPlaces()) {
        if (installer && isDownloads(place)) continue;
        if (breaches(place.guard, relate(rel, place.rel, itemMatches))) return refused;
    }
    // These are real folder names, so they are compared as plain text; with fnmatch a "[" or "*"
    // in a name would act as a pattern.
    auto same = [](const std::string& a, const std::string& b) { return a == b; };
    ComponentList downloads = home_;
    downloads.emplace_back("downloads");
    for (const auto& folder : content_) {
        // An installer file is excused from both the usual and the configured download folder, as
        // either may be listed among the content folders.
        if (installer && (folder == downloads || folder == downloads_)) continue;
        // Any relation refuses: the item may not be the folder, hold it or lie in it.
        if (relate(c, folder, same) != Relation::none) return refused;
    }
    // Covers own data kept away from its usual places; installers get no exception here.
    for (const auto& folder : ownData_)
        if (relate(c, folder, same) != Relation::none) return refused;
    // Files inside a browser profile pass the holder entry above, so its databases are caught by
    // name: ~/.config/chromium/Default/Cookies is refused to a cleanup rule and left to a privacy
    // rule.
    if (credentialFileNames().count(rel.back()) && origin != ItemOrigin::privacyRule) return refused;
    return std::nullopt;
}

} // namespace ovra
