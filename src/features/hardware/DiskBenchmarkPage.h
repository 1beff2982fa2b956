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
class OLabel;

// Two forms: the page of the main window (a header bar over a scrolling column), and a sheet of
// fixed size with its own header and close button, whose history list scrolls inside it.
class DiskBenchmarkPage : public QWidget {
    Q_OBJECT
    // The disk's name as routed (a key or a model); the window sets it again when the model is
    // read after the page opened.
    Q_PROPERTY(QString device READ device WRITE setDevice)
public:
    enum class Form { page, sheet };
    static constexpr QSize sheetSize{620, 640};

    DiskBenchmarkPage(std::string device, std::shared_ptr<DiskBenchmarkService> service = nullptr, QWidget* parent = nullptr,
                      Form form = Form::page);
    ~DiskBenchmarkPage() override;

    DiskBenchmarkViewModel& viewModel() const { return *vm_; }
    QString device() const;
    void setDevice(const QString& device);
    // The disk's name under the title, as shown.
    QString deviceText() const;
    OSpeedGauge* readGauge() const { return readGauge_; }
    OSpeedGauge* writeGauge() const { return writeGauge_; }
    QAbstractButton* actionButton() const { return action_; }
    QAbstractButton* clearButton() const { return clear_; }
    Form form() const { return form_; }
    double gaugeSize() const { return gaugeSize_; }
    // The sheet's close button (null in the page form): it cancels a run in progress, then
    // closes the sheet.
    QAbstractButton* closeButton() const { return close_; }
    QString statusText() const;
    // The status icon's symbol, "spinner" while running, empty without an icon.
    QString statusIcon() const { return statusIcon_; }
    int historyRows() const;
    QWidget* emptyHistory() const { return emptyHistory_; }
    // When a run starts or ends, the pill's old look fades out over the new one in 0.2 s (not
    // with reduce motion on); the fading snapshot while it lasts, or null.
    static constexpr double pillTransitionSeconds = 0.2;
    OGhost* pillFade() const;

signals:
    // The sheet asks to be closed (its window, when it is one, closes too).
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void rebuildGauges();
    void rebuildStatus();
    void rebuildHistory();

    std::shared_ptr<DiskBenchmarkViewModel> vm_;
    Form form_;
    double gaugeSize_;
    QAbstractButton* close_ = nullptr;
    QLabel* headerDevice_ = nullptr; // the page form's subtitle
    OLabel* sheetDevice_ = nullptr;  // the sheet's line under its title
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
