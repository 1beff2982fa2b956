/*
 * Lists and switches startup items, and lists and quits running apps. A startup item's state lives
 * in its file name: setEnabledNow() renames the file to add or remove ".disabled" and, for systemd
 * user units, also starts or stops the job through systemctl. runningApps() matches processes to
 * desktop entries, leaving out the desktop's own shell and the helpers of apps already listed.
 * Folders, process root and command runner come from Sources, while quit() acts on the real
 * system.
 */
#include "infrastructure/system/OptimizationService.h"

#include "common/AtomicFile.h"
#include "common/Format.h"
#include "common/OvraLog.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "design/locale/DesktopEntryLocale.h"
#include "design/locale/Localization.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/DesktopSession.h"
#include "platform/desktop/FileManagerReveal.h"
#include "platform/desktop/LaunchItemFiles.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace ovra {
namespace {

const char* extensionOf(StartupItemKind kind) {
    switch (kind) {
    case StartupItemKind::propertyList: return ".plist";
    case StartupItemKind::autostart: return ".desktop";
    case StartupItemKind::systemdUser: return ".service";
    }
    return ".plist";
}

// Normalised to NFC after lowering, so an "é" typed as one character and one built from "e" and a
// combining accent get the same sort key.
std::string lowered(const std::string& s) {
    return QString::fromStdString(s).toLower().normalized(QString::NormalizationForm_C).toStdString();
}

template <class T>
void sortByLoweredName(std::vector<T>& items, std::string T::*field) {
    // Each key is computed once instead of at every comparison, and the stable sort keeps items
    // with equal keys in the order they were found.
    std::vector<std::pair<std::string, T>> keyed;
    for (auto& item : items) keyed.emplace_back(lowered(item.*field), std::move(item));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    items.clear();
    for (auto& [key, item] : keyed) items.push_back(std::move(item));
}

std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// systemd unit names: letters, digits and ":-_.\@", not starting with "-".
bool isValidUnitName(const std::string& name) {
    if (name.empty() || name.front() == '-' || name.size() > 255) return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || std::strchr(":-_.\\@", c) != nullptr; });
}

std::filesystem::path configHome(const std::filesystem::path& home) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value is ignored and ~/.config is used, so the result does not depend on
    // the working folder.
    return xdg && *xdg == '/' ? std::filesystem::path(xdg) : home / ".config";
}

// Interpreters and launchers name no app of their own.
bool isGenericProgram(const std::string& name) {
    static const std::set<std::string> generic{"sh",      "bash", "dash", "env", "flatpak", "python",
                                               "python3", "perl", "java", "gjs", "node",    "electron"};
    return generic.count(name) != 0;
}

// The arguments an Exec= line passes after its program, without the field codes the launcher
// fills in ("%U", "--file=%f"): "env A=b foo --new-window %U" -> {"--new-window"}.
std::vector<std::string> launchArguments(const std::string& exec) {
    // A line that cannot be split gives no words, and so no arguments.
    const auto words = splitCommandLine(exec).value_or(std::vector<std::string>{});
    std::size_t i = 0;
    // Steps over "env" and its assignments, leaving `i` at the real program: in "env A=b foo
    // --new-window %U" it stops at 2, "foo".
    if (i < words.size() && std::filesystem::path(words[i]).filename() == "env") {
        ++i;
        while (i < words.size() && words[i].find('=') != std::string::npos) ++i;
    }
    std::vector<std::string> arguments;
    // The first ++i passes the program itself; with no words at all the loop does not run.
    for (++i; i < words.size(); ++i) {
        std::string word;
        bool fieldCode = false;
        for (std::size_t c = 0; c < words[i].size(); ++c) {
            // A "%" that ends the word has no code after it and is kept as it stands.
            if (words[i][c] != '%' || c + 1 == words[i].size()) {
                word += words[i][c];
            } else if (words[i][++c] == '%') {
                // "%%" is the escape for a literal percent sign: "50%%" becomes "50%".
                word += '%';
            } else {
                fieldCode = true;
            }
        }
        // One field code drops the whole word, since the text filled in at launch is unknown:
        // "--file=%f" cannot be compared with a process's arguments.
        if (!fieldCode) arguments.push_back(std::move(word));
    }
    return arguments;
}

