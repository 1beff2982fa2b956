/*
 * Maps each maintenance task to an action and runs the system tools behind them. A tool is looked
 * up when its action is called, not when the table is built, so one installed later is still
 * found. The path then goes to run, which turns the child's result into a reply; snapshot deletion
 * calls run twice, feeding the numbers listed by the first call to the second. Freeing memory
 * starts no child and writes to the kernel's file directly.
 */
#include "helper/MaintenanceCommands.h"

#include "common/ChildProcess.h"
#include "common/Format.h"
#include "common/OwnedFd.h"
#include "common/Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovra {
namespace {

// 2u << 20 is 2,097,152 bytes. run() joins both streams, so a message can reach about twice that.
constexpr std::size_t kOutputCap = 2u << 20; // per stream; keeps every reply within one frame

MaintenanceReply unsupported(const std::string& tool) { return {false, cformat("此系统不支持该维护任务：未找到 %@", {tool})}; }

// The sync comes first because the kernel drops only clean cache pages; unwritten ones would stay
// in memory.
MaintenanceReply dropCaches(const std::filesystem::path& root) {
    ::sync();
    const auto file = root / "proc/sys/vm/drop_caches";
    const OwnedFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd || ::write(fd.get(), "3\n", 2) != 2)
        return {false, cformat("%@: %@", {file.native(), std::string(std::strerror(errno))})};
    return {true, std::string()};
}

// Lists the snapshot numbers, then deletes them all with one command. Output lines "number", "0",
// "1", "2" give {1, 2}: the header is not all digits, and snapper's 0 stands for the running
// system, which cannot be deleted.
MaintenanceReply deleteSnapshots(const std::string& snapper) {
    CommandRun list{snapper, {"--csvout", "list", "--columns", "number"}, std::chrono::seconds(60)};
    MaintenanceReply listed = MaintenanceCommands::run(list);
    if (!listed.ok || !listed.message) return listed;
    std::vector<std::string> numbers;
    std::string_view rest(*listed.message);
    while (!rest.empty()) {
        const size_t nl = rest.find('\n');
        const std::string_view line = trimAscii(rest.substr(0, nl));
        // The last line may lack a newline. npos + 1 would wrap to 0 and read the same line for
        // ever, so the rest is emptied instead.
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (line.empty() || line == "0" || line.find_first_not_of("0123456789") != std::string_view::npos) continue;
        numbers.emplace_back(line);
    }
    // Having nothing to delete is a success; going on would start snapper without any number.
    if (numbers.empty()) return {true, std::string()};
    CommandRun del{snapper, {"delete", "--"}, MaintenanceCommands::longestCommand};
    del.arguments.insert(del.arguments.end(), numbers.begin(), numbers.end());
    return MaintenanceCommands::run(del);
}

} // namespace

std::string MaintenanceCommands::findExecutable(const std::vector<std::string>& candidates, const std::filesystem::path& root) {
    for (const auto& c : candidates) {
        // relative_path() drops the leading slash, since joining an absolute path would discard
        // root. With root "/srv", "/usr/bin/snapper" becomes "/srv/usr/bin/snapper".
        const auto p = root / std::filesystem::path(c).relative_path();
        struct stat st;
        if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0) return p.native();
    }
    return {};
}

MaintenanceReply MaintenanceCommands::run(const CommandRun& command) {
    ChildOptions options;
    options.timeout = command.timeout;
    // A fixed PATH and locale keep the tools' behaviour and the language of their messages
    // independent of the daemon's own environment.
    options.environment = std::map<std::string, std::string>{{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}, {"LANG", "C.UTF-8"}};
    options.workingDirectory = "/";
    options.outputCap = kOutputCap;
    std::vector<std::string> argv{command.executable};
    argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
    const ChildResult r = runChild(argv, options);
    if (!r.started) return {false, r.error};
    // Standard error follows all of standard output, so the order in which the child wrote across
    // the two streams is lost.
    std::string text = r.standardOutput + r.standardError;
    if (r.timedOut) {
        text += cformat("命令超时（%d 秒）已终止", {static_cast<long long>(command.timeout.count() / 1000)});
    }
    MaintenanceReply reply{r.succeeded(), std::nullopt};
    // Text that is not valid UTF-8 is left out, while the reply still carries whether the command
    // succeeded.
    if (isValidUtf8(text)) reply.message = std::move(text);
    return reply;
}

MaintenanceCommandTable MaintenanceCommands::linuxTable(const std::filesystem::path& root) {
    MaintenanceCommandTable table;
    // The lambdas copy root, so the table may outlive the caller's path.
    table[MaintenanceTask::freeMemory] = [root] { return dropCaches(root); };
    table[MaintenanceTask::flushDNS] = [root] {
        const auto exe = findExecutable({"/usr/bin/resolvectl", "/bin/resolvectl"}, root);
        if (exe.empty()) return unsupported("resolvectl");
        return run({exe, {"flush-caches"}, std::chrono::seconds(30)});
    };
    table[MaintenanceTask::rebuildSearchIndex] = [root] {
        const auto exe = findExecutable({"/usr/bin/updatedb", "/usr/sbin/updatedb"}, root);
        if (exe.empty()) return unsupported("updatedb");
        return run({exe, {}, longestCommand});
    };
    table[MaintenanceTask::deleteLocalSnapshots] = [root] {
        const auto exe = findExecutable({"/usr/bin/snapper"}, root);
        if (exe.empty()) return unsupported("snapper");
        return deleteSnapshots(exe);
    };
    return table;
}

} // namespace ovra
