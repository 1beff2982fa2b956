/*
 * Looks through the startup folders for launch items with a warning sign and lists each with the
 * payload files it starts. Every item, whatever its format, is read into a PlistValue, from which
 * buildHaystack makes the text searched for signatures and payloadPaths takes the files to check.
 * The first test that hits decides the verdict, which selects one of two groups and the note
 * shown. Safety checks come after the verdict, and a set of listed paths shared by all folders
 * keeps a file from appearing twice.
 */
#include "infrastructure/scanning/ThreatScanner.h"

#include "common/Paths.h"
#include "design/locale/Localization.h"
#include "platform/desktop/LaunchItemFiles.h"
#include "shared/XdgUserDirs.h"

#include <QString>

#include <algorithm>
#include <array>
#include <set>

namespace ovra {

namespace {

namespace fs = std::filesystem;

// Goes through QString because toLower there covers Unicode letters as well as ASCII. Both sides
// of a comparison must be lowered, or written in lowercase.
std::string lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

// Null both for a missing key and for a value that is not text. The pointer is borrowed, so use it
// only while `plist` lives.
const std::string* stringValue(const PlistValue& plist, std::string_view key) {
    const auto* v = plist.find(key);
    return v ? v->string() : nullptr;
}

// The words of "ProgramArguments" when it is a list of texts only.
std::optional<std::vector<std::string>> argumentList(const PlistValue& plist) {
    const auto* v = plist.find("ProgramArguments");
    const auto* list = v ? v->array() : nullptr;
    if (!list) return std::nullopt;
    std::vector<std::string> words;
    for (const auto& item : *list) {
        // One item that is not text rejects the whole list, so callers never work with a command
        // line that has words missing. An empty list still comes back as a list, hence the empty()
        // test in payloadPaths.
        if (!item.string()) return std::nullopt;
        words.push_back(*item.string());
    }
    return words;
}

// These and the infixes are compared with a lowered path and must be lowercase. The closing slash
// keeps "/tmpfiles/x" from matching "/tmp/".
constexpr std::array kDisposablePrefixes = {"/tmp/", "/var/tmp/"};
// Found at any depth, so "/home/u/Downloads/run.sh" matches once lowered.
constexpr std::array kDisposableInfixes = {"/downloads/"};
constexpr std::array kSystemPrefixes = {"/bin/", "/usr/bin/", "/usr/sbin/", "/sbin/", "/usr/libexec/"};

bool inDisposablePlace(const std::string& path) {
    const std::string l = lower(path);
    for (const char* p : kDisposablePrefixes)
        if (l.starts_with(p)) return true;
    for (const char* p : kDisposableInfixes)
        if (l.find(p) != std::string::npos) return true;
    return false;
}

// Note of the payload rows; the reason for the verdict stands on the launch item above them.
const char* kPayloadNote = "关联载荷";

// `threat` picks the group: true for a signature hit, false for the other signs. The texts are
// string literals, so the bare pointers stay valid. Both notes of a pair have to say the same,
// since scan shows one or the other.
struct Verdict {
    bool threat;
    const char* note;
    // The same note naming payloads that cannot be offered for removal ("%@": their paths).
    const char* noteNamingPayloads;
};

// All three readers deliver a PlistValue, so the later checks look up the same keys ("Label",
// "Program", "ProgramArguments") without knowing the format. An empty result makes scan skip the
// file.
std::optional<PlistValue> readLaunchItem(const fs::path& file, ThreatScanner::ItemFormat format) {
    switch (format) {
    case ThreatScanner::ItemFormat::propertyList: return readPropertyListDictionary(file);
    case ThreatScanner::ItemFormat::autostartEntry: return readAutostartEntry(file);
    case ThreatScanner::ItemFormat::systemdUnit: return readSystemdUnit(file);
    }
    return std::nullopt;
}

// Compared exactly with the file's extension, including the dot and the case. It must agree with
// what the reader for the same format expects.
std::string extensionFor(ThreatScanner::ItemFormat format) {
    switch (format) {
    case ThreatScanner::ItemFormat::propertyList: return ".plist";
    case ThreatScanner::ItemFormat::autostartEntry: return ".desktop";
    case ThreatScanner::ItemFormat::systemdUnit: return ".service";
    }
    return {};
}

} // namespace

ThreatScanner::ThreatScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<const SafetyEngine> safety,
                             std::filesystem::path home, std::vector<std::string> extraSignatures,
                             std::shared_ptr<const PackageOwnership> packages, std::filesystem::path systemRoot)
    : fs_(std::move(fs)),
      safety_(std::move(safety)),
      home_(std::move(home)),
      extraSignatures_(std::move(extraSignatures)),
      packages_(std::move(packages)),
      systemRoot_(std::move(systemRoot)) {}

