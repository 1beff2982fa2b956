/*
 * Exercises HelperProxy, the client of the privileged helper, over real Unix sockets. The fixture
 * runs a HelperServer on a thread of this process, and a test hands the proxy a connector that
 * reaches that server, a scripted peer on a socket pair, or nothing. A fake registration shared
 * with the proxy sets the unit state and records re-registration. Failures are expected as values:
 * unremoved paths come back in the failure list, maintenance gives an error text, and the version
 * query gives nothing.
 */
#include "helper/HelperServer.h"
#include "helper/HelperService.h"
#include "infrastructure/system/HelperProxy.h"
#include "platform/privileged/HelperSocketConnection.h"
#include "shared/HelperFrame.h"
#include "testkit/FailureText.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The test and the proxy hold the same object, so a test can change `state` or `onInstall` between
// calls and read `actions` afterwards, in call order.
class FakeRegistration : public HelperRegistration {
public:
    HelperUnitState state = HelperUnitState::enabled;
    std::vector<std::string> actions;
    std::function<void()> onInstall;
    HelperUnitState unitState() const override { return state; }
    Expected<void> install() override {
        actions.push_back("install");
        if (onInstall) onInstall();
        return {};
    }
    // Fails on each call, so a re-registration that stopped at this error would never record
    // "install".
    Expected<void> uninstall() override {
        actions.push_back("uninstall");
        return DomainError{"dropped"};
    }
    void openApprovalSettings() override { actions.push_back("open"); }
};

// A stand-in daemon on a socket pair: reads one request, waits, then answers with `reply`
// (or stays silent) and keeps the connection open until the client closes it.
HelperProxy::Connector fakeDaemon(std::optional<std::string> reply, std::chrono::milliseconds delay,
                                  std::shared_ptr<std::atomic<int>> connections) {
    // Captures by value: the connector may be called after fakeDaemon has returned, and its copies
    // still share one counter. Each call makes a new socket pair and a new peer thread.
    return [=]() -> std::variant<OwnedFd, std::string> {
        ++*connections;
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return std::string("socketpair");
        // The detached thread alone owns sv[1] and closes it. It takes its own copies because it
        // can outlive this call, and even the proxy that connected.
        std::thread([fd = sv[1], reply, delay] {
            std::string body;
            HelperFrame::read(fd, body);
            std::this_thread::sleep_for(delay);
            if (reply) HelperFrame::write(fd, *reply);
            // Holds the connection open until reading fails, as it does once the client closes its
            // end. Closing straight away would turn the silent case into a hang-up, and no timeout
            // would be tested.
            while (HelperFrame::read(fd, body) == HelperFrame::ReadStatus::ok) {
            }
            ::close(fd);
        }).detach();
        return OwnedFd(sv[0]);
    };
}

// Lets every request through: this suite is about the client, not about authorisation.
class AllowingAuthority final : public Authority {
public:
    AuthorityDecision check(const AuthorizationSubject&, std::string_view) override { return AuthorityDecision::authorized; }
};

class HelperProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = t.mkdir("caches");
        socketPath = t / "helper.sock";
        // Only flushDNS gets a command, which prints 1,048,576 bytes of "b". Other tasks stay out
        // of the table, so the daemon answers them as unknown.
        MaintenanceCommandTable table;
        table[MaintenanceTask::flushDNS] = [] {
            return MaintenanceCommands::run({"/bin/sh", {"-c", "head -c 1048576 /dev/zero | tr '\\000' b"}, 10s});
        };
        service = std::make_unique<HelperService>(std::vector<std::string>{root.native()}, table);
        HelperServerOptions options;
        // Client and server are the same process here, so the test's own executable is the one the
        // gate has to admit.
        const auto self = HelperServer::executableOfProcess(::getpid());
        options.clientRequirement = [self] { return self; };
        options.authority = std::make_shared<AllowingAuthority>();
        // The listening socket exists before the thread starts, so a test can connect at once
        // without waiting for run().
        server = std::make_unique<HelperServer>(HelperServer::listenOn(socketPath), *service, options);
        runner = std::thread([this] { server->run(); });
        registration = std::make_shared<FakeRegistration>();
    }
    // stop() has to come before join(), which waits for run() to return. The join cannot be left
    // out either: destroying a std::thread that is still joinable ends the program.
    void TearDown() override {
        server->stop();
        runner.join();
    }
    // The uid is the one the daemon is expected to run as; here that is the test's own, since the
    // server lives in this process.
    HelperProxy::Connector realConnector() const {
        const auto path = socketPath;
        return [path] { return HelperSocketConnection::open(path, ::geteuid()); };
    }
    HelperProxy proxy(HelperProxy::Connector connector, HelperProxy::Timeouts timeouts = {}) {
        return HelperProxy(registration, std::move(connector), timeouts);
    }

    // Declared first and so destroyed last: the folder with the socket and the roots outlives the
    // server.
    test::TempDir t;
    fs::path root, socketPath;
    std::unique_ptr<HelperService> service;
    std::unique_ptr<HelperServer> server;
    std::thread runner;
    std::shared_ptr<FakeRegistration> registration;
};

TEST_F(HelperProxyTest, DrivesTheDaemonThroughTheClient) {
    auto p = proxy(realConnector());
    EXPECT_EQ(p.remoteVersion(), "0.3.0");

    t.write("caches/app/cache.db", std::string(50000, 'x'));
    t.write("outside/keep", "k");
    const PrivilegedRemovalReport report =
        p.removeProtected({root / "app", t / "outside/keep", root / "../outside/keep", fs::path("caches/app")});
    // Freed space is counted in disk blocks, folders included, not in file length. With 4096-byte
    // blocks, 50,000 bytes take 13 blocks, or 53,248 bytes.
    EXPECT_GT(report.freedBytes, 50000);
    // Failures keep the order and the spelling of the request: the path with ".." is not
    // normalized and the relative one is not made absolute.
    EXPECT_EQ(report.failures, (std::vector<fs::path>{t / "outside/keep", root / "../outside/keep", fs::path("caches/app")}));
    EXPECT_FALSE(fs::exists(root / "app"));
    EXPECT_TRUE(fs::exists(t / "outside/keep"));

    const auto flushed = p.runMaintenance(MaintenanceTask::flushDNS);
    // The result has two layers: the outer one tells whether the call succeeded, the inner one
    // whether it brought any output text.
    ASSERT_TRUE(flushed);
    ASSERT_TRUE(*flushed);
    EXPECT_EQ((*flushed)->size(), 1u << 20);
    EXPECT_EQ(test::failureText(p.runMaintenance(MaintenanceTask::deleteLocalSnapshots)), "未知任务");

    // A list longer than one request takes is sent in several, in order; a path longer than
    // the daemon takes is reported without being sent.
    std::vector<std::string> many;
    // Two full requests and three paths more, so at least three requests are needed.
    for (std::size_t i = 0; i < 2 * HelperProtocol::maxRequestPaths + 3; ++i)
        many.push_back(t.write("caches/many/" + std::to_string(i), "m").native());
    const std::string tooLong = root.native() + "/" + std::string(HelperProtocol::maxPathBytes, 'l');
    // This insert needs at least 70 paths in the list. The next one, at index 5, moves the long
    // path from 70 to 71, which is why the missing path comes first in the expected failures,
    // although one is refused by the daemon and the other by the client.
    many.insert(many.begin() + 70, tooLong);
    many.insert(many.begin() + 5, (root / "missing").native());
    const auto [manyFreed, manyFailed] = p.removeProtectedPaths(many);
    EXPECT_GT(manyFreed, 0);
    EXPECT_EQ(manyFailed, (std::vector<std::string>{(root / "missing").native(), tooLong}));
    EXPECT_TRUE(fs::is_empty(root / "many"));

    // A path that JSON cannot carry is reported, never sent in a lossy form.
    const auto [freed, failed] = p.removeProtectedPaths({(root / "x\xff").native()});
    // The byte 0xff occurs in no valid UTF-8 text, and the path must come back with that byte
    // unchanged.
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(failed, std::vector<std::string>{(root / "x\xff").native()});
}

