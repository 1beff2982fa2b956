#pragma once
// A private request channel between one user's copies of the program: a stream socket in the
// file system that one process listens on and others send lines to. Only the user can connect
// (the socket file has mode 0600), and both ends check who is at the other one: the listener
// closes a connection of another user unread, and a sender sends nothing to a listener of
// another user. The listener hands on each line of at most kMaxLine bytes and drops a
// connection that sends a longer one. The listener lives on the thread it was made on; send()
// blocks and runs on any thread.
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

    enum class Delivery {
        sent,
        nobody,  // no socket file, one left behind by a process that ended, or no answer in time
        foreign, // the listener runs as another user: nothing was sent
    };

    ~InstanceSocket() override; // stops listening and removes the socket file

    // Connects to whoever listens at `path` and, when it runs as this process's user, sends
    // `lines`. Bounded by `timeout` for the connection and for the writing.
    static Delivery send(const QString& path, const QByteArray& lines, std::chrono::milliseconds timeout);

    // Whether `folder` is a folder of this process's user that nobody else may
    // write to: a socket path in it cannot be taken by another user first.
    static bool ownFolder(const QString& folder);

    // Listens at `path`. Whatever is left at the path is removed first unless it is a folder
    // (a link is removed, never followed). Null with `error` set when the socket cannot be made.
    static std::unique_ptr<InstanceSocket> listen(const QString& path, std::string& error);

signals:
    // One line a sender wrote, with its newline.
    void lineReceived(const QByteArray& line);
    // A connection of another user was closed unread; `count` of them so far.
    void foreignPeerRefused(unsigned uid, qint64 count);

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
    qint64 refused_ = 0;
};

} // namespace ovra