// Whether `wanted` appear among `arguments` in this order (others may stand between).
bool carriesInOrder(const std::vector<std::string>& arguments, const std::vector<std::string>& wanted) {
    // The search goes on behind the last hit: {"-a", "-b", "-c"} carries {"-a", "-c"} but not
    // {"-c", "-a"}. An empty `wanted` is carried by any list.
    auto at = arguments.begin();
    for (const auto& w : wanted) {
        at = std::find(at, arguments.end(), w);
        if (at == arguments.end()) return false;
        ++at;
    }
    return true;
}

} // namespace

OptimizationService::Sources OptimizationService::defaultSources(const std::filesystem::path& home,
                                                                 const std::filesystem::path& systemRoot) {
    Sources sources;
    const auto config = configHome(home);
    // The system's folders below `systemRoot`; the user's where the desktop names them.
    const auto system = [&](const std::filesystem::path& folder) { return systemRoot / folder.relative_path(); };
    // system() removes the leading slash before joining, because an absolute right side would
    // replace systemRoot: "/tmp/root" / "/etc" is just "/etc".
    sources.startupFolders = {
        {home / "Library/LaunchAgents", false, StartupItemKind::propertyList},
        {system("/Library/LaunchAgents"), true, StartupItemKind::propertyList},
        {system("/Library/LaunchDaemons"), true, StartupItemKind::propertyList},
        {config / "autostart", false, StartupItemKind::autostart},
        {system("/etc/xdg/autostart"), true, StartupItemKind::autostart},
        {config / "systemd/user", false, StartupItemKind::systemdUser},
        {system("/etc/systemd/user"), true, StartupItemKind::systemdUser},
    };
    sources.applicationFolders = applicationFolders(systemRoot);
    sources.root = systemRoot;
    return sources;
}

OptimizationService::OptimizationService(const std::filesystem::path& home) : OptimizationService(defaultSources(home)) {}

OptimizationService::OptimizationService(Sources sources) : sources_(std::move(sources)) {
    if (!sources_.run) sources_.run = [](const auto& argv, const auto& options) { return runChild(argv, options); };
}

