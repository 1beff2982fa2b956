/*
 * Runs a disk benchmark in the background and folds its progress into the fields the page reads,
 * emitting changed() after each update. run() starts the worker, whose reports arrive at apply()
 * on the GUI thread; end() then settles the phase, reloads the history and emits finished(). The
 * worker shares only the service and the cancel flag, so the other fields need no lock.
 */
#include "features/hardware/DiskBenchmarkViewModel.h"

#include "features/hardware/HardwareTexts.h"
#include "infrastructure/BackgroundCall.h"
#include "infrastructure/hardware/DiskBenchmarkService.h"

#include <QPointer>

namespace ovra {

DiskBenchmarkViewModel::DiskBenchmarkViewModel(std::string device, std::shared_ptr<DiskBenchmarkService> service, QObject* parent)
    : QObject(parent),
      service_(service ? std::move(service) : std::make_shared<DiskBenchmarkService>()),
      device_(std::move(device)),
      cancelFlag_(std::make_shared<std::atomic<bool>>(false)) {
    history_ = service_->history();
}

DiskBenchmarkViewModel::~DiskBenchmarkViewModel() = default;

void DiskBenchmarkViewModel::run() {
    // running_ stays set until end(), so even after cancel() a new run has to wait for the old one
    // to wind down.
    if (running_) return;
    running_ = true;
    // A flag per run, so a cancel never reaches a later run.
    cancelFlag_ = std::make_shared<std::atomic<bool>>(false);
    readMBps_ = 0;
    writeMBps_ = 0;
    phase_ = DiskBenchmarkPhase::Kind::writing;
    emit changed();

    QPointer<DiskBenchmarkViewModel> guard(this);
    runInBackground(
        this,
        [service = service_, device = device_, flag = cancelFlag_, guard](std::stop_token) {
            service->run(
                device, [flag] { return flag->load(); },
                [guard](const DiskBenchmarkPhase& p) {
                    // Reports reach the GUI thread in the order they were made, before the end step.
                    postToGui(guard, [guard, p] { guard->apply(p); });
                });
            // Read once more after the service returns, so a cancel that arrives after the last
            // report still counts.
            return flag->load();
        },
        [this](bool cancelled) { end(cancelled); });
}

void DiskBenchmarkViewModel::setDevice(std::string device) {
    if (device == device_) return;
    device_ = std::move(device);
    emit changed();
}

void DiskBenchmarkViewModel::cancel() { cancelFlag_->store(true); }

void DiskBenchmarkViewModel::clearHistory() {
    service_->clearHistory();
    history_.clear();
    emit changed();
}

void DiskBenchmarkViewModel::apply(const DiskBenchmarkPhase& p) {
    phase_ = p.kind;
    switch (p.kind) {
    case DiskBenchmarkPhase::Kind::writing: writeMBps_ = p.currentMBps; break;
    case DiskBenchmarkPhase::Kind::reading: readMBps_ = p.currentMBps; break;
    case DiskBenchmarkPhase::Kind::done:
        // The final figures replace the last live ones; without a result the live speeds stay.
        if (p.result) {
            writeMBps_ = p.result->writeMBps;
            readMBps_ = p.result->readMBps;
        }
        break;
    case DiskBenchmarkPhase::Kind::idle:
    case DiskBenchmarkPhase::Kind::failed: break;
    }
    emit changed();
}

void DiskBenchmarkViewModel::end(bool cancelled) {
    running_ = false;
    using K = DiskBenchmarkPhase::Kind;
    // A cancel wins over whatever phase was last reported, done included; otherwise a reported
    // done or failed is kept.
    if (cancelled)
        phase_ = K::idle;
    else if (phase_ == K::writing || phase_ == K::reading)
        phase_ = K::failed; // a run that ended without its final report did not complete
    // Reloaded before the signals, so listeners already see the new result.
    history_ = service_->history();
    emit changed();
    emit finished();
}

double DiskBenchmarkViewModel::gaugeMax() const { return bench::gaugeMax(history_, readMBps_, writeMBps_); }

std::string DiskBenchmarkViewModel::phaseText() const { return bench::phaseText(phase_); }

} // namespace ovra
