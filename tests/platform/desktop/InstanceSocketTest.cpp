#include "platform/desktop/InstanceSocket.h"
#include "testkit/TempDir.h"
#include "testkit/Wait.h"

#include <QSignalSpy>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ovra;
namespace fs = std::filesystem;

namespace {

QString instancePathIn(const test::TempDir& dir) { return QString::fromStdString((dir / "instance").string()); }

// A sender that stays connected, so the test sees when the listener drops it.
OwnedFd connectedSender(const QString& path) {
    OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto bytes = path.toLocal8Bit();
    std::copy(bytes.begin(), bytes.end(), address.sun_path);
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return fd;
}

bool closedByListener(const OwnedFd& fd) {
    char byte;
    return ::recv(fd.get(), &byte, 1, MSG_DONTWAIT) == 0;
}

} // namespace

TEST(InstanceSocket, WhatIsLeftAtThePathIsReplacedNeverFollowedAndTheSocketIsTheUsersOnly) {
    test::TempDir dir;
    const auto target = dir.write("target", "kept");
    fs::create_symlink(target, dir / "instance");

    std::string error;
    auto listener = InstanceSocket::listen(instancePathIn(dir), error);
    ASSERT_TRUE(listener) << error;
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "instance").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");

    listener.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "instance")));
    EXPECT_EQ(InstanceSocket::send(instancePathIn(dir), "activate\n", std::chrono::milliseconds(100)),
              InstanceSocket::Delivery::nobody);

    // A folder at the path is never removed: no listener then.
    fs::create_directory(dir / "instance");
    dir.write("instance/inside", "x");
    EXPECT_FALSE(InstanceSocket::listen(instancePathIn(dir), error));
    EXPECT_TRUE(fs::exists(dir / "instance" / "inside"));
}

TEST(InstanceSocket, HandsOnWholeLinesAndDropsASenderWhoseLineIsTooLong) {
    test::TempDir dir;
    std::string error;
    auto listener = InstanceSocket::listen(instancePathIn(dir), error);
    ASSERT_TRUE(listener) << error;
    QSignalSpy lines(listener.get(), &InstanceSocket::lineReceived);

    // One line written in two parts arrives once, whole.
    const auto split = connectedSender(instancePathIn(dir));
    ASSERT_EQ(::write(split.get(), "acti", 4), 4);
    ASSERT_EQ(::write(split.get(), "vate\nsec", 8), 8);
    ASSERT_TRUE(test::waitUntil([&] { return lines.size() == 1; }, 5000));
    EXPECT_EQ(lines.at(0).at(0).toByteArray(), QByteArray("activate\n"));

    // More than a line's worth without a newline, and a line over the bound: dropped unread.
    for (const QByteArray& tooLong :
         {QByteArray(InstanceSocket::kMaxLine + 1, 'x'), QByteArray(InstanceSocket::kMaxLine, 'y') + '\n'}) {
        const auto sender = connectedSender(instancePathIn(dir));
        ASSERT_EQ(::write(sender.get(), tooLong.constData(), tooLong.size()), tooLong.size());
        EXPECT_TRUE(test::waitUntil([&] { return closedByListener(sender); }, 5000)) << tooLong.constData();
    }
    EXPECT_EQ(lines.size(), 1);

    EXPECT_EQ(InstanceSocket::send(instancePathIn(dir), "activate\n", std::chrono::milliseconds(2000)),
              InstanceSocket::Delivery::sent);
    ASSERT_TRUE(test::waitUntil([&] { return lines.size() == 2; }, 5000));
    EXPECT_EQ(lines.at(1).at(0).toByteArray(), QByteArray("activate\n"));
}

namespace {

constexpr uid_t kNobody = 65534;

// Runs `child` in a child process as the user nobody and gives its exit status (-1: it did not
// end within ten seconds, or died). `parent` runs meanwhile on this thread, its events handled.
int asNobody(const std::function<int()>& child, const std::function<void()>& parent = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(90);
        ::_exit(child());
    }
    if (pid < 0) return -1;
    if (parent) parent();
    int status = 0;
    const bool ended = test::waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10000);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

