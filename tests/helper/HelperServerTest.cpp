#include "helper/HelperServer.h"
#include "helper/HelperService.h"
#include "shared/HelperFrame.h"
#include "shared/HelperProtocol.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Op = HelperRequest::Operation;

OwnedFd connectTo(const fs::path& socketPath) {
    OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return OwnedFd();
    return fd;
}

// One raw exchange; nothing when the daemon hung up without a reply.
std::optional<HelperReply> exchange(int fd, const std::string& body, Op op) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    if (!HelperFrame::write(fd, body, deadline)) return std::nullopt;
    std::string reply;
    if (HelperFrame::read(fd, reply, deadline) != HelperFrame::ReadStatus::ok) return std::nullopt;
    return HelperProtocol::decodeReply(reply, op);
}

MaintenanceReply shell(const std::string& script, std::chrono::milliseconds timeout = 10s) {
    return MaintenanceCommands::run({"/bin/sh", {"-c", script}, timeout});
}

class HelperServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        caches = t.mkdir("caches");
        logs = t.mkdir("logs");
        outside = t.mkdir("outside");
        t.write("outside/y", "keep");
        socketPath = t / "helper.sock";
        self = HelperServer::executableOfProcess(::getpid()).value();
        requirement = self;
        table[MaintenanceTask::flushDNS] = [] { return shell("head -c 1048576 /dev/zero | tr '\\000' a"); };
        table[MaintenanceTask::freeMemory] = [] { return shell("echo failing >&2; exit 3"); };
        table[MaintenanceTask::rebuildSpotlight] = [] { return shell("sleep 0.3; echo done"); };
    }
    void TearDown() override { stopServer(); }

    void startServer(std::chrono::milliseconds idle = 60s, mode_t mode = 0660) {
        service = std::make_unique<HelperService>(std::vector<std::string>{caches.native(), logs.native()}, table);
        HelperServerOptions options;
        options.clientRequirement = [this] { return requirement; };
        options.idleTimeout = idle;
        OwnedFd listener = HelperServer::listenOn(socketPath, mode);
        ASSERT_TRUE(listener);
        server = std::make_unique<HelperServer>(std::move(listener), *service, options);
        runner = std::thread([this] {
            server->run();
            ended = true;
        });
    }
    void stopServer() {
        if (server) server->stop();
        if (runner.joinable()) runner.join();
        server.reset();
    }

    RemoveProtectedReply remove(const std::vector<std::string>& paths) {
        OwnedFd fd = connectTo(socketPath);
        auto reply = exchange(fd.get(), HelperProtocol::encodeRequest(HelperRequest::removeProtected(paths)),
                              Op::removeProtected);
        EXPECT_TRUE(reply && std::holds_alternative<RemoveProtectedReply>(*reply));
        return reply ? std::get<RemoveProtectedReply>(*reply) : RemoveProtectedReply{};
    }
    MaintenanceReply maintain(const std::string& task) {
        OwnedFd fd = connectTo(socketPath);
        auto reply =
            exchange(fd.get(), HelperProtocol::encodeRequest(HelperRequest::runMaintenance(task)), Op::runMaintenance);
        EXPECT_TRUE(reply && std::holds_alternative<MaintenanceReply>(*reply));
        return reply ? std::get<MaintenanceReply>(*reply) : MaintenanceReply{};
    }

    test::TempDir t;
    fs::path caches, logs, outside, socketPath, self;
    std::optional<fs::path> requirement;
    MaintenanceCommandTable table;
    std::unique_ptr<HelperService> service;
    std::unique_ptr<HelperServer> server;
    std::thread runner;
    std::atomic<bool> ended{false};
};

TEST_F(HelperServerTest, AnswersItsVersion) {
    startServer();
    OwnedFd fd = connectTo(socketPath);
    auto reply = exchange(fd.get(), HelperProtocol::encodeRequest(HelperRequest::versionQuery()), Op::version);
    ASSERT_TRUE(reply && std::holds_alternative<VersionReply>(*reply));
    EXPECT_EQ(std::get<VersionReply>(*reply).version, "0.3.0");
}

