#include "common/AtomicFile.h"
#include "common/OvraLog.h"
#include "helper/HelperServer.h"
#include "helper/HelperService.h"
#include "helper/PeerProcess.h"
#include "shared/HelperFrame.h"
#include "shared/HelperProtocol.h"
#include "testkit/TempDir.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sys/mount.h>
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

// The request as sent; every request of these tests is valid UTF-8.
std::string encoded(const HelperRequest& request) { return HelperProtocol::encodeRequest(request).value(); }

// One raw exchange; nothing when the daemon hung up without a reply.
std::optional<HelperReply> exchange(int fd, const std::string& body, Op op) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    if (!HelperFrame::write(fd, body, deadline)) return std::nullopt;
    std::string reply;
    if (HelperFrame::read(fd, reply, deadline) != HelperFrame::ReadStatus::ok) return std::nullopt;
    return HelperProtocol::decodeReply(reply, op);
}

// Stands in for polkit: answers with `decision` and remembers what it was asked.
class FakeAuthority final : public Authority {
public:
    AuthorityDecision check(const AuthorizationSubject& subject, std::string_view actionId) override {
        std::lock_guard lock(mutex);
        asked.emplace_back(subject, std::string(actionId));
        return decision;
    }
    std::mutex mutex;
    AuthorityDecision decision = AuthorityDecision::authorized;
    std::vector<std::pair<AuthorizationSubject, std::string>> asked;
};

MaintenanceReply shell(const std::string& script, std::chrono::milliseconds timeout = 10s) {
    return MaintenanceCommands::run({"/bin/sh", {"-c", script}, timeout});
}

class HeldCall;

class HelperServerTest : public ::testing::Test {
    friend class HeldCall;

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
        table[MaintenanceTask::rebuildSearchIndex] = [] { return shell("sleep 0.3; echo done"); };
    }
    void TearDown() override {
        stopServer();
        if (!previousLog.empty()) LogStore::setFile(previousLog);
    }

    // The search-index task says when it runs, then waits until the test lets it go.
    void holdSearchIndex() {
        table[MaintenanceTask::rebuildSearchIndex] = [this, released = heldRelease.get_future().share()] {
            heldStarted.set_value();
            released.wait();
            return MaintenanceReply{true, "done\n"};
        };
    }
    std::promise<void> heldStarted, heldRelease;

    // The daemon's log goes to a file of the test's own, capped far below what a line for each
    // refusal of a flood would fill.
    void captureLog() {
        previousLog = LogStore::file();
        LogStore::setFile(t / "log/helper.jsonl", 64 * 1024);
    }
    // Every message of that log, the rotated generation first.
    std::vector<std::string> loggedMessages() const {
        std::vector<std::string> messages;
        for (const char* generation : {".1", ""}) {
            std::ifstream in(t.path().native() + "/log/helper.jsonl" + generation);
            for (std::string line; std::getline(in, line);) messages.push_back(nlohmann::json::parse(line).at("message"));
        }
        return messages;
    }

    void startServer(std::chrono::milliseconds idle = 60s, mode_t mode = 0660) {
        service = std::make_unique<HelperService>(std::vector<std::string>{caches.native(), logs.native()}, table);
        HelperServerOptions options = tuning;
        options.clientRequirement = [this] { return requirement; };
        options.authority = authority;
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
        auto reply = exchange(fd.get(), encoded(HelperRequest::removeProtected(paths)), Op::removeProtected);
        EXPECT_TRUE(reply && std::holds_alternative<RemoveProtectedReply>(*reply));
        return reply ? std::get<RemoveProtectedReply>(*reply) : RemoveProtectedReply{};
    }
    MaintenanceReply maintain(const std::string& task) {
        OwnedFd fd = connectTo(socketPath);
        auto reply = exchange(fd.get(), encoded(HelperRequest::runMaintenance(task)), Op::runMaintenance);
        EXPECT_TRUE(reply && std::holds_alternative<MaintenanceReply>(*reply));
        return reply ? std::get<MaintenanceReply>(*reply) : MaintenanceReply{};
    }

    test::TempDir t;
    fs::path caches, logs, outside, socketPath, self;
    std::optional<fs::path> requirement;
    std::shared_ptr<FakeAuthority> authority = std::make_shared<FakeAuthority>();
    HelperServerOptions tuning;
    MaintenanceCommandTable table;
    std::unique_ptr<HelperService> service;
    std::unique_ptr<HelperServer> server;
    std::thread runner;
    std::atomic<bool> ended{false};
    fs::path previousLog;
};

