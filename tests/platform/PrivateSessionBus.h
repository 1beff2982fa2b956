#pragma once
// A session bus of the test's own with no activatable services, so a test never reaches, nor
// starts, a service of the machine it runs on. address() is empty when no dbus-daemon exists.
// serve() plays the server end of a service on a thread of the bus's own.
#include "testkit/TempDir.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <fstream>
#include <string>

namespace ovra::test {

class PrivateSessionBus {
public:
    PrivateSessionBus() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty()) return;
        const auto config = dir_ / "bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:path="
                              << (dir_ / "bus").string()
                              << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        daemon_.start(program, {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                                QStringLiteral("--config-file=") + QString::fromStdString(config.string())});
        if (!daemon_.waitForStarted(5000)) return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
        }
        address_ = daemon_.readLine().trimmed().toStdString();
    }
    ~PrivateSessionBus() {
        if (serving_) {
            QDBusConnection connection(kServer);
            for (const auto& path : paths_) connection.unregisterObject(path);
            QDBusConnection::disconnectFromBus(kServer);
        }
        thread_.quit();
        thread_.wait();
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const std::string& address() const { return address_; }
    qint64 daemonPid() const { return daemon_.processId(); }

    // Answers calls to `path` (and to the paths below it with QDBusConnection::SubPath) under the
    // well-known name `service` with `object`, which must outlive the bus and is moved to the
    // serving thread.
    bool serve(const QString& service, const QString& path, QDBusVirtualObject* object,
               QDBusConnection::VirtualObjectRegisterOption option = QDBusConnection::SingleNode) {
        if (!thread_.isRunning()) thread_.start();
        auto connection = QDBusConnection::connectToBus(QString::fromStdString(address_), kServer);
        serving_ = true;
        paths_ << path;
        // Registered before the move: a subtree registration gives the object a child, which
        // must be made on the object's thread and then moves with it.
        const bool served = connection.isConnected() && connection.registerService(service) &&
                            connection.registerVirtualObject(path, object, option);
        if (object->thread() != &thread_) object->moveToThread(&thread_);
        return served;
    }

private:
    inline static const QString kServer = QStringLiteral("private-session-bus-server");

    TempDir dir_;
    QProcess daemon_;
    std::string address_;
    QThread thread_;
    bool serving_ = false;
    QStringList paths_;
};

} // namespace ovra::test
