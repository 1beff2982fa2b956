#include "platform/network/TcpLatencyProbe.h"

#include <QTcpServer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace ovra;
using namespace std::chrono_literals;

namespace {

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

TEST(TcpLatencyProbe, MeasuresAnAcceptedConnection) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const auto ms = probeTcpLatency("127.0.0.1", server.serverPort(), 3000ms);
    ASSERT_TRUE(ms);
    EXPECT_GE(*ms, 0.0);
}

TEST(TcpLatencyProbe, ARefusedConnectionAndBadTargetsGiveNothing) {
    std::uint16_t port = 0;
    {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        port = server.serverPort();
    }
    EXPECT_FALSE(probeTcpLatency("127.0.0.1", port, 2000ms));
    EXPECT_FALSE(probeTcpLatency("", 443, 2000ms));
    EXPECT_FALSE(probeTcpLatency("127.0.0.1", 0, 2000ms));
}

TEST(TcpLatencyProbe, AHandshakeThatNeverCompletesTimesOut) {
    // A listener with a full accept queue drops new SYNs, so the handshake hangs.
    Fd listener(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr = loopback(0);
    ASSERT_EQ(::bind(listener.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener.fd, 0), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::uint16_t port = ntohs(addr.sin_port);

    std::vector<std::unique_ptr<Fd>> fillers;
    for (int i = 0; i < 2; ++i) {
        auto f = std::make_unique<Fd>(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        sockaddr_in to = loopback(port);
        ::connect(f->fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        fillers.push_back(std::move(f));
    }
    pollfd p{fillers.front()->fd, POLLOUT, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1); // the first filler took the only place

    EXPECT_FALSE(probeTcpLatency("127.0.0.1", port, 250ms));
}