TEST_F(HelperServerTest, AnswersItsVersion) {
    startServer();
    OwnedFd fd = connectTo(socketPath);
    auto reply = exchange(fd.get(), encoded(HelperRequest::versionQuery()), Op::version);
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
    const std::int64_t expected =
        blocks(caches / "app") + blocks(caches / "app/a.bin") + blocks(caches / "app/sub/b.bin") + blocks(logs / "old.log");
    const std::vector<std::string> request{
        (caches / "app").native(),
        "caches/keep/z",                               // relative
        caches.native() + "/../outside/y",             // ".." leads outside the roots
        caches.native(),                               // a root itself
        caches.native() + "/",                         // the same, as sent
        (outside / "y").native(),                      // outside every root
        (caches / "swapped/y").native(),               // a link in the path
        (caches / "Photos.photoslibrary/db").native(), // refused by the path rules
        logs.native() + "//./old.log",                 // standardized, then removed
        (caches / "missing").native(),
    };
    const auto reply = remove(request);
    EXPECT_EQ(reply.freed, expected);
    EXPECT_EQ(reply.failed, (std::vector<std::string>{request[1], request[2], request[3], request[4], request[5], request[6],
                                                      request[7], request[9]}));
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

TEST_F(HelperServerTest, ATrailingSlashRemovesOnlyAFolder) {
    t.write("logs/plain.log", "a file, not a folder");
    t.write("logs/old/a.log", "aaaa");
    t.write("outside/dir/kept", "k");
    fs::create_symlink(outside / "dir", logs / "dirlink");
    startServer();
    const std::vector<std::string> paths{(logs / "plain.log").native() + "/", (logs / "dirlink").native() + "/",
                                         (logs / "old").native() + "/"};
    const auto reply = remove(paths);
    EXPECT_EQ(reply.failed, (std::vector<std::string>{paths[0], paths[1]}));
    EXPECT_TRUE(fs::exists(logs / "plain.log"));
    EXPECT_TRUE(fs::is_symlink(logs / "dirlink"));
    EXPECT_TRUE(fs::exists(outside / "dir/kept"));
    EXPECT_FALSE(fs::exists(logs / "old"));
}

TEST_F(HelperServerTest, ARequestIsLoggedAsOneSummaryNotALinePerPath) {
    startServer();
    auto lines = [] {
        std::ifstream in(LogStore::file());
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    };
    const std::size_t before = lines();
    std::vector<std::string> junk;
    for (std::size_t i = 0; i < HelperProtocol::maxRequestPaths; ++i)
        junk.push_back((outside / ("junk" + std::to_string(i))).native());
    for (int request = 0; request < 3; ++request) EXPECT_EQ(remove(junk).failed, junk);
    // Nothing removed: the first is logged whole, the others are counted until the summary.
    EXPECT_EQ(lines() - before, HelperService::firstRefusalsLogged + 1);
    stopServer();
    EXPECT_EQ(lines() - before, HelperService::firstRefusalsLogged + 2);
}

// An empty removal request does nothing and says nothing.
TEST_F(HelperServerTest, AnEmptyRemovalRequestLeavesTheLogUntouched) {
    startServer();
    remove({(outside / "junk").native()}); // the log file exists
    const auto before = readFile(LogStore::file());
    ASSERT_TRUE(before);
    EXPECT_TRUE(remove({}).failed.empty());
    EXPECT_EQ(readFile(LogStore::file()), before);
}

// Thousands of connect-and-close from a peer the gate refuses, against a log far smaller than
// a line for each would fill: the removal logged before them is still there, and the flood
// left two lines (the first refusal in full and the count of the others).
TEST_F(HelperServerTest, ARefusalFloodLeavesTheRemovalRecords) {
    captureLog();
    t.write("caches/victim", "v");
    startServer();
    EXPECT_TRUE(remove({(caches / "victim").native()}).failed.empty());
    stopServer();

    requirement = "/bin/true";
    startServer();
    constexpr int flood = 3000;
    for (int i = 0; i < flood; ++i) {
        OwnedFd fd = connectTo(socketPath);
        ASSERT_TRUE(fd);
        std::string body; // turned away without a word: closed once the gate has judged it
        ASSERT_EQ(HelperFrame::read(fd.get(), body, std::chrono::steady_clock::now() + 10s), HelperFrame::ReadStatus::closed);
    }
    stopServer(); // writes the count

    const auto messages = loggedMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages[0].starts_with("删除请求: 1 项, 已删除 1 项")) << messages[0];
    EXPECT_TRUE(messages[1].starts_with("拒绝连接（未授权的客户端）: pid " + std::to_string(::getpid()))) << messages[1];
    EXPECT_NE(messages[2].find("另拒绝 " + std::to_string(flood - 1) + " 次连接: 未授权的客户端: uid " +
                               std::to_string(::getuid()) + " " + self.native() + " ×" + std::to_string(flood - 1)),
              std::string::npos)
        << messages[2];
}

