/*
 * Checks how ThreatScanner judges things that start at login: property lists in LaunchAgents,
 * autostart entries and systemd user units. Tests write such files and their payloads below a
 * private home and a private root, set up denied paths and package records in the fakes, and then
 * call scan. Each launch item ends up as a known threat, as suspicious or unreported, and its
 * payload may follow as an item of its own. The summary function reduces a result to names and
 * notes, in order, for comparison.
 */
#include "common/AtomicFile.h"
#include "design/locale/OLoc.h"
#include "infrastructure/scanning/ThreatScanner.h"
#include "testkit/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace ovra {
namespace {

namespace fs = std::filesystem;

// The disk as the scanner needs it: listing, existence, size.
class DiskFs : public FileSystemService {
public:
    // Looks at the link itself, so a symbolic link whose target is gone still exists.
    bool exists(const fs::path& url) override { return fs::exists(fs::symlink_status(url)); }
    // A folder that can't be read gives an empty list instead of an exception. The sort matters:
    // directory_iterator has no fixed order, and the expected lists below depend on one.
    std::vector<fs::path> contentsOfDirectory(const fs::path& url) override {
        std::vector<fs::path> out;
        std::error_code ec;
        for (auto it = fs::directory_iterator(url, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            out.push_back(it->path());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Returns the plain file length, or 0 when it can't be read.
    std::int64_t allocatedSize(const fs::path& url) override {
        std::error_code ec;
        const auto size = fs::file_size(url, ec);
        return ec ? 0 : static_cast<std::int64_t>(size);
    }
    std::optional<FileEntry> entry(const fs::path&) override { return std::nullopt; }
    // The scan is meant to look, not to change anything. These calls return an error without
    // touching the disk.
    Expected<fs::path> trash(const fs::path&) override { return DomainError{"unused"}; }
    Expected<void> remove(const fs::path&) override { return DomainError{"unused"}; }
    Expected<void> restore(const RestorableItem&) override { return DomainError{"unused"}; }
    std::optional<VolumeCapacity> volumeCapacity(const fs::path&) override { return std::nullopt; }
    void deepEnumerate(const fs::path&, bool, const FileEntryVisitor&, std::stop_token) override {}
};

class DenySome : public SafetyEngine {
public:
    std::set<fs::path> denied;
    // The check of the intent sits in the fake, so any test whose scan asks about something other
    // than the trash fails. Only the exact path is denied, not what lies below it.
    SafetyVerdict verify(const fs::path& url, DeleteIntent intent) const override {
        EXPECT_EQ(intent, DeleteIntent::trash);
        return denied.count(url) ? SafetyVerdict::deny("no") : SafetyVerdict::allow();
    }
};

class FakePackages : public PackageOwnership {
public:
    std::map<fs::path, PackageIntegrity> known;
    // A path without a record belongs to no package, so tests register only the files that a
    // package is supposed to own.
    PackageIntegrity integrity(const fs::path& file) const override {
        const auto it = known.find(file);
        return it == known.end() ? PackageIntegrity::notOwned : it->second;
    }
};

// Empty parts are left out entirely, which lets a test build a job with no Program or no
// arguments. The text isn't escaped, so it must not contain characters such as & or <.
std::string plist(const std::string& label, const std::string& program, const std::vector<std::string>& args = {}) {
    std::string x = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
    if (!label.empty()) x += "<key>Label</key><string>" + label + "</string>";
    if (!program.empty()) x += "<key>Program</key><string>" + program + "</string>";
    if (!args.empty()) {
        x += "<key>ProgramArguments</key><array>";
        for (const auto& a : args) x += "<string>" + a + "</string>";
        x += "</array>";
    }
    return x + "</dict></plist>";
}

// A private folder outside the temporary folders, whose paths the scanner would flag as
// throw-away places: below the working folder of the test run, or in /dev/shm when the
// checkout itself lies in a temporary folder (as a CI clone may).
fs::path workBase() {
    const fs::path cwd = fs::current_path();
    // The added slash makes the folder /tmp itself match "/tmp/", while a sibling such as /tmpfoo
    // does not.
    const std::string text = cwd.string() + "/";
    for (const char* disposable : {"/tmp/", "/var/tmp/"})
        if (text.rfind(disposable, 0) == 0 && fs::is_directory("/dev/shm")) return "/dev/shm";
    return cwd;
}

class WorkDir {
public:
    WorkDir() {
        // mkdtemp replaces the X characters in place, so it needs a writable string, and tmpl
        // holds the real name only after the call. If it fails, path_ stays empty and the
        // destructor removes nothing.
        std::string tmpl = (workBase() / "threat-fixture.XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
    }
    ~WorkDir() {
        // With an error code, a failed removal can't throw out of the destructor.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    fs::path mkdir(const std::string& rel) const {
        fs::create_directories(path_ / rel);
        return path_ / rel;
    }

private:
    fs::path path_;
};

// Here root takes the place of / for the system-wide launch folders, so the machine's own entries
// don't leak into a result. Progress reports pile up over several scans of one fixture; counting
// them makes sense only after a single scan.
struct Fixture {
    WorkDir dir;
    fs::path home = dir.mkdir("home");
    fs::path root = dir.mkdir("root");
    std::shared_ptr<DenySome> safety = std::make_shared<DenySome>();
    std::shared_ptr<FakePackages> packages = std::make_shared<FakePackages>();
    std::vector<ScanProgress> reports;

    fs::path agent(const std::string& name, const std::string& content, bool system = false) {
        // Nothing creates the LaunchAgents folder beforehand; writing the file has to create it.
        const auto path = (system ? root : home) / "Library/LaunchAgents" / name;
        EXPECT_TRUE(writeFileAtomically(path, content));
        return path;
    }
    fs::path executable(const fs::path& path, std::string_view content = "#!/bin/sh\n") {
        // The execute bits matter more than the content: a payload without them isn't offered.
        EXPECT_TRUE(writeFileAtomically(path, content, 0755));
        return path;
    }
    ScanResult scan(std::vector<std::string> extra = {}, std::stop_token stop = {}) {
        ThreatScanner scanner(std::make_shared<DiskFs>(), safety, home, std::move(extra), packages, root);
        auto r = scanner.scan([this](const ScanProgress& p) { reports.push_back(p); }, stop);
        EXPECT_TRUE(r.hasValue());
        return r.value();
    }
};

// Keeps the order of the items within a group and turns a missing note into an empty string. A
// group without items has no key, so at() throws and the test fails.
std::map<std::string, std::vector<std::pair<std::string, std::string>>> summary(const ScanResult& r) {
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> out;
    for (const auto& g : r.groups)
        for (const auto& i : g.items) out[g.id].emplace_back(i.displayName, i.note.value_or(""));
    return out;
}

TEST(ThreatScanner, PureHelpers) {
    const auto both = *parsePropertyList(plist("job", "/opt/x", {"/opt/x", "--flag", "/tmp/y"}));
    // Payloads are Program and the first of ProgramArguments, with duplicates kept. The later
    // argument /tmp/y is data for the program, not something that gets started.
    EXPECT_EQ(ThreatScanner::payloadPaths(both), (std::vector<std::string>{"/opt/x", "/opt/x"}));
    // The text searched for signatures is the file name, label, program and all arguments, joined
    // by single spaces. Unlike the payloads it does include /tmp/y.
    EXPECT_EQ(ThreatScanner::buildHaystack(both, "a.plist"), "a.plist job /opt/x /opt/x --flag /tmp/y");
    const auto relative = *parsePropertyList(plist("job", "x", {"y", "/abs"}));
    // Program x and first argument y are relative and are dropped; /abs is absolute but only the
    // second argument.
    EXPECT_TRUE(ThreatScanner::payloadPaths(relative).empty());
    EXPECT_TRUE(ThreatScanner::isSystemBinary("/usr/libexec/x"));
    EXPECT_TRUE(ThreatScanner::isSystemBinary("/sbin/x"));
    EXPECT_FALSE(ThreatScanner::isSystemBinary("/SBIN/x"));
    EXPECT_FALSE(ThreatScanner::isSystemBinary("/usr/local/bin/x"));
    EXPECT_FALSE(ThreatScanner::isSystemBinary("/System/x")); // no Linux system folder
    ThreatScanner scanner(std::make_shared<DiskFs>(), std::make_shared<DenySome>(), "/home/u", {"MyAdware"});
    const auto all = scanner.allSignatures();
    // Of these 26, one is the extra signature given to the constructor, stored in lower case
    // behind the 25 built-in ones.
    EXPECT_EQ(all.size(), 26u);
    EXPECT_EQ(all.back(), "myadware");
    EXPECT_EQ(scanner.metadata().id, ModuleID::malware);
}

TEST(ThreatScanner, FindsThreatsAndSuspiciousItemsWithTheirPayloads) {
    Fixture f;
    const auto hidden = f.executable(f.home / ".local/lib/helper");
    f.agent("com.genieo.plist", plist("com.plain.job", hidden.string(), {hidden.string()})); // both name it once
    // The label is written MyAdware.Updater and the signature is matched in lower case. Its
    // payload doesn't exist, so no second item follows.
    f.agent("com.other.plist", plist("MyAdware.Updater", "/opt/nothing"));                   // extra signature
    f.agent("com.apple.fake.plist", plist("x", ""));                                         // imitation by name
    f.agent("org.example.plist", plist("Com.Apple.Sneaky", ""));                             // imitation by label
    f.agent("com.apple.ok.plist", plist("x", ""), true);                                     // system folder: no
    f.agent("org.shared.plist", plist("shared", "/var/tmp/run"));
    // The odd capitals check that a download folder is recognised whatever the case of its name.
    f.agent("org.dl.plist", plist("dl", "/home/u/DownLoads/run"));
    f.agent("org.tmp.plist", plist("tmp", "/tmp")); // the folder itself is no throw-away place
    const auto unsignedBin = f.executable(f.home / "bin/unsigned");
    // No Program here, so the first argument is the payload and /usr/bin/x is ignored.
    f.agent("org.unsigned.plist", plist("u", "", {unsignedBin.string(), "/usr/bin/x"}));
    const auto brokenBin = f.executable(f.home / "bin/broken");
    f.packages->known[brokenBin] = PackageIntegrity::modified;
    f.agent("org.broken.plist", plist("b", brokenBin.string()));
    const auto intact = f.executable(f.home / "bin/intact");
    // An intact package file clears the job completely, although it lies in the same bin folder as
    // the two that are reported.
    f.packages->known[intact] = PackageIntegrity::intact;
    f.agent("org.intact.plist", plist("i", intact.string()));
    f.agent("org.libexec.plist", plist("l", "/usr/libexec/tool", {unsignedBin.string()})); // never signature-tested
    f.agent("org.upper.PLIST", plist("genieo", ""));                                       // wrong extension
    f.agent("org.garbage.plist", "not a plist");
    f.agent("org.binary.plist", std::string("bplist00garbage"));

    const auto r = f.scan({"MyAdware"});
    ASSERT_EQ(r.groups.size(), 2u);
    EXPECT_EQ(r.groups[0].id, "threats");
    EXPECT_EQ(r.groups[1].id, "suspicious");
    const auto s = summary(r);
    using P = std::vector<std::pair<std::string, std::string>>;
    // A payload comes directly after the launch item that names it. The helper is listed once,
    // though both Program and the arguments point to it.
    EXPECT_EQ(s.at("threats"), (P{{"com.genieo.plist", "命中已知广告软件特征 · 请审阅"},
                                  {"helper", "关联载荷"},
                                  {"com.other.plist", "命中已知广告软件特征 · 请审阅"}}));
    EXPECT_EQ(s.at("suspicious"),
              (P{{"com.apple.fake.plist", "伪装成系统组件的启动项 · 高度可疑"},
                 {"org.broken.plist", "载荷与其软件包记录不符（内容被改动过）· 请审阅"},
                 {"broken", "关联载荷"},
                 {"org.dl.plist", "载荷位于一次性目录 · 典型恶意驻留"},
                 {"org.example.plist", "伪装成系统组件的启动项 · 高度可疑"},
                 {"org.shared.plist", "载荷位于一次性目录 · 典型恶意驻留"},
                 {"org.tmp.plist", oLocF("登录自启动的载荷不属于任何软件包 · 请确认来源 · %@", {std::string("/tmp")})},
                 {"org.unsigned.plist", "登录自启动的载荷不属于任何软件包 · 请确认来源"},
                 {"unsigned", "关联载荷"}}));
    for (const auto& g : r.groups)
        for (const auto& i : g.items) {
            // Whatever the reason for a finding, it is risky and never preselected: the user has
            // to decide.
            EXPECT_FALSE(i.isSelected);
            EXPECT_EQ(i.safety, SafetyLevel::risky);
            EXPECT_GE(i.size, 1);
        }
    // Two launch items under threats and seven under suspicious make nine. The three payloads add
    // no reports, and neither do the jobs that were found harmless or unreadable.
    EXPECT_EQ(f.reports.size(), 9u); // one per launch item
}

TEST(ThreatScanner, PayloadsAreOfferedOnlyWhenTheyAreLooseExecutables) {
    Fixture f;
    // Executable, but in Documents, where a program may be the user's own work: the job is
    // reported and the file is only named.
    const auto doc = f.executable(f.home / "Documents/tool");
    const auto notExec = f.home / "bin/data";
    ASSERT_TRUE(writeFileAtomically(notExec, "x"));
    const auto real = f.executable(f.home / "bin/real");
    // A link isn't offered as a payload, and its target isn't offered in its place.
    fs::create_symlink(real, f.home / "bin/link");
    f.agent("a.genieo.plist", plist("a", doc.string()));
    f.agent("b.genieo.plist", plist("b", notExec.string()));
    f.agent("c.genieo.plist", plist("c", (f.home / "bin/link").string()));
    const auto s = summary(f.scan());
    using P = std::vector<std::pair<std::string, std::string>>;
    const std::string hit = "命中已知广告软件特征 · 请审阅";
    // A payload that isn't offered appears as a path at the end of the note, so the user still
    // learns what the job starts.
    EXPECT_EQ(s.at("threats"), (P{{"a.genieo.plist", hit + " · " + doc.string()},
                                  {"b.genieo.plist", hit + " · " + notExec.string()},
                                  {"c.genieo.plist", hit + " · " + (f.home / "bin/link").string()}}));
    EXPECT_TRUE(fs::exists(real));
}

TEST(ThreatScanner, DeniedItemsSharedPayloadsAndStopsAreHonoured) {
    Fixture f;
    const auto payload = f.executable(f.home / "bin/shared-payload");
    const auto denied = f.agent("a.genieo.plist", plist("a", f.executable(f.home / "bin/a").string()));
    // Denying the launch file also drops its payload bin/a, which would otherwise appear without
    // the job that explains it.
    f.safety->denied = {denied};
    f.agent("b.genieo.plist", plist("b", payload.string()));
    f.agent("c.genieo.plist", plist("c", payload.string()));
    const auto s = summary(f.scan());
    using P = std::vector<std::pair<std::string, std::string>>;
    const std::string hit = "命中已知广告软件特征 · 请审阅";
    // Two jobs name the same payload. It is listed once, after the first of them, and the second
    // has no path in its note because the file is already on offer.
    EXPECT_EQ(s.at("threats"), (P{{"b.genieo.plist", hit}, {"shared-payload", "关联载荷"}, {"c.genieo.plist", hit}}));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(f.scan({}, stop.get_token()).groups.empty());

    // A new home without hits. Its one job starts a system binary and matches no signature, so
    // there must be no groups at all, not empty ones.
    Fixture empty;
    empty.agent("org.fine.plist", plist("fine", "/usr/bin/true"));
    EXPECT_TRUE(empty.scan().groups.empty());
}

TEST(ThreatScanner, ReadsAutostartEntriesAndUserUnits) {
    Fixture f;
    const auto tool = f.executable(f.home / ".local/bin/tool");
    // The quotes hold a path with a space, and %U is a placeholder for the launcher. Splitting at
    // the first space would give a wrong payload.
    ASSERT_TRUE(writeFileAtomically(f.home / ".config/autostart/updater.desktop",
                                    "[Desktop Entry]\nType=Application\nName=Updater\nExec=\"/tmp/x y/run\" %U\n"));
    // In a systemd unit the leading - means that a failure is ignored. It isn't part of the path
    // and has to be removed before the tool can be found.
    ASSERT_TRUE(writeFileAtomically(f.home / ".config/systemd/user/sync.service",
                                    "[Unit]\nDescription=x\n[Service]\nExecStart=-" + tool.string() + " --daemon\n"));
    // Only the file name matches a signature; the payload is an ordinary system binary. The file
    // lies below the private root, so this also covers the system-wide autostart folder.
    ASSERT_TRUE(writeFileAtomically(f.root / "etc/xdg/autostart/pirrit.desktop", "[Desktop Entry]\nExec=/usr/bin/true\n"));
    // The binary agent, its payload moved to a throw-away folder (a name of the same length keeps
    // the file's offsets).
    std::string agent = *readFile(fs::path(OVRA_FIXTURES) / "plist/agent.binary.plist");
    // Both strings are 14 bytes long. The search can resume at the same place because the new text
    // doesn't contain the old one.
    for (auto at = agent.find("/Users/Shared/"); at != std::string::npos; at = agent.find("/Users/Shared/", at))
        agent.replace(at, 14, "/var/tmp/user/");
    ASSERT_TRUE(writeFileAtomically(f.home / "Library/LaunchAgents/agent.plist", agent));
    // The payload would be suspicious, but a file without the .desktop extension isn't an
    // autostart entry.
    ASSERT_TRUE(writeFileAtomically(f.home / ".config/autostart/ignored.txt", "[Desktop Entry]\nExec=/tmp/a\n"));
    const auto s = summary(f.scan());
    using P = std::vector<std::pair<std::string, std::string>>;
    // A payload that may not be offered is named in the note.
    EXPECT_EQ(s.at("threats"), (P{{"pirrit.desktop", "命中已知广告软件特征 · 请审阅 · /usr/bin/true"}}));
    // The order follows the sources: launch agents, then autostart entries, then user units. The
    // names are therefore not sorted across the whole list.
    EXPECT_EQ(s.at("suspicious"), (P{{"agent.plist", "载荷位于一次性目录 · 典型恶意驻留"},
                                     {"updater.desktop", "载荷位于一次性目录 · 典型恶意驻留"},
                                     {"sync.service", "登录自启动的载荷不属于任何软件包 · 请确认来源"},
                                     {"tool", "关联载荷"}}));
}

} // namespace
} // namespace ovra
