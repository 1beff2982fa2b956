#include "platform/network/TcpLatencyProbe.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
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

// What a listener does with the connection it accepts: a TLS host answers the hello with a TLS
// record; something else on the way accepts the connection and then closes it, or answers in
// another protocol. Only the first is an answer of the host.
TEST(TcpLatencyProbe, OnlyATlsAnswerToTheHelloCounts) {
    const struct Case {
        const char* what;
        std::optional<QByteArray> reply; // none: the connection is closed at once
        bool answered;
    } cases[] = {
        {"a server hello", QByteArray("\x16\x03\x03\x00\x31\x02", 6), true},
        {"an alert", QByteArray("\x15\x03\x01\x00\x02\x02\x28", 7), true},
        {"a proxy that closes the connection", std::nullopt, false},
        {"an HTTP error page", QByteArray("HTTP/1.1 502 Bad Gateway\r\n\r\n"), false},
    };
    for (const auto& c : cases) {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QByteArray hello;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket* peer = server.nextPendingConnection();
            if (!c.reply) {
                peer->close();
                return;
            }
            // Answer once the whole hello is in, as a server does.
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [&, peer] {
                hello += peer->readAll();
                if (hello.size() >= 5 &&
                    hello.size() >= 5 + ((static_cast<unsigned char>(hello[3]) << 8) | static_cast<unsigned char>(hello[4]))) {
                    peer->write(*c.reply);
                    peer->flush();
                }
            });
        });
        const auto ms = probeTcpLatency("127.0.0.1", server.serverPort(), 3000ms);
        EXPECT_EQ(ms.has_value(), c.answered) << c.what;
        if (ms) {
            EXPECT_GE(*ms, 0.0) << c.what;
        }
        if (c.reply) {
            ASSERT_GE(hello.size(), 6) << c.what;
            EXPECT_EQ(hello.left(3), QByteArray("\x16\x03\x01", 3)) << c.what; // a TLS handshake record
            EXPECT_EQ(hello[5], '\x01') << c.what;                             // holding a client hello
        }
    }
}

TEST(TcpLatencyProbe, AHostThatNeverAnswersTheHelloTimesOut) {
    QTcpServer server; // accepts, reads nothing, says nothing
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    EXPECT_FALSE(probeTcpLatency("127.0.0.1", server.serverPort(), 250ms));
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