// 50,000 removal requests of the admitted client that the authority refuses, on one connection,
// against a log far smaller than a line for each would fill: the removal logged before them is
// still there, and the flood left two lines (the first refusal in full and the count of the
// others). The time stands still, so the whole flood falls in one interval.
TEST_F(HelperServerTest, ARefusedRequestFloodLeavesTheRemovalRecords) {
    captureLog();
    tuning.clock = [] { return std::chrono::steady_clock::time_point(std::chrono::seconds(100)); };
    tuning.peerExecutable = [this](pid_t) { return std::optional<fs::path>(self); }; // /proc is slow to ask 150,000 times
    t.write("caches/victim", "v");
    startServer();
    EXPECT_TRUE(remove({(caches / "victim").native()}).failed.empty());

    authority->decision = AuthorityDecision::refused;
    constexpr int flood = 50'000;
    OwnedFd fd = connectTo(socketPath);
    ASSERT_TRUE(fd);
    const std::string body = encoded(HelperRequest::removeProtected({(caches / "other").native()}));
    // Requests go out while the replies are taken, so the flood is not paced by round trips.
    std::thread sender([&] {
        for (int i = 0; i < flood; ++i)
            if (!HelperFrame::write(fd.get(), body, std::chrono::steady_clock::now() + 10s)) return;
    });
    int refused = 0;
    for (int i = 0; i < flood; ++i) {
        std::string reply;
        if (HelperFrame::read(fd.get(), reply, std::chrono::steady_clock::now() + 10s) != HelperFrame::ReadStatus::ok) break;
        const auto decoded = HelperProtocol::decodeReply(reply, Op::removeProtected);
        if (decoded && std::holds_alternative<HelperErrorReply>(*decoded) &&
            std::get<HelperErrorReply>(*decoded).error == HelperServer::refusedError)
            ++refused;
    }
    sender.join();
    EXPECT_EQ(refused, flood);
    fd = OwnedFd();
    stopServer(); // writes the count

    const auto messages = loggedMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages[0].starts_with("删除请求: 1 项, 已删除 1 项")) << messages[0];
    EXPECT_EQ(messages[1], "拒绝请求（未获授权）: pid " + std::to_string(::getpid()) + " uid " + std::to_string(::getuid()) +
                               " " + self.native());
    EXPECT_EQ(messages[2], "0 秒内另拒绝 " + std::to_string(flood - 1) + " 次请求: 未获授权: uid " + std::to_string(::getuid()) +
                               " " + self.native() + " ×" + std::to_string(flood - 1));
}

