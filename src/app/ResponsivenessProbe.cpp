/*
 * Measures the GUI thread while it walks through the pages on two timers. The ticker keeps the
 * worst lateness of the page on show; the pager writes that page's line, folds its figures into
 * the totals, clears them and selects the next page. Both share the clock's last reading, and a
 * first-paint callback fills in the turn time.
 */
#include "app/ResponsivenessProbe.h"

#include "app/FirstPaint.h"
#include "features/model/AppModel.h"
#include "infrastructure/ModuleCatalog.h"

#include <QFile>

#include <algorithm>

namespace ovra {

std::unique_ptr<ResponsivenessProbe> ResponsivenessProbe::fromEnvironment(AppModel& model, QWidget* window) {
    const QString file = qEnvironmentVariable("OVRA_RESPONSIVENESS_LOG");
    if (file.isEmpty()) return nullptr;
    bool ok = false;
    const int dwell = qEnvironmentVariableIntValue("OVRA_RESPONSIVENESS_DWELL", &ok);
    // An unset, unreadable, zero or negative dwell falls back to 1200 ms.
    return std::make_unique<ResponsivenessProbe>(model, window, file, ok && dwell > 0 ? dwell : 1200);
}

ResponsivenessProbe::ResponsivenessProbe(AppModel& model, QWidget* window, QString logFile, int dwellMs)
    : model_(model), window_(window), logFile_(std::move(logFile)) {
    for (const auto& m : ModuleCatalog::all()) pages_.push_back(m.id);
    pages_.push_back(ModuleID::settings);
    clock_.start();
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(tickMs);
    connect(&ticker_, &QTimer::timeout, this, &ResponsivenessProbe::tick);
    ticker_.start();
    pager_.setInterval(dwellMs);
    connect(&pager_, &QTimer::timeout, this, &ResponsivenessProbe::nextPage);
    pager_.start();
}

void ResponsivenessProbe::tick() {
    const qint64 now = clock_.elapsed();
    const ThreadTimes times = currentThreadTimes();
    // The first tick only sets the base to measure from.
    if (last_ >= 0) {
        // Ticks 75 ms apart are 55 ms late; if the thread stood queued for 40 ms of that, 15 ms
        // are its own. An early tick gives a negative figure, which the maximum drops.
        const qint64 late = now - last_ - tickMs;
        const qint64 queued = (times.queuedNs - lastTimes_.queuedNs) / 1000000;
        pageWorst_ = std::max(pageWorst_, late);
        pageOwn_ = std::max(pageOwn_, late - queued);
    }
    last_ = now;
    lastTimes_ = times;
}

void ResponsivenessProbe::nextPage() {
    // Closes the running interval first, so a delay up to now counts for the page being left.
    tick();
    // next_ is already one past the page on show; on the first call there is none to report.
    if (next_ > 0) {
        append(QStringLiteral("page %1 worst %2 own %3 turn %4")
                   .arg(QString::fromStdString(pages_[next_ - 1].rawValue))
                   .arg(pageWorst_)
                   .arg(pageOwn_)
                   .arg(pageTurn_));
        worst_ = std::max(worst_, pageWorst_);
        own_ = std::max(own_, pageOwn_);
    }
    pageWorst_ = 0;
    pageOwn_ = 0;
    if (next_ == pages_.size()) {
        append(QStringLiteral("done worst %1 own %2").arg(worst_).arg(own_));
        pager_.stop();
        // Going past the end makes a late frame of the last page fail the callback's comparison.
        ++next_;
        return;
    }
    if (next_ > pages_.size()) return;
    pageTurn_ = -1;
    // Read before the selection changes, so work done inside that call is counted.
    const std::int64_t before = currentThreadTimes().runNs;
    model_.setSelection(pages_[next_++]);
    // A frame that comes only after the next change of page measures nothing: the page stays at -1.
    if (window_)
        FirstPaint::then(window_, [probe = QPointer<ResponsivenessProbe>(this), before, page = next_] {
            if (probe && probe->next_ == page) probe->pageTurn_ = (currentThreadTimes().runNs - before) / 1000000;
        });
}

// Opened and closed for each line, so earlier lines are in the file even if the program ends
// midway.
void ResponsivenessProbe::append(const QString& line) {
    QFile file(logFile_);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write((line + QLatin1Char('\n')).toUtf8());
}

} // namespace ovra
