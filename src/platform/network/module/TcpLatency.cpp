#include "platform/network/NetworkModule.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace ovra {

namespace {

// A TLS 1.2 client hello with four common cipher suites and no extensions. Any TLS server answers
// it, with its own hello or with an alert; nothing else does.
const QByteArray& clientHello() {
    static const QByteArray hello = [] {
        QByteArray body;
        body.append("\x03\x03", 2);       // client version 1.2
        body.append(QByteArray(32, 'o')); // random
        body.append('\0');                // no session
        body.append("\x00\x08\xc0\x2f\xc0\x2b\x00\x9c\x00\x2f", 10);
        body.append("\x01\x00", 2); // no compression
        QByteArray handshake("\x01\x00", 2);
        handshake.append(static_cast<char>(body.size() >> 8)).append(static_cast<char>(body.size() & 0xff)).append(body);
        QByteArray record("\x16\x03\x01", 3);
        record.append(static_cast<char>(handshake.size() >> 8)).append(static_cast<char>(handshake.size() & 0xff));
        return record.append(handshake);
    }();
    return hello;
}

// The first three bytes of a TLS record that answers a hello: a handshake or an alert, version 3.x.
bool tlsAnswer(const QByteArray& head) {
    return head.size() >= 3 && (head[0] == '\x16' || head[0] == '\x15') && head[1] == '\x03';
}

} // namespace

std::optional<double> tcpLatency(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
    if (host.empty() || port == 0) return std::nullopt;
    QEventLoop loop;
    QTcpSocket socket;
    QTimer timer;
    timer.setSingleShot(true);
    std::optional<double> result;
    bool done = false; // the first of answer / error / time-out decides

    const auto finish = [&](std::optional<double> ms) {
        if (done) return;
        done = true;
        result = ms;
        loop.quit();
    };
    QElapsedTimer clock;
    std::optional<double> firstByte;
    QByteArray head;
    // A connection that opens may still be taken by something on the way (a proxy or a filter
    // that accepts every connection): only the host itself answers a TLS hello with a TLS record,
    // so the time counts from the hello to the first byte of that answer.
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
        socket.write(clientHello());
        clock.start();
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        if (!firstByte) firstByte = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        head += socket.read(3 - head.size());
        if (head.size() < 3) return;
        finish(tlsAnswer(head) ? firstByte : std::nullopt);
    });
    // A refused or reset connection, or one closed without an answer.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&] { finish(std::nullopt); });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { finish(std::nullopt); });

    timer.start(timeout);
    socket.connectToHost(QString::fromStdString(host), port);
    if (!done) loop.exec();
    socket.abort();
    return result;
}

} // namespace ovra
