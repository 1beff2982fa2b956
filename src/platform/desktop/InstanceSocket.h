#pragma once
// A private request channel between one user's copies of the program: a stream socket in the
// file system that one process listens on and others send a line to. Only the user can connect
// (the socket file has mode 0600). The listener hands on each line of at most 64 bytes and drops
// a connection that sends a longer one. The listener lives on the thread it was made on;
// send() blocks and runs on any thread.
#include "common/OwnedFd.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace ovra {

class InstanceSocket : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLine = 256; // "activate" and a desktop's activation token

    ~InstanceSocket() override; // stops listening and removes the socket file

    // Connects to whoever listens at `path` and sends `line`. False when nobody listens there
    // (no socket file, one left behind by a process that ended) or nobody takes the connection
    // within `timeout`.
    static bool send(const QString& path, const QByteArray& line, std::chrono::milliseconds timeout);

    // Listens at `path`. Whatever is left at the path is removed first unless it is a folder
    // (a link is removed, never followed). Null with `error` set when the socket cannot be made.
    static std::unique_ptr<InstanceSocket> listen(const QString& path, std::string& error);

signals:
    // One line a sender wrote, with its newline.
    void lineReceived(const QByteArray& line);

private:
    struct Peer;
    InstanceSocket();
    void acceptPending();
    void readFrom(Peer& peer);
    void drop(Peer& peer);

    OwnedFd folder_;
    OwnedFd listener_;
    std::string name_;
    QSocketNotifier* listening_ = nullptr;
    std::vector<std::unique_ptr<Peer>> peers_;
};

} // namespace ovra
