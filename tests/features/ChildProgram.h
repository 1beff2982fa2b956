#pragma once
// A program a desktop test starts for the length of a test: the app, a bus, a compositor, a bar.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

namespace ovra::test {

// A program the test started, its output and errors merged; ended (TERM, then KILL after 5 s) with
// the object.
class ChildProgram {
public:
    ChildProgram() = default;
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    ~ChildProgram() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Whether it started within 10 s.
    bool start(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, args);
        return process_.waitForStarted(10000);
    }
    QProcess& process() { return process_; }
    // All it wrote so far (what is on its way is waited for 20 ms while it runs).
    std::string output() {
        if (process_.state() == QProcess::Running) process_.waitForReadyRead(20);
        return (log_ += process_.readAll()).toStdString();
    }

private:
    QProcess process_;
    QByteArray log_;
};

} // namespace ovra::test