// Searched as substrings, so a short entry also covers longer ones: "advancedmac" hits wherever
// "advancedmaccleaner" does. The order has no effect on the result, because the verdict does not
// record which entry matched.
const std::vector<std::string>& ThreatScanner::signatures() {
    static const std::vector<std::string> list = {"genieo",     "installmac",       "vsearch",    "conduit",
                                                  "trovi",      "spigot",           "mackeeper",  "advancedmaccleaner",
                                                  "pcvark",     "macpremiumbundle", "searchmine", "searchprotect",
                                                  "mybrowser",  "weknow",           "chumsearch", "geneo",
                                                  "omnibox",    "bundlore",         "shlayer",    "adload",
                                                  "pirrit",     "mughthesec",       "crossrider", "cleanupbuddy",
                                                  "advancedmac"};
    return list;
}

// Lowers the extra signatures too, since scan searches a lowered haystack and an entry with a
// capital would never match. Extra signatures must not be empty: an empty text is found in every
// haystack.
std::vector<std::string> ThreatScanner::allSignatures() const {
    std::vector<std::string> all;
    for (const auto& s : signatures()) all.push_back(lower(s));
    for (const auto& s : extraSignatures_) all.push_back(lower(s));
    return all;
}

// "Program" comes before the first argument, which matters because scan looks up the package of
// the front path only. Relative names are dropped, as they point to no definite file. A program
// named in both places appears twice; scan removes the repeat when it lists or names payloads.
std::vector<std::string> ThreatScanner::payloadPaths(const PlistValue& plist) {
    std::vector<std::string> paths;
    if (const auto* program = stringValue(plist, "Program"); program && program->starts_with('/')) paths.push_back(*program);
    if (const auto args = argumentList(plist); args && !args->empty() && args->front().starts_with('/'))
        paths.push_back(args->front());
    return paths;
}

std::string ThreatScanner::buildHaystack(const PlistValue& plist, const std::string& fileName) {
    std::string haystack = fileName;
    const auto add = [&haystack](const std::string& part) { haystack += ' ' + part; };
    if (const auto* label = stringValue(plist, "Label")) add(*label);
    if (const auto* program = stringValue(plist, "Program")) add(*program);
    if (const auto args = argumentList(plist))
        for (const auto& a : *args) add(a);
    return haystack;
}

// Tests the path as written, without following links and without lowering it. "/usr/local/bin/x"
// does not count, as no prefix covers it.
bool ThreatScanner::isSystemBinary(const std::string& path) {
    for (const char* p : kSystemPrefixes)
        if (path.starts_with(p)) return true;
    return false;
}

// Without a package source every file is taken as unsigned, the same answer as for a file that no
// package owns.
ThreatScanner::CodeSignState ThreatScanner::codeSignState(const std::filesystem::path& file) const {
    if (!packages_) return CodeSignState::unsigned_;
    switch (packages_->integrity(file)) {
    case PackageIntegrity::intact: return CodeSignState::signed_;
    case PackageIntegrity::modified: return CodeSignState::broken;
    case PackageIntegrity::notOwned: return CodeSignState::unsigned_;
    }
    return CodeSignState::unsigned_;
}

std::vector<ThreatScanner::StartupFolder> ThreatScanner::startupFolders() const {
    const auto config = XdgUserDirs::configHomeFor(home_);
    return {
        {home_ / "Library/LaunchAgents", ItemFormat::propertyList},
        {home_ / "Library/LaunchDaemons", ItemFormat::propertyList},
        {systemRoot_ / "Library/LaunchAgents", ItemFormat::propertyList},
        {systemRoot_ / "Library/LaunchDaemons", ItemFormat::propertyList},
        {config / "autostart", ItemFormat::autostartEntry},
        {systemRoot_ / "etc/xdg/autostart", ItemFormat::autostartEntry},
        {config / "systemd/user", ItemFormat::systemdUnit},
        {systemRoot_ / "etc/systemd/user", ItemFormat::systemdUnit},
    };
}

