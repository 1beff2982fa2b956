#include "app/SingleInstance.h"

#include "common/OvraLog.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

namespace ovra {

namespace {
constexpr int kTimeoutMs = 2000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");
} // namespace

QString SingleInstance::defaultSocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime) || !QFileInfo(runtime).isDir()) return {};
    return QDir(runtime).filePath(QStringLiteral("app.ovra.Ovra.instance"));
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), path_(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::askRunningCopy() {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(kTimeoutMs)) return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(kTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kTimeoutMs);
    return true;
}

SingleInstance::Role SingleInstance::claim() {
    if (path_.isEmpty()) return Role::unchecked;
    if (askRunningCopy()) {
        OvraLog::app().info("Another copy runs; asked it to show its window", {});
        return Role::secondary;
    }
    // Nobody answered: a socket file left behind by a copy that crashed is removed.
    QLocalServer::removeServer(path_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        OvraLog::app().error("Single-instance socket unavailable: %{public}s", {server_->errorString().toStdString()});
        server_.reset();
        return Role::unchecked;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Role::primary;
}

void SingleInstance::accept() {
    while (auto* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one fixed request is understood; anything else is dropped.
            while (socket->canReadLine())
                if (socket->readLine(64) == kActivate) emit activateRequested();
            if (socket->bytesAvailable() > 64) socket->abort();
        });
    }
}

} // namespace ovra