// 3,000 authorised removal requests that name only paths the daemon refuses (outside its
// roots, missing), each of which would log a line per refused path, against a log far smaller
// than that would fill: the removal logged before them is still there, the first of them is
// logged whole and the others as one count. The time stands still: one interval.
TEST_F(HelperServerTest, AFloodOfRequestsOfRefusedPathsLeavesTheRemovalRecords) {
    captureLog();
    tuning.clock = [] { return std::chrono::steady_clock::time_point(std::chrono::seconds(100)); };
    tuning.peerExecutable = [this](pid_t) { return std::optional<fs::path>(self); };
    t.write("caches/victim", "v");
    startServer();
    EXPECT_TRUE(remove({(caches / "victim").native()}).failed.empty());

    std::vector<std::string> refused{(caches / "missing").native()};
    for (int i = 0; i < 8; ++i) refused.push_back((outside / ("junk" + std::to_string(i))).native());
    constexpr int flood = 3000;
    OwnedFd fd = connectTo(socketPath);
    ASSERT_TRUE(fd);
    const std::string body = encoded(HelperRequest::removeProtected(refused));
    for (int i = 0; i < flood; ++i) {
        const auto reply = exchange(fd.get(), body, Op::removeProtected);
        ASSERT_TRUE(reply && std::holds_alternative<RemoveProtectedReply>(*reply));
        ASSERT_EQ(std::get<RemoveProtectedReply>(*reply).failed, refused);
    }
    fd = OwnedFd();
    stopServer(); // writes the count

    const auto messages = loggedMessages();
    ASSERT_EQ(messages.size(), 1 + HelperService::firstRefusalsLogged + 1 + 1);
    EXPECT_TRUE(messages[0].starts_with("删除请求: 1 项, 已删除 1 项")) << messages[0];
    EXPECT_TRUE(messages[1].starts_with("拒绝: " + refused[0] + " — 删除失败/被拒")) << messages[1];
    EXPECT_TRUE(messages[HelperService::firstRefusalsLogged + 1].starts_with("删除请求: 9 项, 已删除 0 项"));
    EXPECT_EQ(messages.back(), "0 秒内另拒绝 " + std::to_string(flood - 1) +
                                   " 次请求: 删除请求未删除任何项: 删除失败/被拒: uid " + std::to_string(::getuid()) + " " +
                                   self.native() + " ×" + std::to_string(flood - 1));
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
    EXPECT_FALSE(bad.message.has_value()); // not UTF-8
}

TEST_F(HelperServerTest, MalformedAndOversizedFramesGetAnErrorAndServingGoesOn) {
    startServer();
    OwnedFd fd = connectTo(socketPath);
    for (const char* body : {"not json", "{\"selector\":\"eraseDisk:\"}", "{\"selector\":\"removeProtectedWithPaths:reply:\"}"}) {
        auto reply = exchange(fd.get(), body, Op::version);
        ASSERT_TRUE(reply && std::holds_alternative<HelperErrorReply>(*reply)) << body;
    }
    auto version = exchange(fd.get(), encoded(HelperRequest::versionQuery()), Op::version);
    ASSERT_TRUE(version && std::holds_alternative<VersionReply>(*version));

    const unsigned char huge[4] = {0x7f, 0xff, 0xff, 0xff};
    ASSERT_EQ(::send(fd.get(), huge, 4, MSG_NOSIGNAL), 4);
    std::string body;
    ASSERT_EQ(HelperFrame::read(fd.get(), body, std::chrono::steady_clock::now() + 10s), HelperFrame::ReadStatus::ok);
    EXPECT_NE(body.find("error"), std::string::npos);
    EXPECT_EQ(HelperFrame::read(fd.get(), body, std::chrono::steady_clock::now() + 10s), HelperFrame::ReadStatus::closed);

    OwnedFd again = connectTo(socketPath);
    version = exchange(again.get(), encoded(HelperRequest::versionQuery()), Op::version);
    EXPECT_TRUE(version && std::holds_alternative<VersionReply>(*version));
}

// A line of /proc/<pid>/status in kB ("VmRSS", "VmHWM"); 0 when missing.
std::int64_t statusKilobytes(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field + ":")) return std::stoll(line.substr(field.size() + 1));
    return 0;
}