bool ThreatScanner::isUserFolder(const std::filesystem::path& folder) const {
    return folder.string().starts_with(home_.string());
}

// Works on the file itself, not on a link's target: symlink_status reports a link as a link, which
// is refused like a folder. A status that cannot be read is refused too.
bool ThreatScanner::isOfferablePayload(const std::filesystem::path& file) const {
    std::error_code ec;
    const auto st = fs::symlink_status(file, ec);
    if (ec || st.type() != fs::file_type::regular) return false;
    using P = fs::perms;
    // One execute bit is enough, whether for owner, group or others.
    if ((st.permissions() & (P::owner_exec | P::group_exec | P::others_exec)) == P::none) return false;
    std::vector<fs::path> excluded = {"/Applications", home_ / "Applications", "/usr", "/opt", "/snap"};
    for (const char* name : {"Documents", "Desktop", "Pictures", "Movies", "Music", "Downloads", "Videos", "Templates", "Public"})
        excluded.push_back(home_ / name);
    // Adds the folders set up for this user, which may have other names or places than the fixed
    // list above.
    for (auto& dir : XdgUserDirs::read(home_, XdgUserDirs::configHomeFor(home_))) excluded.push_back(std::move(dir));
    // Both spellings are tested, so a file is refused if it is written below an excluded folder or
    // reaches one through a linked parent. Where /bin links to /usr/bin, "/bin/cp" becomes
    // "/usr/bin/cp" and falls under "/usr".
    const auto location = resolvingSymlinksInParent(file);
    for (const auto& dir : excluded)
        if (isSameOrInside(location, dir) || isSameOrInside(file, dir)) return false;
    return true;
}

ModuleMetadata ThreatScanner::metadata() const {
    return {ModuleID::malware, "威胁防护", "特征库 · 软件包校验 · 伪装与危险路径", "shield.lefthalf.filled",
            ModuleCategory::performance};
}

