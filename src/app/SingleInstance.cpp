#include "app/SingleInstance.h"

#include "common/OvraLog.h"
#include "platform/desktop/InstanceSocket.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>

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

SingleInstance::Role SingleInstance::claim() {
    if (path_.isEmpty()) return Role::unchecked;
    if (InstanceSocket::send(path_, kActivate, std::chrono::milliseconds(kTimeoutMs))) {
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
    // Only the one fixed request is understood; anything else is dropped.
    connect(server_.get(), &InstanceSocket::lineReceived, this, [this](const QByteArray& line) {
        if (line == kActivate) emit activateRequested();
    });
    return Role::primary;
}

} // namespace ovra