// The daemon runs in a child of its own, so that its resident memory is measured alone;
// the peers here are at the largest frames they could send, at once on every connection.
TEST_F(HelperServerTest, FramesOfAnySizeNeverMoveTheDaemonsMemoryBeyondItsBound) {
    authority->decision = AuthorityDecision::refused;
    service = std::make_unique<HelperService>(std::vector<std::string>{caches.native()}, table);
    OwnedFd listener = HelperServer::listenOn(socketPath);
    ASSERT_TRUE(listener);
    const std::size_t connections = tuning.maxConnections;
    const pid_t daemon = ::fork();
    if (daemon == 0) {
        HelperServerOptions options;
        options.clientRequirement = [this] { return requirement; };
        options.authority = authority;
        options.readTimeout = 60s;
        options.idleTimeout = 60s;
        HelperServer child(std::move(listener), *service, options);
        child.run();
        ::_exit(0);
    }
    ASSERT_GT(daemon, 0);
    listener.reset();
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{daemon};

    {
        OwnedFd fd = connectTo(socketPath);
        auto v = exchange(fd.get(), encoded(HelperRequest::versionQuery()), Op::version);
        ASSERT_TRUE(v && std::holds_alternative<VersionReply>(*v));
    }
    {
        // The peak is counted from here.
        std::ofstream reset("/proc/" + std::to_string(daemon) + "/clear_refs");
        reset << "5";
        reset.close();
        ASSERT_TRUE(reset.good());
    }
    const std::int64_t baseline = statusKilobytes(daemon, "VmRSS");
    ASSERT_GT(baseline, 0);
    const auto deadline = [] { return std::chrono::steady_clock::now() + 10s; };

    // Frames announced at the largest size the old reader took (31 MiB) are answered at once.
    for (std::size_t i = 0; i < connections; ++i) {
        OwnedFd fd = connectTo(socketPath);
        const unsigned char header[4] = {0x01, 0xf0, 0x00, 0x00};
        ASSERT_EQ(::send(fd.get(), header, 4, MSG_NOSIGNAL), 4);
        const std::string junk(HelperFrame::growthStepBytes, 'j');
        [[maybe_unused]] auto sent = ::send(fd.get(), junk.data(), junk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        std::string body;
        ASSERT_EQ(HelperFrame::read(fd.get(), body, deadline()), HelperFrame::ReadStatus::ok);
        EXPECT_NE(body.find(HelperProtocol::tooLargeError), std::string::npos) << body;
    }

    // The largest request the bounds allow, all but its last byte, held on every connection.
    const std::vector<std::string> fullest(HelperProtocol::maxRequestPaths, std::string(HelperProtocol::maxPathBytes, '"'));
    const std::string request = encoded(HelperRequest::removeProtected(fullest));
    const auto n = static_cast<std::uint32_t>(request.size());
    std::string frame{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
    frame += request;
    std::vector<OwnedFd> held;
    for (std::size_t i = 0; i < connections; ++i) {
        held.push_back(connectTo(socketPath));
        std::size_t done = 0;
        while (done + 1 < frame.size()) {
            const ssize_t w = ::send(held.back().get(), frame.data() + done, frame.size() - 1 - done, MSG_NOSIGNAL);
            ASSERT_GT(w, 0);
            done += static_cast<std::size_t>(w);
        }
    }
    for (auto& fd : held) {
        ASSERT_EQ(::send(fd.get(), frame.data() + frame.size() - 1, 1, MSG_NOSIGNAL), 1);
        std::string body;
        ASSERT_EQ(HelperFrame::read(fd.get(), body, deadline()), HelperFrame::ReadStatus::ok);
        EXPECT_NE(body.find(HelperServer::refusedError), std::string::npos) << body;
    }

    // Each connection may hold its body (grown at most to twice its size), the paths decoded
    // from it and its thread; nothing more, whatever was announced.
    const std::int64_t perConnection = 3 * HelperProtocol::maxRequestBytes + (256 << 10);
    const std::int64_t bound = static_cast<std::int64_t>(connections) * perConnection + (8 << 20);
    const std::int64_t grown = (statusKilobytes(daemon, "VmHWM") - baseline) * 1024;
    RecordProperty("daemon_peak_growth_bytes", std::to_string(grown));
    RecordProperty("daemon_bound_bytes", std::to_string(bound));
    EXPECT_LT(grown, bound) << "peak grew by " << grown << " bytes";
}

TEST_F(HelperServerTest, PeersThatFailTheGateAreRefusedAndNothingChanges) {
    t.write("caches/victim", "v");
    const std::string body = encoded(HelperRequest::removeProtected({(caches / "victim").native()}));
    for (const auto& configured :
         {std::optional<fs::path>(), std::optional<fs::path>("/bin/true"), std::optional<fs::path>(self.native() + "x")}) {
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

// A search-index call the test holds (holdSearchIndex() before the server starts): made on a
// thread of its own, it waits inside the daemon until finish() lets it go, then gives its reply.
class HeldCall {
public:
    explicit HeldCall(HelperServerTest& test) : test_(test) {
        client_ = std::thread([this] { reply_ = test_.maintain("rebuildSearchIndex"); });
        test_.heldStarted.get_future().wait();
    }
    ~HeldCall() {
        if (client_.joinable()) finish();
    }
    std::optional<MaintenanceReply> finish() {
        test_.heldRelease.set_value();
        client_.join();
        return reply_;
    }

private:
    HelperServerTest& test_;
    std::thread client_;
    std::optional<MaintenanceReply> reply_;
};

// A call that lasts far longer than the idle time holds the idle exit off; the idle time counts
// again from its end. The test gives the time, so the machine's load cannot decide.
TEST_F(HelperServerTest, IdleExitWaitsForCallsInFlight) {
    std::atomic<std::int64_t> ms{100'000};
    tuning.clock = [&ms] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms.load())); };
    holdSearchIndex();
    startServer(300ms);
    HeldCall call(*this);
    ms += 10'000;
    server->checkIdleExit();
    EXPECT_FALSE(server->endedByIdleExit()) << "a call in flight holds the idle exit off";
    EXPECT_EQ(call.finish(), (MaintenanceReply{true, "done\n"}));
    ms += 299;
    server->checkIdleExit();
    EXPECT_FALSE(server->endedByIdleExit()) << "the idle time counts from the call's end";
    ms += 1;
    server->checkIdleExit();
    runner.join();
    EXPECT_TRUE(server->endedByIdleExit());
}

// A stop while a call runs: the call's reply still reaches the client.
TEST_F(HelperServerTest, AStopDuringACallStillDeliversItsReply) {
    holdSearchIndex();
    startServer();
    HeldCall call(*this);
    server->stop();
    EXPECT_EQ(call.finish(), (MaintenanceReply{true, "done\n"}));
}

TEST_F(HelperServerTest, IdleExitEndsAQuietServer) {
    startServer(50ms);
    runner.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(server->endedByIdleExit());
}

// Every entry below `top` outside the roots, with the content of its files.
std::map<std::string, std::string> snapshotOutside(const fs::path& top, const std::vector<fs::path>& roots) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        if (std::find(roots.begin(), roots.end(), p) != roots.end()) {
            it.disable_recursion_pending();
            continue;
        }
        std::string content;
        if (fs::is_regular_file(fs::symlink_status(p))) {
            std::ifstream in(p, std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), {});
        }
        out[p.native()] = content;
    }
    return out;
}