TEST_F(HelperServerTest, RemovesInsideItsRootsAndRefusesEverythingElse) {
    const std::string data(10000, 'x');
    t.write("caches/app/a.bin", data);
    t.write("caches/app/sub/b.bin", data);
    t.write("logs/old.log", data);
    t.write("caches/keep/z", "z");
    t.write("caches/Photos.photoslibrary/db", "p");
    fs::create_directory_symlink(outside, caches / "swapped");
    startServer();

    struct stat st;
    auto blocks = [&](const fs::path& p) {
        ::lstat(p.c_str(), &st);
        return static_cast<std::int64_t>(st.st_blocks) * 512;
    };
    const std::int64_t expected = blocks(caches / "app") + blocks(caches / "app/a.bin") +
                                  blocks(caches / "app/sub/b.bin") + blocks(logs / "old.log");
    const std::vector<std::string> request{
        (caches / "app").native(),
        "caches/keep/z",                                       // relative
        caches.native() + "/../outside/y",                     // ".." leads outside the roots
        caches.native(),                                       // a root itself
        caches.native() + "/",                                 // the same, as sent
        (outside / "y").native(),                              // outside every root
        (caches / "swapped/y").native(),                       // a link in the path
        (caches / "Photos.photoslibrary/db").native(),         // refused by the path rules
        logs.native() + "/./old.log//",                        // standardized, then removed
        (caches / "missing").native(),
    };
    const auto reply = remove(request);
    EXPECT_EQ(reply.freed, expected);
    EXPECT_EQ(reply.failed, (std::vector<std::string>{request[1], request[2], request[3], request[4], request[5],
                                                      request[6], request[7], request[9]}));
    EXPECT_FALSE(fs::exists(caches / "app"));
    EXPECT_FALSE(fs::exists(logs / "old.log"));
    EXPECT_TRUE(fs::exists(caches / "keep/z"));
    EXPECT_TRUE(fs::exists(outside / "y"));
    EXPECT_TRUE(fs::exists(caches / "Photos.photoslibrary/db"));
    EXPECT_TRUE(fs::is_directory(caches));

    // The link itself goes; its target stays.
    const auto linkReply = remove({(caches / "swapped").native()});
    EXPECT_TRUE(linkReply.failed.empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(caches / "swapped")));
    EXPECT_TRUE(fs::exists(outside / "y"));

    const auto empty = remove({});
    EXPECT_EQ(empty.freed, 0);
    EXPECT_TRUE(empty.failed.empty());
}

TEST_F(HelperServerTest, RunsOnlyTheTasksOfItsTable) {
    startServer();
    const auto big = maintain("flushDNS");
    EXPECT_TRUE(big.ok);
    ASSERT_TRUE(big.message);
    EXPECT_EQ(big.message->size(), 1u << 20);

    const auto failing = maintain("freeMemory");
    EXPECT_FALSE(failing.ok);
    EXPECT_EQ(failing.message, "failing\n");

    for (const char* unknown : {"FreeMemory", "flushdns", "rm -rf /", "deleteLocalSnapshots"}) {
        const auto r = maintain(unknown);
        EXPECT_FALSE(r.ok) << unknown;
        EXPECT_EQ(r.message, "未知任务") << unknown;
    }
}

