/*
 * Measures start-up steps against the steady clock and appends each as a line to the trace file.
 * state() settles once whether tracing is on, and the other calls do nothing when it gives null.
 * Each mark() reports the differences from the previous one, then becomes the base for the next.
 */
#include "app/StartupTrace.h"

#include "platform/kernel/ThreadTimes.h"

#include <QByteArray>
#include <QFile>

#include <chrono>
#include <cstdlib>

namespace ovra {

namespace {

using Clock = std::chrono::steady_clock;

// Taken as the program's own code first runs (its static data is set up before main).
const Clock::time_point programStart = Clock::now();

struct State {
    QString file;
    std::int64_t startNs = 0; // on the steady clock
    std::int64_t lastNs = 0;
    ThreadTimes lastTimes;
};

std::int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// The lambda runs on the first call and its answer is kept, null included, so a later change of
// the environment has no effect.
State* state() {
    static State* s = []() -> State* {
        const QString file = qEnvironmentVariable("OVRA_STARTUP_TRACE");
        if (file.isEmpty()) return nullptr;
        auto* st = new State{};
        st->file = file;
        bool ok = false;
        const qint64 t0 = qEnvironmentVariable("OVRA_STARTUP_T0").toLongLong(&ok);
        st->startNs =
            ok && t0 > 0 ? t0 : std::chrono::duration_cast<std::chrono::nanoseconds>(programStart.time_since_epoch()).count();
        st->lastNs = st->startNs;
        return st;
    }();
    return s;
}

void append(const State& s, const QByteArray& line) {
    QFile out(s.file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Append)) out.write(line + '\n');
}

// Nanoseconds as milliseconds with one decimal: 1'250'000'000 gives "1250.0".
QByteArray ms(std::int64_t ns) { return QByteArray::number(static_cast<double>(ns) / 1e6, 'f', 1); }

} // namespace

bool StartupTrace::enabled() { return state() != nullptr; }

void StartupTrace::mark(const char* step) {
    State* s = state();
    if (!s) return;
    const std::int64_t now = nowNs();
    const ThreadTimes times = currentThreadTimes();
    append(*s, "step " + ms(now - s->startNs) + ' ' + ms(now - s->lastNs) + ' ' + ms(times.runNs - s->lastTimes.runNs) + ' ' +
                   ms(times.queuedNs - s->lastTimes.queuedNs) + ' ' + step);
    // The base is the reading taken before append(), so the time spent writing this line counts
    // towards the next step.
    s->lastNs = now;
    s->lastTimes = times;
}

void StartupTrace::firstPaint() {
    State* s = state();
    if (!s) return;
    mark("first frame painted");
    const std::int64_t now = nowNs();
    append(*s, "first-paint " + ms(now - s->startNs) + ' ' + QByteArray::number(static_cast<qlonglong>(now)));
}

} // namespace ovra
