#pragma once
// Waiting in a test for what a worker, a timer or another process brings about: the event loop
// turns until a condition holds or a bound passes, never for a fixed time.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace ovra::test {

// Turns the event loop until `done` holds or `ms` pass; returns whether it holds. Between
// events the thread blocks instead of spinning: a 5 ms heartbeat wakes it so that conditions
// no event announces (a worker's flag, a file) are looked at again.
template <class Pred>
bool waitUntil(Pred&& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.start(5);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace ovra::test