// Unmounts what a test mounted, before the temporary folder goes.
struct MountGuard {
    fs::path target;
    ~MountGuard() {
        if (!target.empty()) ::umount2(target.c_str(), MNT_DETACH);
    }
};

TEST_F(HelperServerTest, HostilePathsNeverReachOutsideTheRoots) {
    t.write("decoy", "parent of the roots");
    t.write("logs/sub/keep", "k");
    t.write("logs/victim.log", "v");
    t.write("outside/target/precious", "p");
    MountGuard mount;
    const bool mounted = ::geteuid() == 0 && fs::create_directory(logs / "mounted") &&
                         ::mount((outside / "target").c_str(), (logs / "mounted").c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted) mount.target = logs / "mounted";
    startServer();
    const auto before = snapshotOutside(t.path(), {caches, logs});

    const std::string L = logs.native();
    using namespace std::string_literals;
    const std::vector<std::string> hostile{
        L + "/..\0"s, // the C calls would see ".." and walk the parent
        L + "/.\0"s,  // ... or the root itself
        L + "/..\0/outside/y"s,
        L + "/sub/..\0"s,
        L + "/\0/.."s,
        L + "/victim.log\0"s,
        L + "/x\n已删除: /etc/shadow (1 bytes)"s, // a forged log line
        L + "/sub\x1b[2J"s,
        L + "/sub\x7f"s,
        L + "/sub\u0085"s, // C1 "next line"
        L + "/mounted",    // a mount below the root
        L + "/mounted/precious",
    };
    const auto reply = remove(hostile);
    EXPECT_EQ(reply.freed, 0);
    EXPECT_EQ(reply.failed, hostile); // every one fails, spelled as sent, NUL included
    EXPECT_EQ(snapshotOutside(t.path(), {caches, logs}), before);
    EXPECT_TRUE(fs::exists(logs / "sub/keep"));
    EXPECT_TRUE(fs::exists(logs / "victim.log"));
    if (mounted) {
        EXPECT_TRUE(fs::exists(outside / "target/precious"));
    }

    // The forged line stays inside one escaped field of one entry.
    std::ifstream log(LogStore::file());
    std::string line;
    bool sawEscaped = false;
    while (std::getline(log, line)) {
        EXPECT_EQ(line.find("\"已删除: /etc/shadow"), std::string::npos) << line;
        if (line.find("x\\\\n已删除: /etc/shadow") != std::string::npos) sawEscaped = true;
    }
    EXPECT_TRUE(sawEscaped);
    if (!mounted) GTEST_SKIP() << "bind mount unavailable (needs root with CAP_SYS_ADMIN); the other paths were checked";
}

