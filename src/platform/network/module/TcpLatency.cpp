#include "platform/network/NetworkModule.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace ovra {

std::optional<double> tcpLatency(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
    if (host.empty() || port == 0) return std::nullopt;
    QEventLoop loop;
    QTcpSocket socket;
    QTimer timer;
    timer.setSingleShot(true);
    std::optional<double> result;
    bool done = false; // the first of connected / error / time-out decides

    const auto finish = [&](std::optional<double> ms) {
        if (done) return;
        done = true;
        result = ms;
        loop.quit();
    };
    QElapsedTimer clock;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] { finish(static_cast<double>(clock.nsecsElapsed()) / 1e6); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&] { finish(std::nullopt); });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { finish(std::nullopt); });

    clock.start();
    timer.start(timeout);
    socket.connectToHost(QString::fromStdString(host), port);
    if (!done) loop.exec();
    socket.abort();
    return result;
}

} // namespace ovra