std::vector<StartupItem> OptimizationService::startupItems() const {
    const auto desktops = DesktopSession::currentNames();
    const std::string locale = desktopEntryLocale();
    std::vector<StartupItem> items;
    for (const auto& folder : sources_.startupFolders) {
        const std::string enabledTail = extensionOf(folder.kind);
        const std::string disabledTail = enabledTail + ".disabled";
        std::error_code ec;
        // A folder that is missing or unreadable sets `ec` and adds nothing; an error midway ends
        // this folder but keeps the items already found.
        for (std::filesystem::directory_iterator it(folder.folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            StartupItem item;
            // "foo.service" has the extension itself, while that of "foo.service.disabled" is
            // ".disabled", so the second form is recognised by its full tail. Both get the label
            // "foo".
            if (it->path().extension() == enabledTail) {
                item.label = it->path().stem().string();
            } else if (endsWith(name, disabledTail)) {
                item.label = name.substr(0, name.size() - disabledTail.size());
                item.isEnabled = false;
            } else {
                continue;
            }
            // An autostart entry goes by its Name in the interface's language, and one meant for
            // other desktops only (OnlyShowIn, NotShowIn) is not started here, so not listed.
            if (folder.kind == StartupItemKind::autostart)
                if (const auto entry = readDesktopEntry(it->path())) {
                    // An entry that cannot be read skips this block and stays listed under its
                    // file name.
                    if (!entry->isShownIn(desktops)) continue;
                    if (std::string named = entry->localizedValue("Name", locale); !named.empty()) item.label = std::move(named);
                }
            // The identifier is the path, so switching an item, which renames its file, also
            // changes its id.
            item.id = it->path().string();
            item.url = it->path();
            item.isSystem = folder.isSystem;
            item.kind = folder.kind;
            items.push_back(std::move(item));
        }
    }
    sortByLoweredName(items, &StartupItem::label);
    return items;
}

Expected<std::string> OptimizationService::runTool(const std::vector<std::string>& argv) const {
    ChildOptions options;
    options.timeout = std::chrono::seconds(20);
    options.outputCap = 256 * 1024;
    const ChildResult result = sources_.run(argv, options);
    // Some failures to start bring no text of their own; they are reported as a missing program.
    if (!result.started) return DomainError{result.error.empty() ? std::string(std::strerror(ENOENT)) : result.error};
    // Both streams are joined, since the reason for a failure may stand in either; invalid UTF-8
    // is repaired before the text goes through QString.
    std::string text = trimmed(sanitizeUtf8(result.standardOutput + result.standardError));
    // A silent tool still gets a text: the time-out, or its exit code, where a child ended by
    // signal 15 counts as 143.
    if (text.empty()) {
        if (result.timedOut)
            text = "timed out";
        else
            text = oLocF("退出码 %d", {result.signal != 0 ? 128 + result.signal : result.exitCode});
    }
    // Tested after the text is built, so the error carries what the tool itself printed.
    if (!result.succeeded()) return DomainError{text};
    return text;
}

namespace {
// A job switched by a tool: its output on success is of no interest.
Expected<void> succeeded(const Expected<std::string>& run) {
    if (!run) return run.error();
    return {};
}
} // namespace

Expected<void> OptimizationService::stopJob(const StartupItem& item) const {
    switch (item.kind) {
    case StartupItemKind::propertyList:         // nothing on this system starts them
    case StartupItemKind::autostart: return {}; // autostart entries run at login only
    case StartupItemKind::systemdUser: {
        // For this kind the label is the file name without its tail, so "foo.service" and
        // "foo.service.disabled" both lead to the unit "foo.service".
        const std::string unit = item.label + ".service";
        // The name comes from a file found on disk, so an unsuitable one is turned down before
        // systemctl runs; "--" below ends the options.
        if (!isValidUnitName(unit)) return DomainError{unit};
        return succeeded(runTool({"systemctl", "--user", "stop", "--", unit}));
    }
    }
    return {};
}

Expected<void> OptimizationService::startJob(const StartupItem& item) const {
    switch (item.kind) {
    case StartupItemKind::propertyList:
    case StartupItemKind::autostart: return {};
    case StartupItemKind::systemdUser: {
        const std::string unit = item.label + ".service";
        if (!isValidUnitName(unit)) return DomainError{unit};
        // The renamed file is only seen after a reload.
        if (auto reload = runTool({"systemctl", "--user", "daemon-reload"}); !reload) return reload.error();
        // Reached only after a successful reload; a failed one returns its own error and the unit
        // is not started.
        return succeeded(runTool({"systemctl", "--user", "start", "--", unit}));
    }
    }
    return {};
}

OptimizationService::ToggleResult OptimizationService::setEnabledNow(const StartupItem& item, bool enabled) const {
    // An empty first member means that the file was not renamed; the second holds the message for
    // the user.
    if (item.isSystem) return {std::nullopt, std::string("系统级项目需要管理员权限")};
    // Asking for the state the item already has changes nothing.
    if (enabled == item.isEnabled) return {item.url, std::nullopt};
    if (enabled) {
        auto target = item.url;
        // Without an argument this removes the last extension: "foo.service.disabled" becomes
        // "foo.service".
        target.replace_extension();
        // The result is an error number, 0 on success. A failed rename returns before startJob(),
        // so a job is not started for an item that is still disabled.
        if (const int error = renameNoReplace(item.url, target)) {
            const std::string reason = std::strerror(error);
            OvraLog::app().error("启用启动项改名失败 %{public}s: %{public}s", {item.label, reason});
            return {std::nullopt, oLocF("启用失败：%@", {reason})};
        }
        // Starting follows the rename, because systemd does not find the unit while its file ends
        // in ".disabled".
        const auto started = startJob(item);
        if (started) return {target, std::nullopt};
        // The file is already enabled, so a failed start still returns its new path, with the
        // failure as a note.
        return {target, oLocF("已启用（将在下次登录完全生效）。systemctl：%@", {started.error().localizedDescription})};
    }
    // Stopping comes before the rename, while the file still bears the unit's name. A failure is
    // kept for later and does not prevent the disabling.
    const auto stopped = stopJob(item);
    auto target = item.url;
    // += appends to the file name itself, where / would add a folder level: "foo.service" becomes
    // "foo.service.disabled".
    target += ".disabled";
    if (const int error = renameNoReplace(item.url, target)) {
        const std::string reason = std::strerror(error);
        OvraLog::app().error("停用启动项改名失败 %{public}s: %{public}s", {item.label, reason});
        return {std::nullopt, oLocF("停用失败：%@", {reason})};
    }
    if (stopped) return {target, std::nullopt};
    // The item counts as disabled although its job could not be stopped, so the new path is
    // returned together with the reason.
    return {target, oLocF("已停用（下次登录不再启动）。当前会话可能仍在运行：%@", {stopped.error().localizedDescription})};
}

std::vector<RunningAppItem> OptimizationService::runningApps() const {
    const auto desktops = DesktopSession::currentNames();
    auto entries = installedDesktopEntries(sources_.applicationFolders);
    // Settings dialogs and pieces of the desktop are not apps to quit.
    std::erase_if(entries, [&](const DesktopEntry& entry) { return !entry.isUserApplication(desktops); });
    // Both indexes point into `entries`, which must not grow, shrink or be reordered from here on.
    std::map<std::string, const DesktopEntry*> byId;
    std::map<std::string, std::vector<std::pair<const DesktopEntry*, std::vector<std::string>>>> byProgram;
    for (const auto& entry : entries) {
        // emplace keeps the first entry of an id and ignores later duplicates.
        byId.emplace(entry.id, &entry);
        // Placed after the id index: a terminal app can still be matched by its Flatpak id, but
        // not by its program name.
        if (entry.flag("Terminal")) continue;
        const std::string program = std::filesystem::path(entry.program()).filename().string();
        // A program such as "python3" would match unrelated processes, so an entry started through
        // one is not indexed by program.
        if (!program.empty() && !isGenericProgram(program))
            byProgram[program].emplace_back(&entry, launchArguments(entry.value("Exec")));
    }
    const auto processes = UserProcesses(sources_.root).list();
    // What the session itself starts as its parts (the system's autostart entries of session
    // modules): program name and the arguments its Exec passes.
    std::vector<std::pair<std::string, std::vector<std::string>>> sessionParts;
    // User autostart folders are left out, so an app the user starts at login is not taken for a
    // part of the session.
    for (const auto& folder : sources_.startupFolders) {
        if (!folder.isSystem || folder.kind != StartupItemKind::autostart) continue;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder.folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() != ".desktop") continue;
            const auto entry = readDesktopEntry(it->path());
            if (!entry || !DesktopSession::startsSessionPart(entry->keys)) continue;
            const std::string program = std::filesystem::path(entry->program()).filename().string();
            if (!program.empty() && !isGenericProgram(program))
                sessionParts.emplace_back(program, launchArguments(entry->value("Exec")));
        }
    }
    // The desktop's own shell (by its programs, by a command line that draws the desktop, or as
    // a part the session starts), and the leader of the session it runs in (its session manager
    // or the script that started it): quitting one ends the panel, the desktop or the login.
    auto isShellPiece = [&](const UserProcess& process) {
        if (DesktopSession::isShellProgram(process.executableName) || DesktopSession::isShellProgram(process.commandName) ||
            DesktopSession::drawsDesktop(process.arguments))
            return true;
        // Name and arguments must both fit; a part whose Exec passes no arguments is matched by
        // its name alone.
        return std::any_of(sessionParts.begin(), sessionParts.end(), [&](const auto& part) {
            return (part.first == process.executableName || part.first == process.commandName) &&
                   carriesInOrder(process.arguments, part.second);
        });
    };
    // Gathered in a pass of its own, because a session leader can come before its shell in the
    // process list.
    std::set<int> shellSessions;
    for (const auto& process : processes)
        if (isShellPiece(process)) shellSessions.insert(process.sessionId);
    auto isShell = [&](const UserProcess& process) {
        // A leader's pid equals its session id. With the shell in session 1100, process 1100 is
        // hidden as well, while an ordinary process 1300 in the same session is not.
        return isShellPiece(process) || (process.pid == process.sessionId && shellSessions.count(process.pid));
    };
    std::map<int, const DesktopEntry*> matched;
    for (const auto& process : processes) {
        if (isShell(process)) continue;
        const DesktopEntry* entry = nullptr;
        // A Flatpak process is matched by its id alone; when no entry has that id, its program
        // name is not tried.
        if (!process.flatpakId.empty()) {
            if (auto it = byId.find(process.flatpakId); it != byId.end()) entry = it->second;
        } else {
            // The entry of the program whose Exec arguments the process carries, the one
            // naming the most of them first ("xfce4-panel --preferences" is not the panel).
            std::size_t named = 0;
            // The executable name is tried first, and an entry found by the command name replaces
            // that match only if it names more arguments.
            for (const auto& name : {process.executableName, process.commandName}) {
                const auto it = byProgram.find(name);
                if (it == byProgram.end()) continue;
                for (const auto& [candidate, arguments] : it->second)
                    if ((!entry || arguments.size() > named) && carriesInOrder(process.arguments, arguments)) {
                        entry = candidate;
                        named = arguments.size();
                    }
            }
        }
        if (entry) matched.emplace(process.pid, entry);
    }
    const int self = static_cast<int>(::getpid());
    const std::string locale = desktopEntryLocale();
    std::vector<RunningAppItem> apps;
    // A second pass, because the parent test needs the matches of the whole list: a child is
    // dropped when its parent has the same entry, whichever was read first. A child with another
    // entry is listed as its own app.
    for (const auto& process : processes) {
        const auto it = matched.find(process.pid);
        if (it == matched.end() || process.pid == self) continue;
        // Helper processes of an app that is already listed.
        if (auto parent = matched.find(process.parentPid); parent != matched.end() && parent->second == it->second) continue;
        const DesktopEntry& entry = *it->second;
        RunningAppItem app;
        app.id = app.pid = process.pid;
        app.bundleID = entry.id;
        const std::string name = entry.localizedValue("Name", locale);
        app.name = !name.empty() ? name : (!entry.id.empty() ? entry.id : "未知");
        app.iconPath = entry.file.string();
        // Kept with the pid so that quit() can hand both to terminate(): a pid can be reused, and
        // the start time tells the listed process from a later one.
        app.startTicks = process.startTicks;
        apps.push_back(std::move(app));
    }
    sortByLoweredName(apps, &RunningAppItem::name);
    return apps;
}

void OptimizationService::quit(std::int32_t pid, std::uint64_t startTicks) const {
    // runningApps() leaves this process out already; the test here also covers a pid from
    // elsewhere.
    if (pid == static_cast<std::int32_t>(::getpid())) return;
    // The signal reaches a real process, so its identity is read from the real /proc whatever
    // folder the list was read from.
    UserProcesses("/").terminate(pid, startTicks);
}

void OptimizationService::reveal(const std::filesystem::path& file) const { revealInFileManager(file); }

} // namespace ovra