TEST_F(HelperProxyTest, ADaemonThatIsNotRootIsNeverTalkedTo) {
    // The daemon runs under the test's own uid, so asking for the next uid makes the check fail on
    // a connection that would otherwise work.
    auto opened = HelperSocketConnection::open(socketPath, ::geteuid() + 1);
    ASSERT_TRUE(std::holds_alternative<std::string>(opened));
    EXPECT_NE(std::get<std::string>(opened).find("uid"), std::string::npos);

    t.write("caches/victim", "v");
    auto p = proxy([this] { return HelperSocketConnection::open(socketPath, ::geteuid() + 1); });
    const auto report = p.removeProtected({root / "victim"});
    EXPECT_EQ(report.failures, std::vector<fs::path>{root / "victim"});
    // The file lies inside the daemon's root, so a request that got through would have removed it.
    EXPECT_TRUE(fs::exists(root / "victim"));
}

TEST_F(HelperProxyTest, NoDaemonGivesTheConnectionErrorValues) {
    auto p = proxy([] { return HelperSocketConnection::open("/nonexistent/ovra/helper.sock", 0); });
    // Deliberately unsorted, so the comparison also shows that the order is kept.
    const std::vector<std::string> paths{"/var/log/b", "/var/log/a"};
    EXPECT_EQ(p.removeProtectedPaths(paths), (std::pair<std::int64_t, std::vector<std::string>>{0, paths}));
    const auto message = test::failureText(p.runMaintenance(MaintenanceTask::freeMemory));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->starts_with("无法连接助手：")) << *message;
    EXPECT_EQ(p.remoteVersion(), std::nullopt);
}

TEST_F(HelperProxyTest, ASilentOrLateDaemonGivesTheTimeoutValuesOnce) {
    auto connections = std::make_shared<std::atomic<int>>(0);
    const HelperProxy::Timeouts quick{40ms, 40ms, 40ms};
    const std::string late = HelperProtocol::encodeReply(VersionReply{"0.3.0"});
    auto silent = proxy(fakeDaemon(std::nullopt, 0ms, connections), quick);
    EXPECT_EQ(silent.removeProtectedPaths({"/var/log/x"}),
              (std::pair<std::int64_t, std::vector<std::string>>{0, {"/var/log/x"}}));
    // The limit was 40 ms, yet the text speaks of 1 second.
    EXPECT_EQ(test::failureText(silent.runMaintenance(MaintenanceTask::flushDNS)), "助手响应超时（1 秒）");
    auto slow = proxy(fakeDaemon(late, 150ms, connections), quick);
    EXPECT_EQ(slow.remoteVersion(), std::nullopt); // the late reply changes nothing
    // Two calls on `silent` and one on `slow`: one connection for each, so a timeout is not
    // retried.
    EXPECT_EQ(*connections, 3);

    auto garbled = proxy(fakeDaemon(std::string("{\"nonsense\":1}"), 0ms, connections));
    EXPECT_EQ(test::failureText(garbled.runMaintenance(MaintenanceTask::flushDNS)), "助手接口不可用");
    auto refused = proxy(fakeDaemon(HelperProtocol::encodeReply(HelperErrorReply{"frame too large"}), 0ms, connections));
    EXPECT_EQ(refused.removeProtectedPaths({"/var/log/y"}),
              (std::pair<std::int64_t, std::vector<std::string>>{0, {"/var/log/y"}}));

    // A request the administrator did not authorise says so, rather than blaming the daemon.
    const std::string notAuthorised = HelperProtocol::encodeReply(HelperErrorReply{std::string(HelperProtocol::refusedError)});
    auto denied = proxy(fakeDaemon(notAuthorised, 0ms, connections));
    EXPECT_EQ(test::failureText(denied.runMaintenance(MaintenanceTask::flushDNS)), "操作未获管理员授权");
    auto deniedRemoval = proxy(fakeDaemon(notAuthorised, 0ms, connections));
    EXPECT_EQ(deniedRemoval.removeProtectedPaths({"/var/log/z"}),
              (std::pair<std::int64_t, std::vector<std::string>>{0, {"/var/log/z"}}));
}

