#include "app/SingleInstance.h"

#include "common/OvraLog.h"
#include "platform/desktop/ActivationToken.h"
#include "platform/desktop/InstanceSocket.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>

namespace ovra {

namespace {
constexpr int kTimeoutMs = 2000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");
const QByteArray kActivatePrefix = QByteArrayLiteral("activate ");
} // namespace

QString SingleInstance::defaultSocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime) || !QFileInfo(runtime).isDir()) return {};
    return QDir(runtime).filePath(QStringLiteral("app.ovra.Ovra.instance"));
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), path_(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::claim() {
    if (path_.isEmpty()) return Role::unchecked;
    // The desktop's token for this start goes along, so the first copy's window may come forward.
    const QByteArray token = ActivationToken::fromEnvironment();
    const QByteArray request = token.isEmpty() ? kActivate : kActivatePrefix + token + '\n';
    if (InstanceSocket::send(path_, request, std::chrono::milliseconds(kTimeoutMs))) {
        OvraLog::app().info("Another copy runs; asked it to show its window", {});
        return Role::secondary;
    }
    // Nobody answered: a socket file left behind by a copy that crashed is replaced.
    std::string error;
    server_ = InstanceSocket::listen(path_, error);
    if (!server_) {
        OvraLog::app().error("Single-instance socket unavailable: %{public}s", {error});
        return Role::unchecked;
    }
    // Only the one request is understood, with or without a well-formed token; anything else is dropped.
    connect(server_.get(), &InstanceSocket::lineReceived, this, [this](const QByteArray& line) {
        if (line == kActivate) {
            emit activateRequested({});
            return;
        }
        if (!line.startsWith(kActivatePrefix) || !line.endsWith('\n')) return;
        const QByteArray token = line.mid(kActivatePrefix.size(), line.size() - kActivatePrefix.size() - 1);
        if (ActivationToken::wellFormed(token)) emit activateRequested(token);
    });
    return Role::primary;
}

} // namespace ovra