TEST_F(HelperServerTest, EveryPrivilegedRequestGoesThroughTheAuthority) {
    t.write("caches/victim", "v");
    bool ran = false;
    table[MaintenanceTask::freeMemory] = [&ran] {
        ran = true;
        return MaintenanceReply{true, std::string()};
    };
    for (const auto decision : {AuthorityDecision::refused, AuthorityDecision::unavailable}) {
        authority->decision = decision;
        startServer();
        OwnedFd fd = connectTo(socketPath);
        auto removal =
            exchange(fd.get(), encoded(HelperRequest::removeProtected({(caches / "victim").native()})), Op::removeProtected);
        ASSERT_TRUE(removal && std::holds_alternative<HelperErrorReply>(*removal));
        EXPECT_EQ(std::get<HelperErrorReply>(*removal).error, HelperServer::refusedError);
        auto task = exchange(fd.get(), encoded(HelperRequest::runMaintenance("freeMemory")), Op::runMaintenance);
        ASSERT_TRUE(task && std::holds_alternative<HelperErrorReply>(*task));
        EXPECT_TRUE(fs::exists(caches / "victim"));
        EXPECT_FALSE(ran);
        stopServer();
    }
    ASSERT_EQ(authority->asked.size(), 4u);
    const auto& [subject, action] = authority->asked[0];
    EXPECT_EQ(subject.pid, ::getpid());
    EXPECT_EQ(subject.uid, ::getuid());
    EXPECT_EQ(subject.startTime, PeerProcess::startTimeOf(::getpid()).value());
    EXPECT_EQ(action, HelperActions::remove);
    EXPECT_EQ(authority->asked[1].second, HelperActions::maintenance);

    // Allowed: the same requests are carried out; version and empty removals ask nobody.
    authority->decision = AuthorityDecision::authorized;
    authority->asked.clear();
    startServer();
    EXPECT_TRUE(remove({(caches / "victim").native()}).failed.empty());
    EXPECT_FALSE(fs::exists(caches / "victim"));
    EXPECT_TRUE(maintain("freeMemory").ok);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(remove({}).failed.empty());
    EXPECT_EQ(authority->asked.size(), 2u);

    // Without an authority nothing privileged is ever done.
    stopServer();
    authority = nullptr;
    t.write("caches/victim", "v");
    startServer();
    OwnedFd fd = connectTo(socketPath);
    auto removal =
        exchange(fd.get(), encoded(HelperRequest::removeProtected({(caches / "victim").native()})), Op::removeProtected);
    ASSERT_TRUE(removal && std::holds_alternative<HelperErrorReply>(*removal));
    EXPECT_TRUE(fs::exists(caches / "victim"));
}