TEST_F(HelperProxyTest, StatusFollowsTheUnitState) {
    struct Case {
        HelperUnitState state;
        HelperProxy::Status status;
    };
    for (const Case& c : {Case{HelperUnitState::enabled, HelperProxy::Status::installed},
                          Case{HelperUnitState::disabled, HelperProxy::Status::requiresApproval},
                          Case{HelperUnitState::linked, HelperProxy::Status::requiresApproval},
                          Case{HelperUnitState::notFound, HelperProxy::Status::notInstalled},
                          Case{HelperUnitState::other, HelperProxy::Status::unavailable},
                          Case{HelperUnitState::noBus, HelperProxy::Status::unavailable}}) {
        registration->state = c.state;
        // Uses a new proxy for each case, so no state carries over from the one before.
        EXPECT_EQ(proxy(realConnector()).status(), c.status);
    }
    EXPECT_EQ(SystemdHelperRegistration::stateFromText("enabled"), HelperUnitState::enabled);
    EXPECT_EQ(SystemdHelperRegistration::stateFromText("disabled"), HelperUnitState::disabled);
    EXPECT_EQ(SystemdHelperRegistration::stateFromText("linked-runtime"), HelperUnitState::linked);
    EXPECT_EQ(SystemdHelperRegistration::stateFromText("masked"), HelperUnitState::other);
}

TEST_F(HelperProxyTest, EnsureHealthyChecksTheVersionAndReRegistersOnce) {
    auto connections = std::make_shared<std::atomic<int>>(0);
    registration->state = HelperUnitState::disabled;
    auto waiting = proxy(fakeDaemon(std::nullopt, 0ms, connections));
    EXPECT_FALSE(waiting.ensureHealthy());
    // While the unit waits for approval, the check fails without connecting or registering
    // anything.
    EXPECT_EQ(*connections, 0);
    EXPECT_TRUE(registration->actions.empty());

    registration->state = HelperUnitState::enabled;
    auto current = proxy(realConnector());
    EXPECT_TRUE(current.ensureHealthy());
    EXPECT_TRUE(registration->actions.empty());

    // An old daemon: unregister (its error is logged, not fatal), register, ask again.
    auto version = std::make_shared<std::string>("0.2.0");
    // Builds a new fake daemon on each connection from the current `*version`, so one proxy can
    // meet 0.2.0 first and 0.3.0 after the install.
    auto old = proxy(
        [version, connections] { return fakeDaemon(HelperProtocol::encodeReply(VersionReply{*version}), 0ms, connections)(); });
    registration->onInstall = [version] { *version = "0.3.0"; };
    EXPECT_TRUE(old.ensureHealthy());
    EXPECT_EQ(registration->actions, (std::vector<std::string>{"uninstall", "install"}));
    // One version query before the re-registration and one after it; `current` used the real
    // server and is not counted here.
    EXPECT_EQ(*connections, 2);

    registration->actions.clear();
    *version = "0.2.0";
    // The version is still wrong after the install, so the check gives up after a single uninstall
    // and install instead of looping.
    registration->onInstall = [version] { *version = "0.1.0"; };
    EXPECT_FALSE(old.ensureHealthy());
    EXPECT_EQ(registration->actions, (std::vector<std::string>{"uninstall", "install"}));
}

} // namespace
} // namespace ovra
