#pragma once
// Running programs from tests: one run to its end, and polling for what a running one does.
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <functional>

namespace ovra::test {

struct ProcessRun {
    int status = -1; // -1: timed out or crashed
    QString out;
    QString err;
};

inline ProcessRun runProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                             int timeoutMs) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    ProcessRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Polls `done` every 100 ms until it holds or `ms` have passed.
inline bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QThread::msleep(100);
    }
    return true;
}

} // namespace ovra::test
