#include "app/SingleInstance.h"

#include "app/LaunchMode.h"
#include "common/OvraLog.h"
#include "platform/desktop/ActivationToken.h"
#include "platform/desktop/InstanceSocket.h"

#include <QDir>

#include <chrono>

namespace ovra {

namespace {
constexpr int kTimeoutMs = 2000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");
const QByteArray kActivatePrefix = QByteArrayLiteral("activate ");
// Sent before the activation; a copy that does not know the line drops it and still activates.
const QByteArray kOptionsPrefix = QByteArrayLiteral("options ");
} // namespace

QString SingleInstance::defaultSocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime)) return {};
    // In a folder others may write to, another user could be listening at the path, or keep
    // every copy from listening there.
    if (!InstanceSocket::ownFolder(runtime)) {
        OvraLog::app().info("The runtime folder is not the user's own: no single-instance check", {});
        return {};
    }
    return QDir(runtime).filePath(QStringLiteral("app.ovra.Ovra.instance"));
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), path_(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::claim(const QStringList& options) {
    if (path_.isEmpty()) return Role::unchecked;
    // The desktop's token for this start goes along, so the first copy's window may come forward.
    const QByteArray token = ActivationToken::fromEnvironment();
    QByteArray request;
    if (!options.isEmpty()) request += kOptionsPrefix + options.join(' ').toUtf8() + '\n';
    request += token.isEmpty() ? kActivate : kActivatePrefix + token + '\n';
    switch (InstanceSocket::send(path_, request, std::chrono::milliseconds(kTimeoutMs))) {
    case InstanceSocket::Delivery::sent:
        OvraLog::app().info("Another copy runs; asked it to show its window", {});
        return Role::secondary;
    case InstanceSocket::Delivery::foreign:
        OvraLog::app().error("Another user listens at the single-instance socket; told it nothing", {});
        break;
    case InstanceSocket::Delivery::nobody: break;
    }
    // Nobody of this user answered: a socket file left behind by a copy that crashed is replaced.
    std::string error;
    server_ = InstanceSocket::listen(path_, error);
    if (!server_) {
        OvraLog::app().error("Single-instance socket unavailable: %{public}s", {error});
        return Role::unchecked;
    }
    connect(server_.get(), &InstanceSocket::lineReceived, this, &SingleInstance::handle);
    connect(server_.get(), &InstanceSocket::foreignPeerRefused, this, [](unsigned uid, qint64 count) {
        // Counted, not a line each: at the first and at each doubling.
        if ((count & (count - 1)) == 0)
            OvraLog::app().error("Closed %lld connections of other users to the single-instance socket (the last of uid %u)",
                                 {static_cast<std::int64_t>(count), static_cast<std::int64_t>(uid)});
    });
    return Role::primary;
}

void SingleInstance::handle(const QByteArray& line) {
    // Only the two requests are understood, the activation with or without a well-formed token;
    // anything else is dropped.
    if (!line.endsWith('\n')) return;
    if (line.startsWith(kOptionsPrefix)) {
        // Checked as a start would check them; a line with anything else is dropped whole.
        const auto words = QString::fromUtf8(line.mid(kOptionsPrefix.size(), line.size() - kOptionsPrefix.size() - 1));
        const QStringList arguments = QStringList{QStringLiteral("ovra")} + words.split(' ', Qt::SkipEmptyParts);
        const QStringList options = LaunchModes::handedOver(arguments);
        if (!options.isEmpty() && options.size() == arguments.size() - 1 && !LaunchModes::refusal(arguments))
            emit optionsReceived(options);
        return;
    }
    if (line == kActivate) {
        emit activateRequested({});
        return;
    }
    if (!line.startsWith(kActivatePrefix)) return;
    const QByteArray token = line.mid(kActivatePrefix.size(), line.size() - kActivatePrefix.size() - 1);
    if (ActivationToken::wellFormed(token)) emit activateRequested(token);
}

} // namespace ovra
