#include "platform/desktop/InstanceSocket.h"
#include "testkit/TempDir.h"
#include "testkit/Wait.h"

#include <QSignalSpy>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
    EXPECT_FALSE(InstanceSocket::send(instancePathIn(dir), "activate\n", std::chrono::milliseconds(100)));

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

    EXPECT_TRUE(InstanceSocket::send(instancePathIn(dir), "activate\n", std::chrono::milliseconds(2000)));
    ASSERT_TRUE(test::waitUntil([&] { return lines.size() == 2; }, 5000));
    EXPECT_EQ(lines.at(1).at(0).toByteArray(), QByteArray("activate\n"));
}
