/*
 * Runs the helper's maintenance commands and its systemd socket intake against real child
 * processes. Shell scripts in a temporary root replace the system tools, so replies can be
 * compared exactly. The socket cases each fork, because descriptor 3 and the LISTEN_ variables
 * belong to a whole process, and report through the exit code.
 */
#include "helper/HelperServer.h"
#include "helper/MaintenanceCommands.h"
#include "testkit/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeScript(const test::TempDir& t, const std::string& rel, const std::string& body) {
    const auto p = t.write(rel, "#!/bin/sh\n" + body);
    fs::permissions(p, fs::perms(0755));
}

TEST(MaintenanceCommands, LinuxTableRunsItsFixedCommands) {
    test::TempDir sys;
    sys.write("proc/sys/vm/drop_caches", "");
    writeScript(sys, "usr/bin/resolvectl", "echo \"resolvectl $*\"\n");
    // Listing prints a header and the numbers 0, 12 and 13, and other calls echo their arguments.
    // The delete expected below names only 12 and 13, so the header and snapshot 0 must be
    // dropped.
    writeScript(sys, "usr/bin/snapper",
                "if [ \"$2\" = list ]; then printf 'number\\n0\\n12\\n13\\n'; else echo \"snapper $*\"; fi\n");
    const auto table = MaintenanceCommands::linuxTable(sys.path());

    const auto freed = table.at(MaintenanceTask::freeMemory)();
    EXPECT_TRUE(freed.ok);
    EXPECT_EQ(readAll(sys / "proc/sys/vm/drop_caches"), "3\n");
    EXPECT_EQ(table.at(MaintenanceTask::flushDNS)(), (MaintenanceReply{true, "resolvectl flush-caches\n"}));
    EXPECT_EQ(table.at(MaintenanceTask::deleteLocalSnapshots)(), (MaintenanceReply{true, "snapper delete -- 12 13\n"}));

    const auto missing = table.at(MaintenanceTask::rebuildSearchIndex)();
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, "此系统不支持该维护任务：未找到 updatedb");
    const auto noProc = MaintenanceCommands::linuxTable(sys / "missing").at(MaintenanceTask::freeMemory)();
    EXPECT_FALSE(noProc.ok);
}

TEST(MaintenanceCommands, ChildrenGetAMinimalEnvironment) {
    // Set in the parent so that inheritance would show: empty brackets in the reply mean the child
    // never saw it.
    setenv("OVRA_SECRET_TEST", "leak", 1);
    const auto r = MaintenanceCommands::run({"/bin/sh", {"-c", "echo \"[$OVRA_SECRET_TEST]\"; pwd"}});
    unsetenv("OVRA_SECRET_TEST");
    EXPECT_EQ(r, (MaintenanceReply{true, "[]\n/\n"}));
}

// The daemon takes its listening socket only from systemd, for its own process id.
TEST(HelperServerSocket, TakesOnlyTheSocketSystemdHandedToThisProcess) {
    test::TempDir t;
    auto check = [&](bool ownPid, int count) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            OwnedFd listener = HelperServer::listenOn(t / "s.sock");
            // Exit code 3 marks failed setup, apart from 1 for a refused socket. Systemd passes
            // its first socket as descriptor 3.
            if (!listener || ::dup2(listener.get(), 3) != 3) ::_exit(3);
            setenv("LISTEN_PID", std::to_string(ownPid ? ::getpid() : ::getppid()).c_str(), 1);
            setenv("LISTEN_FDS", std::to_string(count).c_str(), 1);
            const OwnedFd fd = HelperServer::socketFromSystemd();
            ::_exit(fd.get() == 3 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child killed by a signal gives -1, which matches no expected result.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(check(true, 1), 0);
    EXPECT_EQ(check(false, 1), 1);
    EXPECT_EQ(check(true, 2), 1);
}

} // namespace
} // namespace ovra