TEST_F(HelperServerTest, CommandsAreBoundedAndTheirOutputDrained) {
    const auto start = std::chrono::steady_clock::now();
    const auto r = shell("echo partial; sleep 30", 200ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_FALSE(r.ok);
    ASSERT_TRUE(r.message);
    EXPECT_TRUE(r.message->starts_with("partial\n"));
    EXPECT_FALSE(MaintenanceCommands::run({"/nonexistent/tool", {}, 1s}).ok);
    const auto bad = shell("printf '\\377'");
    EXPECT_TRUE(bad.ok);
    EXPECT_FALSE(bad.message.has_value());  // not UTF-8
}

TEST_F(HelperServerTest, MalformedAndOversizedFramesGetAnErrorAndServingGoesOn) {
    startServer();
    OwnedFd fd = connectTo(socketPath);
    for (const char* body : {"not json", "{\"selector\":\"eraseDisk:\"}", "{\"selector\":\"removeProtectedWithPaths:reply:\"}"}) {
        auto reply = exchange(fd.get(), body, Op::version);
        ASSERT_TRUE(reply && std::holds_alternative<HelperErrorReply>(*reply)) << body;
    }
    auto version = exchange(fd.get(), HelperProtocol::encodeRequest(HelperRequest::versionQuery()), Op::version);
    ASSERT_TRUE(version && std::holds_alternative<VersionReply>(*version));

    const unsigned char huge[4] = {0x7f, 0xff, 0xff, 0xff};
    ASSERT_EQ(::send(fd.get(), huge, 4, MSG_NOSIGNAL), 4);
    std::string body;
    ASSERT_EQ(HelperFrame::read(fd.get(), body, std::chrono::steady_clock::now() + 10s), HelperFrame::ReadStatus::ok);
    EXPECT_NE(body.find("error"), std::string::npos);
    EXPECT_EQ(HelperFrame::read(fd.get(), body, std::chrono::steady_clock::now() + 10s), HelperFrame::ReadStatus::closed);

    OwnedFd again = connectTo(socketPath);
    version = exchange(again.get(), HelperProtocol::encodeRequest(HelperRequest::versionQuery()), Op::version);
    EXPECT_TRUE(version && std::holds_alternative<VersionReply>(*version));
}

TEST_F(HelperServerTest, PeersThatFailTheGateAreRefusedAndNothingChanges) {
    t.write("caches/victim", "v");
    const std::string body = HelperProtocol::encodeRequest(HelperRequest::removeProtected({(caches / "victim").native()}));
    for (const auto& configured : {std::optional<fs::path>(), std::optional<fs::path>("/bin/true"),
                                   std::optional<fs::path>(self.native() + "x")}) {
        requirement = configured;
        startServer();
        OwnedFd fd = connectTo(socketPath);
        ASSERT_TRUE(fd);
        EXPECT_FALSE(exchange(fd.get(), body, Op::removeProtected).has_value());
        EXPECT_TRUE(fs::exists(caches / "victim"));
        stopServer();
    }
    requirement = self;
    startServer();
    OwnedFd fd = connectTo(socketPath);
    EXPECT_TRUE(exchange(fd.get(), body, Op::removeProtected).has_value());
    EXPECT_FALSE(fs::exists(caches / "victim"));
}

TEST_F(HelperServerTest, AnotherUserCannotReachTheSocket) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another uid";
    startServer(60s, 0660);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
        ::_exit(connectTo(socketPath) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(HelperServerTest, IdleExitWaitsForCallsInFlight) {
    startServer(150ms);
    const auto reply = maintain("rebuildSpotlight");  // runs 300 ms, longer than the idle time
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.message, "done\n");
    runner.join();
    EXPECT_TRUE(server->endedByIdleExit());
}

TEST_F(HelperServerTest, AStopDuringACallStillDeliversItsReply) {
    std::atomic<bool> running{false};
    table[MaintenanceTask::rebuildSpotlight] = [&running] {
        running = true;
        return shell("sleep 0.3; echo done");
    };
    startServer();
    std::optional<MaintenanceReply> reply;
    std::thread client([&] { reply = maintain("rebuildSpotlight"); });
    while (!running) std::this_thread::sleep_for(5ms);
    server->stop();
    client.join();
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (MaintenanceReply{true, "done\n"}));
}

TEST_F(HelperServerTest, IdleExitEndsAQuietServer) {
    startServer(50ms);
    runner.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(server->endedByIdleExit());
}

TEST(IdleExit, CountdownRestartsOnTouchAndPausesForCalls) {
    std::atomic<int> fired{0};
    {
        IdleExit idle(100ms, [&] { ++fired; });
        {
            IdleExit::Call call(idle);
            std::this_thread::sleep_for(250ms);
            EXPECT_EQ(fired, 0);
        }
        for (int i = 0; i < 100 && fired == 0; ++i) std::this_thread::sleep_for(10ms);
        EXPECT_EQ(fired, 1);
    }
    EXPECT_EQ(fired, 1);
}

} // namespace
} // namespace ovra
