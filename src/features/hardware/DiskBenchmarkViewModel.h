#pragma once
// The state behind the disk benchmark page: at most one run at a time off the GUI thread, its
// phase reports turned into the live speeds, cancel, the stored results and the gauges' full
// scale. A run outlives the model: it goes on to its end and stores its result; only the
// model's own end step is skipped when the model is gone. GUI thread only.
#include "infrastructure/hardware/DiskBenchmarkResult.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace ovra {

class DiskBenchmarkService;

class DiskBenchmarkViewModel : public QObject {
    Q_OBJECT
public:
    // An empty service means the user's own (data folder and temporary folders).
    explicit DiskBenchmarkViewModel(std::string device, std::shared_ptr<DiskBenchmarkService> service = nullptr,
                                    QObject* parent = nullptr);
    ~DiskBenchmarkViewModel() override;

    void run();
    // Asks the run in progress to stop; its end step then shows the ready state.
    void cancel();
    void clearHistory();

    DiskBenchmarkPhase::Kind phase() const { return phase_; }
    double readMBps() const { return readMBps_; }
    double writeMBps() const { return writeMBps_; }
    const std::vector<DiskBenchmarkResult>& history() const { return history_; }
    bool running() const { return running_; }
    const std::string& device() const { return device_; }
    // The disk's name from now on (its model, read after the page opened); a run in progress
    // keeps the name it started with.
    void setDevice(std::string device);
    double gaugeMax() const;
    std::string phaseText() const;

signals:
    void changed();
    // The end step of a run has been applied.
    void finished();

private:
    void apply(const DiskBenchmarkPhase& phase);
    void end(bool cancelled);

    std::shared_ptr<DiskBenchmarkService> service_;
    std::string device_;
    std::shared_ptr<std::atomic<bool>> cancelFlag_;
    DiskBenchmarkPhase::Kind phase_ = DiskBenchmarkPhase::Kind::idle;
    double readMBps_ = 0;
    double writeMBps_ = 0;
    std::vector<DiskBenchmarkResult> history_;
    bool running_ = false;
};

} // namespace ovra
