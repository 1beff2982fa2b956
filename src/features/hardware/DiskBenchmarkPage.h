#pragma once
// The disk benchmark page: the read and write gauges, the status pill with the run or cancel
// button, the notice about the test file and the stored results. It starts nothing when shown
// and stops nothing when hidden; a run goes on after the page is gone. GUI thread only.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace ovra {

class DiskBenchmarkService;
class DiskBenchmarkViewModel;
class OSpeedGauge;
class OGhost;

class DiskBenchmarkPage : public QWidget {
    Q_OBJECT
public:
    DiskBenchmarkPage(std::string device, std::shared_ptr<DiskBenchmarkService> service = nullptr, QWidget* parent = nullptr);
    ~DiskBenchmarkPage() override;

    DiskBenchmarkViewModel& viewModel() const { return *vm_; }
    OSpeedGauge* readGauge() const { return readGauge_; }
    OSpeedGauge* writeGauge() const { return writeGauge_; }
    QAbstractButton* actionButton() const { return action_; }
    QAbstractButton* clearButton() const { return clear_; }
    QString statusText() const;
    // The status icon's symbol, "spinner" while running, empty without an icon.
    QString statusIcon() const { return statusIcon_; }
    int historyRows() const;
    QWidget* emptyHistory() const { return emptyHistory_; }
    // When a run starts or ends, the pill's old look fades out over the new one in 0.2 s (not
    // with reduce motion on); the fading snapshot while it lasts, or null.
    static constexpr double pillTransitionSeconds = 0.2;
    OGhost* pillFade() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void rebuildGauges();
    void rebuildStatus();
    void rebuildHistory();

    std::shared_ptr<DiskBenchmarkViewModel> vm_;
    QWidget* gaugeRow_ = nullptr;
    OSpeedGauge* readGauge_ = nullptr;
    OSpeedGauge* writeGauge_ = nullptr;
    double shownMax_ = 0;
    QWidget* pill_ = nullptr;
    QWidget* iconSlot_ = nullptr;
    QLabel* status_ = nullptr;
    QString statusIcon_;
    QWidget* actionSlot_ = nullptr;
    QAbstractButton* action_ = nullptr;
    int actionRunning_ = -1;
    QPointer<OGhost> pillFade_;
    QAbstractButton* clear_ = nullptr;
    QWidget* emptyHistory_ = nullptr;
    QVBoxLayout* historyList_ = nullptr;
    std::string historyPrint_ = "\x01";
};

} // namespace ovra