Expected<ScanResult> ThreatScanner::scan(const ProgressCallback& progress, std::stop_token stop) {
    const auto signatureList = allSignatures();
    // Paths of launch items and payloads together, kept across all folders. Two items that start
    // the same file therefore list it once, under the first of them.
    std::set<std::string> listed;
    std::vector<CleanableItem> threats;
    std::vector<CleanableItem> suspicious;

    // Gives an entry with no allocated blocks a size of 1, so no row has a size of zero.
    const auto makeItem = [this](const fs::path& url, std::string note) {
        return CleanableItem(Uuid::random(), url, url.filename().string(), url.string(),
                             std::max<std::int64_t>(fs_->allocatedSize(url), 1), SafetyLevel::risky, false, false,
                             std::move(note));
    };

    for (const auto& folder : startupFolders()) {
        const bool userFolder = isUserFolder(folder.path);
        const std::string extension = extensionFor(folder.format);
        for (const auto& entry : fs_->contentsOfDirectory(folder.path)) {
            if (entry.extension() != extension) continue;
            // Ends this folder only; the remaining ones are still listed, but stop at their first
            // file with the right extension. What was found is still grouped below.
            if (stop.stop_requested()) break;
            const auto plist = readLaunchItem(entry, folder.format);
            if (!plist) continue;

            const std::string fileName = entry.filename().string();
            const std::string haystack = lower(buildHaystack(*plist, fileName));
            const auto payloads = payloadPaths(*plist);
            std::optional<Verdict> verdict;
            // The strongest sign goes first. Each later test runs only while there is no verdict,
            // so a signature hit in a temporary folder is reported as a known threat and not as a
            // dangerous location.
            for (const auto& sig : signatureList)
                if (haystack.find(sig) != std::string::npos) {
                    verdict = Verdict{true, "命中已知广告软件特征 · 请审阅", "命中已知广告软件特征 · 请审阅 · %@"};
                    break;
                }
            // Checked in the user's folders only, where the system's own components are not
            // expected; the same name in a system-wide folder is no sign.
            if (!verdict && userFolder) {
                const auto* label = stringValue(*plist, "Label");
                // Either the file name or the label is enough. The final dot keeps names such as
                // "com.applet.x" out.
                if (lower(fileName).starts_with("com.apple.") || lower(label ? *label : "").starts_with("com.apple."))
                    verdict = Verdict{false, "伪装成系统组件的启动项 · 高度可疑", "伪装成系统组件的启动项 · 高度可疑 · %@"};
            }
            if (!verdict)
                for (const auto& p : payloads)
                    if (inDisposablePlace(p)) {
                        verdict = Verdict{false, "载荷位于一次性目录 · 典型恶意驻留", "载荷位于一次性目录 · 典型恶意驻留 · %@"};
                        break;
                    }
            // Asks for package ownership last, and only for the first payload. A missing file has
            // no content to compare, and paths in the system folders are left out beforehand.
            if (!verdict && !payloads.empty() && !isSystemBinary(payloads.front()) && fs_->exists(payloads.front())) {
                switch (codeSignState(payloads.front())) {
                case CodeSignState::adHoc:
                    verdict = Verdict{false, "载荷不属于任何软件包 · 请确认来源", "载荷不属于任何软件包 · 请确认来源 · %@"};
                    break;
                case CodeSignState::unsigned_:
                    verdict = Verdict{false, "登录自启动的载荷不属于任何软件包 · 请确认来源",
                                      "登录自启动的载荷不属于任何软件包 · 请确认来源 · %@"};
                    break;
                case CodeSignState::broken:
                    verdict = Verdict{false, "载荷与其软件包记录不符（内容被改动过）· 请审阅",
                                      "载荷与其软件包记录不符（内容被改动过）· 请审阅 · %@"};
                    break;
                // Owned by a package and unchanged: no verdict, so the launch item is not listed
                // at all.
                case CodeSignState::signed_: break;
                }
            }
            if (!verdict) continue;
            if (!safety_->verify(entry, DeleteIntent::trash).isAllowed()) continue;
            // Inserted only after verify has allowed the entry, so the set holds nothing but paths
            // that are really listed.
            if (!listed.insert(entry.string()).second) continue;

            // Payloads that may not be offered are named in the note instead.
            std::vector<fs::path> offered;
            std::vector<std::string> named;
            // Sorts the payloads that exist into those that get a row and those the note names.
            // This has to be done before the launch item's row is made, because the row takes the
            // finished note.
            for (const auto& p : payloads) {
                const fs::path url = p;
                if (!fs_->exists(url)) continue;
                if (isOfferablePayload(url))
                    offered.push_back(url);
                else if (std::find(named.begin(), named.end(), p) == named.end())
                    named.push_back(p);
            }
            std::string note = verdict->note;
            if (!named.empty()) {
                std::string paths;
                // Puts the separator between paths only: two paths give "/usr/a · /opt/b".
                for (const auto& p : named) paths += (paths.empty() ? "" : " · ") + p;
                // The note keeps its key when it names nothing (the list shows it localized);
                // naming paths, it is localized here as one sentence.
                note = oLocF(verdict->noteNamingPayloads, {paths});
            }
            auto& group = verdict->threat ? threats : suspicious;
            // The launch item goes in before its payloads, so they follow it in the same group.
            group.push_back(makeItem(entry, note));
            // Reports the name with a total of 0, once for each launch item and not for its
            // payloads.
            if (progress) progress(ScanProgress{std::nullopt, fileName, 0});
            for (const auto& url : offered) {
                if (!safety_->verify(url, DeleteIntent::trash).isAllowed()) continue;
                // The same path may come from "Program" and the first argument, or from an earlier
                // item; only its first appearance gets a row.
                if (!listed.insert(url.string()).second) continue;
                group.push_back(makeItem(url, kPayloadNote));
            }
        }
    }

    ScanResult result;
    result.moduleID = ModuleID::malware;
    // Groups are added only when they have items, known threats first. A scan that finds nothing
    // returns a result without groups.
    if (!threats.empty())
        result.groups.push_back(
            {"threats", "已知威胁",
             "命中已知广告软件 / PUP 特征，含其磁盘载荷。移除将移入废纸篓（可恢复）；已在运行的进程会在你注销或重启后停止。",
             "exclamationmark.shield", SafetyLevel::risky, std::move(threats)});
    if (!suspicious.empty())
        result.groups.push_back(
            {"suspicious", "可疑启动项",
             "未命中特征库，但存在真实可疑迹象：伪装系统名 / 载荷不属于任何软件包或已被改动 / 驻留危险路径。逐条给出理由，请核对来源后再决定移除。",
             "questionmark.diamond", SafetyLevel::risky, std::move(suspicious)});
    return result;
}

} // namespace ovra
