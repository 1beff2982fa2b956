#include "infrastructure/BackgroundCall.h"

#include "common/OvraLog.h"
#include "common/SerialQueue.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <thread>

namespace ovra {

BackgroundLane::BackgroundLane(std::string name) : queue_(std::make_unique<SerialQueue>(std::move(name))) {}

BackgroundLane::~BackgroundLane() = default;

void BackgroundLane::submit(std::function<void()> job) { queue_->submit(std::move(job)); }

void endLaneInBackground(std::unique_ptr<BackgroundLane> lane) {
    if (!lane) return;
    std::shared_ptr<BackgroundLane> last(std::move(lane));
    detail::submitToPool([last]() mutable { last.reset(); });
}

namespace detail {

namespace {
QThreadPool& pool() {
    // Separate from Qt's global pool so long scans never starve Qt's own short jobs.
    static QThreadPool* instance = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(4, static_cast<int>(std::thread::hardware_concurrency())));
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *instance;
}
} // namespace

void submitToPool(std::function<void()> job) {
    pool().start([job = std::move(job)] {
        // Work reports failure in its result; one that throws anyway loses its result, is logged,
        // and the worker goes on.
        try {
            job();
        } catch (const std::exception& e) {
            OvraLog::app().error("后台任务异常结束: %{public}s", {std::string(e.what())});
        } catch (...) {
            OvraLog::app().error("后台任务异常结束");
        }
    });
}

void queueOnGui(std::function<void()> fn) {
    // The application object outlives every receiver, so posting to it is always safe; the
    // receiver is checked there, on the GUI thread, where it cannot die under the check.
    if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

} // namespace detail
} // namespace ovra