sockaddr_un addressOf(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.string().size());
    return address;
}

} // namespace

// The socket file's mode keeps other users out; should one of them get a connection all the
// same (a mode changed, a file system that ignores it), the listener closes it unread.
TEST(InstanceSocket, AConnectionOfAnotherUserIsClosedUnread) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    std::string error;
    auto listener = InstanceSocket::listen(instancePathIn(dir), error);
    ASSERT_TRUE(listener) << error;
    ASSERT_EQ(::chmod((dir / "instance").c_str(), 0666), 0);
    QSignalSpy lines(listener.get(), &InstanceSocket::lineReceived);
    QSignalSpy refused(listener.get(), &InstanceSocket::foreignPeerRefused);

    const auto address = addressOf(dir / "instance");
    // 0: closed by the listener; 1: no connection; 2: still open after five seconds.
    const int outcome = asNobody([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 1;
        if (::send(fd, "activate\n", 9, MSG_NOSIGNAL) != 9) return 0; // closed before the write
        timeval limit{.tv_sec = 5, .tv_usec = 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        // Closed with the line unread: an end of file, or a reset for the unread data.
        char byte;
        const auto n = ::read(fd, &byte, 1);
        return n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 2;
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(lines.size(), 0);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.first().at(0).toUInt(), kNobody);

    // This user's own still gets through.
    EXPECT_EQ(InstanceSocket::send(instancePathIn(dir), "activate\n", std::chrono::milliseconds(2000)),
              InstanceSocket::Delivery::sent);
    EXPECT_TRUE(test::waitUntil([&] { return lines.size() == 1; }, 5000));
}

// In a folder others may write to, another user can listen at the path first: a sender tells
// it nothing (no activation token, no options).
TEST(InstanceSocket, NothingIsSentToAListenerOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    const auto address = addressOf(dir / "instance");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child's status: how many bytes its one connection brought (capped), 90+ on a failure.
    const int received = asNobody(
        [&] {
            ::close(ready[0]);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                ::chmod(address.sun_path, 0666) != 0 || ::listen(fd, 8) != 0)
                return 91;
            if (::write(ready[1], "r", 1) != 1) return 92;
            const int peer = ::accept(fd, nullptr, nullptr);
            if (peer < 0) return 93;
            timeval limit{.tv_sec = 5, .tv_usec = 0};
            ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            int total = 0;
            char buffer[256];
            for (ssize_t n; (n = ::read(peer, buffer, sizeof buffer)) > 0;) total += static_cast<int>(n);
            return std::min(total, 80);
        },
        [&] {
            ::close(ready[1]);
            char byte;
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
            ::close(ready[0]);
            EXPECT_EQ(InstanceSocket::send(instancePathIn(dir), "activate secret-token\n", std::chrono::milliseconds(2000)),
                      InstanceSocket::Delivery::foreign);
        });
    EXPECT_EQ(received, 0);
}

TEST(InstanceSocket, OnlyAFolderOfTheUsersOwnThatNobodyElseWritesToIsTheirOwn) {
    test::TempDir dir;
    const struct {
        const char* name;
        mode_t mode;
        bool own;
    } cases[] = {{"private", 0700, true}, {"readable", 0755, true}, {"group-writable", 0770, false}, {"shared", 01777, false}};
    for (const auto& c : cases) {
        const auto folder = dir.mkdir(c.name);
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        EXPECT_EQ(InstanceSocket::ownFolder(QString::fromStdString(folder.string())), c.own) << c.name;
    }
    EXPECT_FALSE(InstanceSocket::ownFolder(QString::fromStdString(dir.write("file").string())));
    EXPECT_FALSE(InstanceSocket::ownFolder(QString::fromStdString((dir / "missing").string())));
    if (::geteuid() == 0) {
        const auto others = dir.mkdir("others");
        ASSERT_EQ(::chmod(others.c_str(), 0700), 0);
        ASSERT_EQ(::chown(others.c_str(), kNobody, kNobody), 0);
        EXPECT_FALSE(InstanceSocket::ownFolder(QString::fromStdString(others.string())));
    }
}
