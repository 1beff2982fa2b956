/*
 * Works out which installed desktop entries have a running process. It first maps the program name
 * from each entry's Exec line to the entry's identifiers, then walks the numeric folders of the
 * proc root and looks up each process by its comm, its executable's file name and its Flatpak id.
 * Entries that share a program are all reported, since a name alone cannot tell them apart.
 */
#include "platform/RunningApplications.h"

#include "platform/DesktopApplications.h"

#include <fstream>
#include <map>
#include <vector>

namespace ovra {

namespace fs = std::filesystem;

namespace {

// Gives an empty line when the process is already gone; that matches nothing, because empty
// program names are not put in the map.
std::string readFirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Exec= of the [Desktop Entry] group.
std::string execOf(const fs::path& desktopFile) {
    std::ifstream in(desktopFile);
    bool inMain = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '[') {
            // Later groups describe extra actions with Exec lines of their own, which must not
            // replace the main one.
            if (inMain) break;
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (inMain && line.rfind("Exec=", 0) == 0) return line.substr(5);
    }
    return {};
}

// The Flatpak app id of a sandboxed process, from the instance's info file.
std::string flatpakIdOf(const fs::path& pidDir) {
    std::ifstream in(pidDir / "root/.flatpak-info");
    bool inApp = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '[') {
            inApp = line == "[Application]";
            continue;
        }
        if (inApp && line.rfind("name=", 0) == 0) return line.substr(5);
    }
    return {};
}

} // namespace

RunningApplications::RunningApplications(fs::path procRoot, std::vector<fs::path> desktopFolders)
    : procRoot_(std::move(procRoot)),
      desktopFolders_(desktopFolders.empty() ? DesktopApplications::defaultFolders() : std::move(desktopFolders)) {}

// Returns the file name of the first word that is a real program: `env A=1 "/opt/My App/run" %U`
// skips env and A=1 and gives "run". A flatpak command gives nothing, as that launcher is shared
// by many applications; those are found through their Flatpak id instead.
std::string RunningApplications::programOf(const std::string& exec) {
    // Words separated by blanks; a double-quoted word may hold blanks.
    std::vector<std::string> words;
    std::string word;
    // `any` records that a word has begun, so that a quoted empty word counts while a run of
    // blanks adds none.
    bool quoted = false, any = false;
    for (char c : exec) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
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
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const auto& path = it->path();
            if (path.extension() != ".desktop") continue;
            const std::string id = path.stem().native();
            known.insert(id);
            if (auto program = programOf(execOf(path)); !program.empty()) idsByProgram[program].insert(id);
        }
    }
    std::set<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(procRoot_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().native();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        // The kernel cuts comm to 15 characters, so longer names can match only through exe. In
        // turn, exe may be unreadable, or name the interpreter when a script is running.
        std::vector<std::string> names{readFirstLine(it->path() / "comm")};
        std::error_code linkError;
        const auto exe = fs::read_symlink(it->path() / "exe", linkError);
        if (!linkError) names.push_back(exe.filename().native());
        for (const auto& name : names)
            if (auto found = idsByProgram.find(name); found != idsByProgram.end())
                out.insert(found->second.begin(), found->second.end());
        // Only an id with a desktop entry in the searched folders is reported.
        if (auto flatpak = flatpakIdOf(it->path()); !flatpak.empty() && known.count(flatpak)) out.insert(flatpak);
    }
    return out;
}

} // namespace ovra