// A frame as bytes a shell's printf can write: "\ooo" for every byte, nothing left to chance.
std::string printfFormatOf(const std::string& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    std::string frame{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
    frame += body;
    std::string out;
    for (unsigned char c : frame) {
        out += '\\';
        out += static_cast<char>('0' + (c >> 6));
        out += static_cast<char>('0' + ((c >> 3) & 7));
        out += static_cast<char>('0' + (c & 7));
    }
    return out;
}

TEST_F(HelperServerTest, APeerThatExecsSomethingElseIsRefusedAtItsNextRequest) {
    t.write("caches/victim", "v");
    startServer();
    // Everything the child needs is made before fork: the child only makes system calls.
    const std::string version = encoded(HelperRequest::versionQuery());
    std::string versionFrame{0, 0, 0, static_cast<char>(version.size())};
    versionFrame += version;
    const std::string script =
        "printf '" + printfFormatOf(encoded(HelperRequest::removeProtected({(caches / "victim").native()}))) + "' >&3; cat <&3";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(90);
        // Admitted as the allowed executable: the version call is answered.
        if (::send(fd, versionFrame.data(), versionFrame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(versionFrame.size()))
            ::_exit(91);
        char reply[256];
        if (::recv(fd, reply, sizeof reply, 0) <= 4) ::_exit(92);
        ::dup2(fd, 3);
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(93);
    }
    ::close(out[1]);
    std::string output;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) output.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(output.find(HelperServer::refusedError), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(caches / "victim"));
    EXPECT_TRUE(authority->asked.empty());
}

TEST_F(HelperServerTest, AFloodOfIdleConnectionsIsTurnedAwayAndCannotKeepTheServerAlive) {
    tuning.maxConnections = 3;
    tuning.readTimeout = 60s;
    startServer(1s);
    std::vector<OwnedFd> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(connectTo(socketPath));
        auto v = exchange(held.back().get(), encoded(HelperRequest::versionQuery()), Op::version);
        ASSERT_TRUE(v && std::holds_alternative<VersionReply>(*v));
    }
    for (int i = 0; i < 20; ++i) {
        OwnedFd extra = connectTo(socketPath);
        ASSERT_TRUE(extra);
        std::string body;
        ASSERT_EQ(HelperFrame::read(extra.get(), body, std::chrono::steady_clock::now() + 10s), HelperFrame::ReadStatus::ok);
        EXPECT_NE(body.find(HelperServer::busyError), std::string::npos) << body;
    }
    // Three silent connections are no work: the server idles out and closes them.
    runner.join();
    EXPECT_TRUE(server->endedByIdleExit());
    for (auto& fd : held) {
        std::string body;
        EXPECT_EQ(HelperFrame::read(fd.get(), body, std::chrono::steady_clock::now() + 10s), HelperFrame::ReadStatus::closed);
    }
}

TEST_F(HelperServerTest, ASilentConnectionIsClosedAtItsReadDeadline) {
    tuning.maxConnections = 1;
    tuning.readTimeout = 20ms;
    startServer();
    OwnedFd silent = connectTo(socketPath);
    std::string body;
    EXPECT_EQ(HelperFrame::read(silent.get(), body, std::chrono::steady_clock::now() + 10s), HelperFrame::ReadStatus::closed);
    // Its place is free again.
    OwnedFd next = connectTo(socketPath);
    auto v = exchange(next.get(), encoded(HelperRequest::versionQuery()), Op::version);
    EXPECT_TRUE(v && std::holds_alternative<VersionReply>(*v));
}

TEST_F(HelperServerTest, AClientThatNeverReadsItsReplyCannotKeepTheServerAlive) {
    tuning.writeTimeout = 50ms;
    startServer(50ms);
    OwnedFd fd = connectTo(socketPath);
    // flushDNS answers with 1 MiB, far more than the socket holds.
    ASSERT_TRUE(
        HelperFrame::write(fd.get(), encoded(HelperRequest::runMaintenance("flushDNS")), std::chrono::steady_clock::now() + 10s));
    runner.join();
    EXPECT_TRUE(server->endedByIdleExit());
}

TEST(PeerProcess, StartTimeIsReadAfterTheLastParenthesis) {
    const struct {
        const char* stat;
        std::optional<std::uint64_t> start;
    } cases[] = {
        {"42 (ovra) S 1 42 42 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 4 0 123456 1000 50", 123456},
        {"42 (my (odd) name) S 1 42 42 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 4 0 777 1000 50", 777},
        {"42 (a) b) c) R 1 42 42 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 9 1", 9},
        {"42 (short) S 1 2 3", std::nullopt},
        {"no parenthesis at all", std::nullopt},
        {"42 (x) S 1 42 42 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 -5 1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stat);
        EXPECT_EQ(PeerProcess::startTimeFromStat(c.stat), c.start);
    }
    EXPECT_TRUE(PeerProcess::startTimeOf(::getpid()).has_value());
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
