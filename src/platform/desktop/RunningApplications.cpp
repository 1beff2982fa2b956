/*
 * Works out which desktop entries have a running process of one user. identifiers() first indexes
 * the .desktop files by the program their Exec= starts, then walks the numeric folders of /proc
 * and matches each process by its comm, by the file name of its exe link and by its Flatpak id.
 * The helpers give empty results for what they cannot read, so a process that ends during the walk
 * simply matches nothing.
 */
#include "platform/desktop/RunningApplications.h"

#include "common/AtomicFile.h"
#include "platform/desktop/DesktopApplications.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/IniGroup.h"
#include "platform/desktop/LaunchItemFiles.h"
#include "platform/kernel/SysFiles.h"

#include <map>
#include <sys/stat.h>
#include <vector>

namespace ovra {

namespace fs = std::filesystem;

namespace {

// Exec= of the [Desktop Entry] group.
std::string execOf(const fs::path& desktopFile) {
    const auto entry = readDesktopEntry(desktopFile);
    return entry ? entry->value("Exec") : std::string();
}

// The Flatpak app id of a sandboxed process, from the instance's info file.
std::string flatpakIdOf(const fs::path& pidDir) {
    const auto text = readFile(pidDir / "root/.flatpak-info", 64u << 10);
    const auto app = text ? iniGroup(*text, "Application") : std::nullopt;
    if (!app) return {};
    const auto name = app->find("name");
    return name == app->end() ? std::string() : name->second;
}

// The user a process runs for: the real uid of its status, else the owner of its folder
// (which is the effective uid). Nothing when neither can be read: the process ended.
std::optional<uid_t> ownerOf(const fs::path& pidDir) {
    if (const auto status = sysfiles::readSmall(pidDir / "status", 64u << 10))
        if (auto uid = RunningApplications::realUidOf(*status)) return uid;
    struct stat st {};
    if (::stat(pidDir.c_str(), &st) != 0) return std::nullopt;
    return st.st_uid;
}

} // namespace

// The root applies only to /proc; desktop folders are used as given, and an empty list means the
// default ones.
RunningApplications::RunningApplications(fs::path root, std::vector<fs::path> desktopFolders, uid_t uid)
    : root_(std::move(root)),
      desktopFolders_(desktopFolders.empty() ? DesktopApplications::defaultFolders() : std::move(desktopFolders)),
      uid_(uid) {}

std::optional<uid_t> RunningApplications::realUidOf(std::string_view statusText) {
    for (const auto line : sysfiles::lines(statusText)) {
        if (line.substr(0, 4) != "Uid:") continue;
        const auto values = sysfiles::fields(line.substr(4));
        if (values.empty()) return std::nullopt;
        const auto uid = sysfiles::parseUInt(values.front());
        // Checked before the cast, so a number too large for uid_t is refused instead of wrapping:
        // with 32 bits, 4294967296 would become 0, which is root.
        if (!uid || *uid > static_cast<std::uint64_t>(static_cast<uid_t>(-1))) return std::nullopt;
        return static_cast<uid_t>(*uid);
    }
    return std::nullopt;
}

std::string RunningApplications::programOf(const std::string& exec) {
    const auto words = splitCommandLine(exec).value_or(std::vector<std::string>{});
    // Words are cut to their file name first, so "/usr/bin/env" is skipped just as "env" is. An
    // unterminated quote leaves no words and gives an empty name.
    for (const auto& w : words) {
        const std::string name = fs::path(w).filename().native();
        if (name == "env" || name.find('=') != std::string::npos) continue;
        if (name == "flatpak") return {};
        return name;
    }
    return {};
}

std::set<std::string> RunningApplications::identifiers() const {
    std::map<std::string, std::set<std::string>> idsByProgram;
    std::set<std::string> known;
    for (const auto& folder : desktopFolders_) {
        std::error_code ec;
        // A folder that is missing or cannot be read ends only its own loop; the next folder
        // starts with a fresh error code.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const auto& path = it->path();
            if (path.extension() != ".desktop") continue;
            const std::string id = path.stem().native();
            known.insert(id);
            // Several entries may start the same program, hence a set of ids. Empty names stay out
            // of the index, so a process whose comm could not be read matches nothing through it.
            if (auto program = programOf(execOf(path)); !program.empty()) idsByProgram[program].insert(id);
        }
    }
    std::set<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(sysfiles::under(root_, "/proc"), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().native();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        // An unknown owner is nullopt, which never equals uid_, so that process is skipped.
        if (ownerOf(it->path()) != uid_) continue;
        // Both names are needed: the kernel cuts comm to 15 characters, while the exe link of a
        // script names its interpreter.
        std::vector<std::string> names{sysfiles::readLine(it->path() / "comm").value_or("")};
        std::error_code linkError;
        const auto exe = fs::read_symlink(it->path() / "exe", linkError);
        if (!linkError) names.push_back(exe.filename().native());
        for (const auto& name : names)
            if (auto found = idsByProgram.find(name); found != idsByProgram.end())
                out.insert(found->second.begin(), found->second.end());
        if (auto flatpak = flatpakIdOf(it->path()); !flatpak.empty() && known.count(flatpak)) out.insert(flatpak);
    }
    return out;
}

} // namespace ovra
