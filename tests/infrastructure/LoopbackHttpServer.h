#pragma once
// A one-answer HTTP server on 127.0.0.1 for tests: every request gets the canned response
// (or none at all, when `silent`). Lives on the test's main thread.
#include "testkit/Wait.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <chrono>
#include <future>

namespace ovra::test {

class LoopbackHttpServer {
public:
    LoopbackHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    buffers_[s] += s->readAll();
                    if (!buffers_[s].contains("\r\n\r\n")) return;
                    ++requests_;
                    if (silent_) return;
                    s->write(response_);
                    s->disconnectFromHost();
                });
            }
        });
    }

    void answer(int status, const QByteArray& body) {
        silent_ = false;
        response_ = "HTTP/1.1 " + QByteArray::number(status) +
                    " X\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body;
    }
    void neverAnswer() { silent_ = true; }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/"; }
    int requests() const { return requests_; }

private:
    QTcpServer server_;
    QByteArray response_;
    bool silent_ = false;
    int requests_ = 0;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// Runs a blocking call on a worker thread while the main thread serves the loopback server,
// and returns the call's result.
template <class Call>
auto waitFor(Call call) {
    auto future = std::async(std::launch::async, std::move(call));
    waitUntil([&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 20000);
    return future.get();
}

} // namespace ovra::test
