#pragma once
// The maintenance page: the user-level tasks with their run-all control, the administrator
// tasks behind the helper banner, each card with its result line, the completion panel of a
// run-all series, the confirmation before deleting snapshots and the installation error
// alert. GUI thread only.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QStackedWidget;

namespace ovra {

class ConfirmationDialog;

class MaintenanceViewModel;
class NoticeDialog;
class TaskCompletionView;
struct MaintenanceServices;

class MaintenancePage : public QWidget {
    Q_OBJECT
public:
    explicit MaintenancePage(MaintenanceServices services, QWidget* parent = nullptr);
    ~MaintenancePage() override;

    MaintenanceViewModel& viewModel() const { return *vm_; }

    // For tests and renders: the card of a run key ("u-flushDNS", "r-freeMemory").
    QAbstractButton* runButton(const std::string& runKey) const;
    bool showsSpinner(const std::string& runKey) const;
    QString resultText(const std::string& runKey) const; // empty without a result line
    QAbstractButton* runAllButton() const { return runAll_; }
    bool runAllSpinning() const;
    bool bannerShown() const;
    QString bannerText() const;
    QAbstractButton* bannerButton() const { return bannerButton_; }
    TaskCompletionView* completion() const { return completion_; }
    ConfirmationDialog* confirmDialog() const;
    NoticeDialog* errorAlert() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Card;
    void refresh();
    void refreshDialogs();

    std::shared_ptr<MaintenanceViewModel> vm_;
    std::vector<std::unique_ptr<Card>> cards_;
    QStackedWidget* body_ = nullptr;
    QAbstractButton* runAll_ = nullptr;
    QWidget* runAllSpinner_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QAbstractButton* bannerButton_ = nullptr;
    TaskCompletionView* completion_ = nullptr;
    QPointer<ConfirmationDialog> confirm_;
    QPointer<NoticeDialog> alert_;
};

} // namespace ovra
